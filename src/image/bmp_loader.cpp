// Windows bitmaps: uncompressed 24-bit and 8-bit (colour table) pictures
// with a BITMAPINFOHEADER or one of its longer successors (V4, V5).
#include "base/byte_reader.h"
#include "base/logger.h"
#include "image/image_decoders.h"
#include "image/image_loader.h"
#include "image/image_util.h"
#include "render/texture.h"

#include <algorithm>
#include <cstring>

namespace {

const size_t k_file_header_size = 14;
const uint32_t k_info_header_size = 40;
const uint32_t k_os2_header_size = 12;

struct bmp_info {
    uint32_t pixel_offset;
    uint32_t header_size;
    int32_t width;
    int32_t height;  // negative: rows stored top row first
    uint16_t bpp;
    uint32_t compression;
    uint32_t colours_used;
};

// Reads the file header and the info header fields the loaders use (all in
// the first 54 bytes); checks the signature and the kind of info header.
bool read_headers(const unsigned char* data, size_t size, const char* name, bmp_info* info) {
    if (size < 2 || data[0] != 'B' || data[1] != 'M') {
        g_log.error("%s is not a legal .BMP", name);
        return false;
    }
    byte_reader in(data, size);
    in.seek(10);
    info->pixel_offset = in.u32();
    info->header_size = in.u32();
    if (in.ok() && info->header_size == k_os2_header_size) {
        g_log.error("%s has an OS/2 bitmap header, which is not supported", name);
        return false;
    }
    if (in.ok() && info->header_size < k_info_header_size) {
        g_log.error("%s has an info header of %u bytes, which is not supported", name, info->header_size);
        return false;
    }
    info->width = in.i32();
    info->height = in.i32();
    in.u16();  // planes
    info->bpp = in.u16();
    info->compression = in.u32();
    in.skip(12);  // image size, resolutions
    info->colours_used = in.u32();
    if (!in.ok()) {
        g_log.error("%s is truncated, its headers are incomplete", name);
        return false;
    }
    return true;
}

// Checks a picture of the given depth before anything is allocated: the
// whole info header, no compression, a sane size and all pixel rows inside
// the file. Gives the row length in the file and the picture's height.
bool check_picture(const unsigned char* data, size_t size, const char* name, unsigned bpp, bmp_info* info,
                   size_t* stride, int* height) {
    if (!read_headers(data, size, name, info)) return false;
    if (info->bpp != bpp) {
        g_log.error("%s does not have %u bits per pixel", name, bpp);
        return false;
    }
    if (k_file_header_size + info->header_size > size) {
        g_log.error("%s is truncated, its headers are incomplete", name);
        return false;
    }
    if (info->compression != 0) {
        g_log.error("%s is compressed (method %u), which is not supported", name, info->compression);
        return false;
    }
    const long long h = info->height < 0 ? -static_cast<long long>(info->height) : info->height;
    if (!check_image_size(name, info->width, h)) return false;
    *height = static_cast<int>(h);
    *stride = (static_cast<size_t>(info->width) * bpp / 8 + 3) & ~static_cast<size_t>(3);
    if (info->pixel_offset > size || (size - info->pixel_offset) / *stride < static_cast<size_t>(h)) {
        g_log.error("%s is truncated, its pixel data is incomplete", name);
        return false;
    }
    return true;
}


// The row of the picture (counted from the bottom) that file row r holds.
size_t picture_row(const bmp_info& info, size_t r, size_t height) { return info.height < 0 ? height - 1 - r : r; }

// The bytes a picture of this depth is made of: the headers, its colour
// table and its rows; a gap before the rows earns nothing.
unsigned long long picture_bytes(const bmp_info& info, unsigned long long table_bytes, size_t stride, int height) {
    return k_file_header_size + info.header_size + table_bytes + static_cast<unsigned long long>(stride) * height;
}

bool within_budget(const bmp_info& info, const char* name, size_t decoded, unsigned long long bytes, size_t stride,
                   int height) {
    const picture_claim claim = {name, info.width, height, decoded + upload_bytes(info.width, height, 3), bytes,
                                 info.pixel_offset + static_cast<unsigned long long>(stride) * height};
    return check_picture_budget(claim);
}

// Plans from the headers: the file can use its headers, colour table and
// rows, up to the end of the last row.
void plan_bmp(const unsigned char* head, size_t n, picture_plan* plan) {
    plan->prefix = n;
    bmp_info info;
    byte_reader in(head, n);
    if (n < k_file_header_size + k_info_header_size || head[0] != 'B' || head[1] != 'M') return;
    in.seek(10);
    info.pixel_offset = in.u32();
    info.header_size = in.u32();
    info.width = in.i32();
    info.height = in.i32();
    in.u16();
    info.bpp = in.u16();
    in.skip(16);
    info.colours_used = in.u32();
    if (info.bpp != 8 && info.bpp != 24) return;
    const long long height = info.height < 0 ? -static_cast<long long>(info.height) : info.height;
    if (info.width <= 0 || height <= 0 || info.width > k_max_image_size || height > k_max_image_size) return;
    const size_t stride = (static_cast<size_t>(info.width) * info.bpp / 8 + 3) & ~static_cast<size_t>(3);
    const unsigned long long rows = static_cast<unsigned long long>(stride) * static_cast<unsigned long long>(height);
    const unsigned long long table = info.bpp == 8 ? 4ULL * (info.colours_used == 0 ? 256 : info.colours_used) : 0;
    const unsigned long long headers = k_file_header_size + static_cast<unsigned long long>(info.header_size);
    plan->prefix = std::max(static_cast<unsigned long long>(info.pixel_offset) + rows, headers + table);
    const unsigned long long pixels =
        static_cast<unsigned long long>(info.width) * static_cast<unsigned long long>(height);
    const unsigned long long decoded = info.bpp == 24 ? rows : pixels * 3;
    plan->has_claim = true;
    plan->claim = {nullptr, info.width, static_cast<int>(height),
                   decoded + upload_bytes(info.width, static_cast<int>(height), 3), plan->prefix, plan->prefix};
}

}  // namespace

