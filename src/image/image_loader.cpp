#include "image/image_loader.h"

#include "base/loading_observer.h"
#include "base/logger.h"
#include "image/image_util.h"
#include "image/picture_formats.h"
#include "render/texture.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// The loaders by the last three characters of a name, compared
// case-sensitively and as a whole, in this order.
struct picture_kind {
    const char* upper;
    const char* lower;
    bool (*load)(const picture_origin& origin, texture* t, picture_work* work);
};

// What a memory origin of no bytes points at.
const unsigned char k_no_bytes = 0;

const picture_kind k_kinds[] = {
    {"BMP", "bmp", load_bmp_from},
    {"PCX", "pcx", load_pcx_from},
    {"TGA", "tga", load_tga_from},
    {"JPG", "jpg", load_jpg_from},
};

bool load_by_name(const picture_origin& origin, texture* t, picture_work* work) {
    t->set_data(nullptr);
    t->m_width = 0;
    t->m_height = 0;
    t->m_bpp = 0;
    t->m_row_alignment = 1;
    if (stop_requested()) return false;

    // Only the last three characters count; a shorter name has no extension at all.
    const char* name = origin.name;
    const size_t length = std::strlen(name);
    if (length >= 3) {
        const char* ext = name + length - 3;
        for (const picture_kind& kind : k_kinds)
            if (std::strcmp(ext, kind.upper) == 0 || std::strcmp(ext, kind.lower) == 0)
                return kind.load(origin, t, work);
    }
    // Kept word for word, the list without ".jpg" and "pcx" without its dot
    // included: readers of the log match it.
    g_log.error("%s does not end in \".tga\", \".bmp\" or \"pcx\"", name);
    return false;
}

}  // namespace

bool load_image(const char* name, texture* t, picture_work* work) {
    return load_by_name(picture_origin{name ? name : ""}, t, work);
}

bool decode_image(const unsigned char* data, size_t size, const char* name, texture* t, picture_work* work) {
    return load_by_name(picture_origin{name ? name : "", data ? data : &k_no_bytes, size}, t, work);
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
