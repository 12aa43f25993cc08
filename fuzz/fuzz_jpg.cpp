// Feeds bytes to load_image as a .jpg file, and to decode_image as its bytes.
#include "fuzz_file.h"

#include "render/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    texture picture;
    load_and_check("input.jpg", data, size, &picture);
    return 0;
}
