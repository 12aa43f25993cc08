#include "image/image_loader.h"

#include "base/logger.h"
#include "image/image_util.h"
#include "render/texture.h"

#include <cstring>
#include <memory>
#include <new>

static bool ends_with(const char* ext, const char* upper, const char* lower) {
    return std::strcmp(ext, upper) == 0 || std::strcmp(ext, lower) == 0;
}

bool load_image(const char* name, texture* t) {
    t->set_data(nullptr);
    t->m_width = 0;
    t->m_height = 0;
    t->m_bpp = 0;
    t->m_row_alignment = 1;

    if (!name) name = "";
    // Only the last three characters count, case-sensitively and as a whole;
    // a shorter name has no extension at all.
    const size_t length = std::strlen(name);
    if (length >= 3) {
        const char* ext = name + length - 3;
        if (ends_with(ext, "BMP", "bmp")) return load_bmp(name, t);
        if (ends_with(ext, "PCX", "pcx")) return load_pcx(name, t);
        if (ends_with(ext, "TGA", "tga")) return load_tga(name, t);
        if (ends_with(ext, "JPG", "jpg")) return load_jpg(name, t);
    }
    g_log.error("%s does not end in \".tga\", \".bmp\" or \"pcx\"", name);
    return false;
}

void flip_vertical(texture* t) {
    if (!t->m_data || t->m_width <= 0 || t->m_height <= 1 || t->m_bpp <= 0) return;
    const size_t stride = row_stride(t);
    std::unique_ptr<unsigned char[]> tmp(new (std::nothrow) unsigned char[stride]);
    if (!tmp) {
        g_log.error("Unable to flip image, unable to create space for temporary row");
        return;
    }
    reverse_rows(t->m_data, stride, static_cast<size_t>(t->m_height), tmp.get());
}
