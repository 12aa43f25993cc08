// Feeds bytes to load_image as a .jpg file.
#include "fuzz_file.h"

#include "image/image_loader.h"
#include "render/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_input("input.jpg", data, size);
    texture picture;
    check_result(load_image("input.jpg", &picture), picture);
    return 0;
}
