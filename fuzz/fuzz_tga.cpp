// Feeds bytes to load_image as a .tga file, and to decode_image as its
// bytes; when that gives an RGB or RGBA picture, the same file is also read
// as its alpha channel (a colour-mapped file of the same size succeeds
// there).
#include "fuzz_file.h"

#include "image/image_loader.h"
#include "render/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    texture picture;
    const bool loaded = load_and_check("input.tga", data, size, &picture);
    if (loaded) {
        // Run again, the alpha load finds the picture it made, of the same
        // size: it does the same work.
        check_reading([&] { load_alpha_tga("input.tga", &picture); });
        check_result(true, picture);
    }
    return 0;
}