bool decode_24bit_bmp(const unsigned char* data, size_t size, const char* name, texture* t) {
    bmp_info info;
    size_t stride = 0;
    int height = 0;
    if (!check_picture(data, size, name, 24, &info, &stride, &height)) return drop_picture(t);
    if (!within_budget(info, name, stride * height, picture_bytes(info, 0, stride, height), stride, height))
        return drop_picture(t);
    // The rows keep the file's length, 3 x width rounded up to 4 bytes.
    const bool got = t->allocate_bytes(static_cast<int>(stride * height)) != nullptr;
    t->m_width = info.width;
    t->m_height = height;
    t->m_bpp = 24;
    t->m_format = 0;
    if (!got) {
        g_log.error("Unable to allocate memory for %s", name);
        return drop_picture(t);
    }
    t->m_row_alignment = 4;
    const size_t rows = static_cast<size_t>(height);
    for (size_t r = 0; r < rows; ++r)
        bgr_to_rgb(data + info.pixel_offset + r * stride, t->m_data + picture_row(info, r, rows) * stride,
                   static_cast<size_t>(info.width));
    return true;
}

bool decode_8bit_bmp(const unsigned char* data, size_t size, const char* name, texture* t) {
    bmp_info info;
    size_t stride = 0;
    int height = 0;
    if (!check_picture(data, size, name, 8, &info, &stride, &height)) return drop_picture(t);
    // The colour table follows the info header, whatever its size. It has
    // biClrUsed entries (0 means 256); an 8-bit picture can use only the
    // first 256, and entries the table lacks are black.
    const size_t table = k_file_header_size + info.header_size;
    const unsigned long long declared = info.colours_used == 0 ? 256 : info.colours_used;
    if (declared * 4 > size - table) {
        g_log.error("%s's colour table does not fit in the file", name);
        return drop_picture(t);
    }
    const size_t entries = declared < 256 ? static_cast<size_t>(declared) : 256;
    if (!within_budget(info, name, static_cast<size_t>(info.width) * height * 3,
                       picture_bytes(info, 4 * entries, stride, height), stride, height))
        return drop_picture(t);
    rgb_palette palette;
    for (size_t i = 0; i < entries; ++i) {
        const unsigned char* bgr = data + table + 4 * i;
        palette.set(i, bgr[2], bgr[1], bgr[0]);
    }

    if (!t->allocate(info.width, height, 24)) {
        g_log.error("Unable to allocate memory for %s", name);
        return drop_picture(t);
    }
    t->m_format = 0;
    const size_t w = static_cast<size_t>(info.width);
    const size_t rows = static_cast<size_t>(height);
    for (size_t r = 0; r < rows; ++r)
        palette.expand(data + info.pixel_offset + r * stride, w, t->m_data + picture_row(info, r, rows) * w * 3);
    return true;
}

bool decode_bmp(const unsigned char* data, size_t size, const char* name, texture* t) {
    bmp_info info;
    if (!read_headers(data, size, name, &info)) return drop_picture(t);
    if (info.bpp == 24) return decode_24bit_bmp(data, size, name, t);
    if (info.bpp == 8) return decode_8bit_bmp(data, size, name, t);
    g_log.error("%s has an unknown bpp", name);
    return drop_picture(t);
}

bool load_bmp(const char* name, texture* t) {
    file_bytes head;
    if (!read_loader_file(name, "Unable to open %s", &head, k_file_header_size + k_info_header_size))
        return drop_picture(t);
    bmp_info info;
    if (!read_headers(head.data.get(), head.size, name, &info)) return drop_picture(t);
    if (info.bpp == 24) return load24bitBMP(name, t);
    if (info.bpp == 8) return load8bitBMP(name, t);
    g_log.error("%s has an unknown bpp", name);
    return drop_picture(t);
}

static bool load_with(const char* name, texture* t, const char* loader, image_decoder decode) {
    const picture_reader reader = {loader, "Unable to open %s", k_file_header_size + k_info_header_size, plan_bmp,
                                   decode};
    return load_file_with(name, t, reader);
}

bool load24bitBMP(const char* name, texture* t) { return load_with(name, t, "load24bitBMP", decode_24bit_bmp); }

bool load8bitBMP(const char* name, texture* t) { return load_with(name, t, "load8bitBMP", decode_8bit_bmp); }
