#include "fuzz_file.h"

#include "image/image_util.h"
#include "render/texture.h"

#include <cstdio>
#include <cstdlib>

void write_input(const char* name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write the fuzz input %s\n", name);
        std::abort();
    }
}

void check_result(bool loaded, const texture& picture) {
    if (!loaded) {
        if (picture.m_data) {
            std::fprintf(stderr, "a refused picture kept its pixels\n");
            std::abort();
        }
        return;
    }
    const bool sizes_ok = picture.m_width >= 1 && picture.m_width <= k_max_image_size && picture.m_height >= 1 &&
                          picture.m_height <= k_max_image_size;
    const bool depth_ok = (picture.m_bpp == 24 && picture.m_format == 0) || (picture.m_bpp == 32 && picture.m_format == 1);
    if (!picture.m_data || !sizes_ok || !depth_ok) {
        std::fprintf(stderr, "an accepted picture is incoherent: %d x %d, %d bits, format %d, data %p\n",
                     picture.m_width, picture.m_height, picture.m_bpp, picture.m_format,
                     static_cast<const void*>(picture.m_data));
        std::abort();
    }
    // Touch the first and last byte so that ASan sees a buffer too small for the sizes.
    volatile unsigned char sink = picture.m_data[0];
    sink = picture.m_data[row_stride(&picture) * (picture.m_height - 1) + picture.m_width * picture.m_bpp / 8 - 1];
    (void)sink;
}
