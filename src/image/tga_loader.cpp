// Truevision TGA: uncompressed and run-length true colour (24 or 32 bits),
// uncompressed colour-mapped (8-bit indices into 256 24-bit entries), and
// colour-mapped files read as the alpha channel of a picture.
#include "base/byte_reader.h"
#include "base/logger.h"
#include "image/image_decoders.h"
#include "image/image_loader.h"
#include "image/image_util.h"
#include "render/texture.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

const unsigned char tga_uncompressed_header[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const unsigned char tga_compressed_header[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const unsigned char tga_palette_header[12] = {0, 1, 1, 0, 0, 0, 1, 24, 0, 0, 0, 0};

// Bytes 8..11 hold the x and y origin, which only place the picture on a
// screen (writers put the height there for top-left files); the row order
// comes from the descriptor byte. So the templates are compared up to byte 7:
// no image ID, the image type, and the exact colour map.
const size_t k_template_bytes = 8;
const size_t k_header_size = 18;
const size_t k_palette_bytes = 256 * 3;

bool matches(const unsigned char* data, size_t size, const unsigned char* header) {
    return size >= 12 && std::memcmp(data, header, k_template_bytes) == 0;
}

struct tga_header {
    int width;
    int height;
    int depth;
    bool top_first;      // descriptor bit 5: rows stored from the top
    bool right_to_left;  // descriptor bit 4: pixels stored from the right
    int interleave;      // descriptor bits 6, 7: interleaved rows (obsolete)
};

// Reads the 18-byte header after checking it against the loader's template;
// logs the general failure otherwise.
bool read_header(const unsigned char* data, size_t size, const unsigned char* header, const char* name, tga_header* h) {
    if (size < k_header_size || !matches(data, size, header)) {
        g_log.error("Could not load %s correctly, general failure.", name);
        return false;
    }
    byte_reader in(data, size);
    in.seek(12);
    h->width = in.u16();
    h->height = in.u16();
    h->depth = in.u8();
    const unsigned descriptor = in.u8();
    h->right_to_left = (descriptor & 0x10) != 0;
    h->top_first = (descriptor & 0x20) != 0;
    h->interleave = static_cast<int>(descriptor >> 6);
    return true;
}

// The checks after the header that every loader shares: the size cap and
// the row layout.
bool check_layout(const tga_header& h, const char* name) {
    if (!check_image_size(name, h.width, h.height)) return false;
    if (h.interleave != 0) {
        g_log.error("%s has interleaved rows, which are not supported", name);
        return false;
    }
    return true;
}

// Puts pixels stored in the file's order into bottom-first, left-to-right order.
bool orient(const tga_header& h, unsigned char* pixels, size_t pixel_bytes) {
    const size_t stride = static_cast<size_t>(h.width) * pixel_bytes;
    if (h.top_first) {
        std::unique_ptr<unsigned char[]> tmp(new (std::nothrow) unsigned char[stride]);
        if (!tmp) return false;
        reverse_rows(pixels, stride, static_cast<size_t>(h.height), tmp.get());
    }
    if (h.right_to_left)
        mirror_rows(pixels, stride, static_cast<size_t>(h.width), static_cast<size_t>(h.height), pixel_bytes);
    return true;
}


// The header and size checks shared by the two true-colour loaders.
bool read_true_colour_header(const unsigned char* data, size_t size, const unsigned char* header, const char* name,
                             texture* t, tga_header* h) {
    if (!read_header(data, size, header, name, h)) return false;
    t->m_width = h->width;
    t->m_height = h->height;
    t->m_bpp = h->depth;
    if (h->width == 0 || h->height == 0 || (h->depth != 24 && h->depth != 32)) {
        g_log.error("%s's m_height or m_width is less than zero, or the TGA is not 24 or 32 m_bpp.", name);
        return false;
    }
    if (!check_layout(*h, name)) return false;
    t->m_format = h->depth == 32 ? 1 : 0;
    return true;
}

// The header checks shared by the colour-mapped and the alpha loaders; the
// header's sizes go into record when one is given.
bool read_palette_header(const unsigned char* data, size_t size, const char* name, tga_header* h, texture* record) {
    if (!read_header(data, size, tga_palette_header, name, h)) return false;
    if (record) {
        record->m_width = h->width;
        record->m_height = h->height;
        record->m_bpp = h->depth;
    }
    if (h->width == 0 || h->height == 0 || h->depth != 8) {
        g_log.error("%s's m_height or m_width is less than zero, or the TGA is not 8 m_bpp.", name);
        return false;
    }
    if (!check_layout(*h, name)) return false;
    const unsigned long long needed =
        k_header_size + k_palette_bytes + static_cast<unsigned long long>(h->width) * h->height;
    if (size < needed) {
        g_log.error("Could not read %s image m_data", name);
        return false;
    }
    return true;
}

void store_pixels(const unsigned char* src, unsigned char* dst, size_t pixels, size_t pixel_bytes) {
    if (pixel_bytes == 4)
        bgra_to_rgba(src, dst, pixels);
    else
        bgr_to_rgb(src, dst, pixels);
}

enum class rle_result { ok, no_header, short_pixel, too_many };

// Decodes run-length packets of B-byte pixels until n pixels are stored,
// never writing past them; stops at the first fault. A raw packet's pixels
// are read before the test for one too many, as are a run's.
template <size_t B>
rle_result decode_packets(const unsigned char* in, const unsigned char* const end, unsigned char* out, size_t n) {
    size_t p = 0;
    while (p < n) {
        if (in == end) return rle_result::no_header;
        const unsigned header = *in++;
        const size_t left = n - p;
        const size_t count = header < 128 ? header + 1 : header - 127;
        const size_t stored = count < left ? count : left;
        if (header < 128) {
            if (static_cast<size_t>(end - in) < stored * B) return rle_result::short_pixel;
            store_pixels(in, out, stored, B);
            in += stored * B;
            if (count > stored)
                return static_cast<size_t>(end - in) < B ? rle_result::short_pixel : rle_result::too_many;
        } else {
            if (static_cast<size_t>(end - in) < B) return rle_result::short_pixel;
            unsigned char pixel[B];
            pixel[0] = in[2];
            pixel[1] = in[1];
            pixel[2] = in[0];
            if (B == 4) pixel[B - 1] = in[B - 1];
            in += B;
            for (size_t i = 0; i < stored; ++i) std::memcpy(out + i * B, pixel, B);
            if (count > stored) return rle_result::too_many;
        }
        out += stored * B;
        p += stored;
    }
    return rle_result::ok;
}

bool can_take_alpha(const texture* t, const char* name) {
    const bool rgb = t->m_format == 0 && t->m_bpp == 24;
    const bool rgba = t->m_format == 1 && t->m_bpp == 32;
    if (!rgb && !rgba) {
        g_log.error("Can only load an alpha channel to RGB / RGBA m_format images. %s caused error", name);
        return false;
    }
    if (!t->m_data || t->m_width <= 0 || t->m_height <= 0) {
        g_log.error("No picture to take the alpha channel of %s", name);
        return false;
    }
    return true;
}

// The bytes of a run-length stream of B-byte pixels that make its first n
// pixels (all of them, when the stream ends first).
template <size_t B>
size_t rle_extent(const unsigned char* in, const unsigned char* const end, size_t n) {
    const unsigned char* const start = in;
    size_t p = 0;
    while (p < n && in < end) {
        const unsigned header = *in++;
        const size_t count = header < 128 ? header + 1 : header - 127;
        const size_t bytes = header < 128 ? count * B : B;
        in += bytes < static_cast<size_t>(end - in) ? bytes : static_cast<size_t>(end - in);
        p += count;
    }
    return static_cast<size_t>(in - start);
}

// What decoding and uploading a picture of h's size takes, to the budget.
bool within_budget(const tga_header& h, const char* name, size_t decoded, size_t pixel_bytes, size_t picture_bytes) {
    const picture_claim claim = {name, h.width, h.height,
                                 decoded + upload_bytes(h.width, h.height, static_cast<int>(pixel_bytes)),
                                 picture_bytes, picture_bytes};
    return check_picture_budget(claim);
}

// Plans from the 18-byte header: a true-colour file uses 18 bytes plus its
// pixels, stored (type 2) or in packets of at least one byte per pixel more
// (type 10); a colour-mapped file its map and one index per pixel.
void plan_tga(const unsigned char* head, size_t n, picture_plan* plan) {
    plan->prefix = n;
    if (n < k_header_size) return;
    byte_reader in(head, n);
    in.seek(2);
    const unsigned type = in.u8();
    in.seek(12);
    const int width = in.u16(), height = in.u16(), depth = in.u8();
    const unsigned long long pixels = static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height);
    unsigned long long b, decoded, data;
    if ((type == 2 || type == 10) && (depth == 24 || depth == 32)) {
        b = static_cast<unsigned long long>(depth / 8);
        decoded = pixels * b;
        // A packet per pixel at most; the last may run past the picture,
        // which its decoder reports as such.
        data = type == 2 ? pixels * b : pixels * (1 + b) + 128 * b;
    } else if (type == 1 && depth == 8) {
        b = 3;
        decoded = pixels * 3;
        data = k_palette_bytes + pixels;
    } else {
        return;
    }
    plan->prefix = k_header_size + data;
    if (width <= 0 || height <= 0) return;
    plan->has_claim = true;
    plan->claim = {nullptr, width, height, decoded + upload_bytes(width, height, static_cast<int>(b)), plan->prefix,
                   plan->prefix};
}

}  // namespace

bool decode_uncompressed_tga(const unsigned char* data, size_t size, const char* name, texture* t) {
    tga_header h;
    if (!read_true_colour_header(data, size, tga_uncompressed_header, name, t, &h)) return drop_picture(t);
    const size_t pixel_bytes = static_cast<size_t>(h.depth / 8);
    const size_t pixels = static_cast<size_t>(h.width) * static_cast<size_t>(h.height);
    if (size - k_header_size < pixels * pixel_bytes) {
        g_log.error("Could not read %s image m_data", name);
        return drop_picture(t);
    }
    if (!within_budget(h, name, pixels * pixel_bytes, pixel_bytes, k_header_size + pixels * pixel_bytes))
        return drop_picture(t);
    if (!t->allocate(h.width, h.height, h.depth)) {
        g_log.error("Unable to allocate memory for %s image", name);
        return drop_picture(t);
    }
    store_pixels(data + k_header_size, t->m_data, pixels, pixel_bytes);
    if (!orient(h, t->m_data, pixel_bytes)) {
        g_log.error("Unable to allocate memory for %s image", name);
        return drop_picture(t);
    }
    return true;
}

bool decode_compressed_tga(const unsigned char* data, size_t size, const char* name, texture* t) {
    tga_header h;
    if (!read_true_colour_header(data, size, tga_compressed_header, name, t, &h)) return drop_picture(t);
    const size_t b = static_cast<size_t>(h.depth / 8);
    const size_t n = static_cast<size_t>(h.width) * static_cast<size_t>(h.height);
    // A packet carries at most 128 pixels in at least 1 + b bytes, so a file
    // too short for that cannot hold the picture: refuse it before allocating.
    if ((size - k_header_size) / (1 + b) < (n + 127) / 128) {
        g_log.error("Unable to read %s image m_data", name);
        return drop_picture(t);
    }
    // The picture is made of the packets up to its last pixel; bytes after
    // them earn nothing.
    const size_t packets = b == 4 ? rle_extent<4>(data + k_header_size, data + size, n)
                                  : rle_extent<3>(data + k_header_size, data + size, n);
    if (!within_budget(h, name, n * b, b, k_header_size + packets)) return drop_picture(t);
    if (!t->allocate(h.width, h.height, h.depth)) {
        g_log.error("Unable to allocate memory for %s image", name);
        return drop_picture(t);
    }
    const rle_result result = b == 4 ? decode_packets<4>(data + k_header_size, data + size, t->m_data, n)
                                     : decode_packets<3>(data + k_header_size, data + size, t->m_data, n);
    switch (result) {
        case rle_result::ok:
            break;
        case rle_result::no_header:
            g_log.error("Could not read RLE chunk header");
            return drop_picture(t);
        case rle_result::short_pixel:
            g_log.error("Unable to read %s image m_data", name);
            return drop_picture(t);
        case rle_result::too_many:
            g_log.error("Too many pixels read");
            return drop_picture(t);
    }
    if (!orient(h, t->m_data, b)) {
        g_log.error("Unable to allocate memory for %s image", name);
        return drop_picture(t);
    }
    return true;
}

bool decode_8bit_tga(const unsigned char* data, size_t size, const char* name, texture* t) {
    tga_header h;
    if (!read_palette_header(data, size, name, &h, t)) return drop_picture(t);
    t->m_format = 0;
    const size_t pixels = static_cast<size_t>(h.width) * static_cast<size_t>(h.height);
    if (!within_budget(h, name, pixels * 3, 3, k_header_size + k_palette_bytes + pixels)) return drop_picture(t);
    if (!t->allocate(h.width, h.height, 24)) {
        g_log.error("Unable to allocate memory for %s", name);
        return drop_picture(t);
    }
    const unsigned char* map = data + k_header_size;  // B, G, R entries
    rgb_palette palette;
    for (size_t i = 0; i < 256; ++i) palette.set(i, map[3 * i + 2], map[3 * i + 1], map[3 * i]);
    const size_t n = static_cast<size_t>(h.width) * static_cast<size_t>(h.height);
    palette.expand(data + k_header_size + k_palette_bytes, n, t->m_data);
    if (!orient(h, t->m_data, 3)) {
        g_log.error("Unable to allocate memory for %s", name);
        return drop_picture(t);
    }
    return true;
}

bool decode_alpha_tga(const unsigned char* data, size_t size, const char* name, texture* t) {
    if (!can_take_alpha(t, name)) return false;
    tga_header h;
    if (!read_palette_header(data, size, name, &h, nullptr)) return false;
    if (h.width != t->m_width || h.height != t->m_height) {
        g_log.error("%s is not the same size as the color texture", name);
        return false;
    }
    const size_t w = static_cast<size_t>(h.width);
    const size_t rows = static_cast<size_t>(h.height);
    const unsigned char* alpha = data + k_header_size + k_palette_bytes;
    // Pixel (x, y) of the picture, counted from the bottom left, takes the
    // alpha value stored for it in the file's own row and column order.
    auto alpha_at = [&](size_t x, size_t y) {
        const size_t row = h.top_first ? rows - 1 - y : y;
        const size_t column = h.right_to_left ? w - 1 - x : x;
        return alpha[row * w + column];
    };
    if (t->m_format == 1) {
        unsigned char* out = t->m_data;
        const size_t stride = row_stride(t);
        for (size_t y = 0; y < rows; ++y)
            for (size_t x = 0; x < w; ++x) out[y * stride + 4 * x + 3] = alpha_at(x, y);
        return true;
    }
    unsigned char* rgba = new (std::nothrow) unsigned char[w * rows * 4];
    if (!rgba) {
        g_log.error("Unable to allocate memory for Temporary m_data");
        return false;
    }
    const size_t stride = row_stride(t);
    for (size_t y = 0; y < rows; ++y) {
        const unsigned char* in = t->m_data + y * stride;
        unsigned char* out = rgba + y * w * 4;
        for (size_t x = 0; x < w; ++x, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = alpha_at(x, y);
        }
    }
    t->set_data(rgba);
    t->m_bpp = 32;
    t->m_format = 1;
    t->m_row_alignment = 1;
    return true;
}

bool decode_tga(const unsigned char* data, size_t size, const char* name, texture* t) {
    if (matches(data, size, tga_uncompressed_header)) return decode_uncompressed_tga(data, size, name, t);
    if (matches(data, size, tga_compressed_header)) return decode_compressed_tga(data, size, name, t);
    if (matches(data, size, tga_palette_header)) return decode_8bit_tga(data, size, name, t);
    g_log.error("%s is not a recognised type of TGA", name);
    return drop_picture(t);
}

bool load_tga(const char* name, texture* t) {
    file_bytes head;
    if (!read_loader_file(name, "%s does not exist", &head, 12)) return drop_picture(t);
    if (matches(head.data.get(), head.size, tga_uncompressed_header)) return loadUncompressedTGA(name, t);
    if (matches(head.data.get(), head.size, tga_compressed_header)) return loadCompressedTGA(name, t);
    if (matches(head.data.get(), head.size, tga_palette_header)) return load_uncompressed_8bit_tga(name, t);
    g_log.error("%s is not a recognised type of TGA", name);
    return drop_picture(t);
}

// The three loaders and the alpha loader read what the header says the file
// can hold and hand it to the matching decoder.
static bool load_with(const char* name, texture* t, const char* loader, image_decoder decode) {
    const picture_reader reader = {loader, "%s does not exist.", k_header_size, plan_tga, decode};
    return load_file_with(name, t, reader);
}

bool loadUncompressedTGA(const char* name, texture* t) {
    return load_with(name, t, "loadUncompressedTGA", decode_uncompressed_tga);
}

bool loadCompressedTGA(const char* name, texture* t) {
    return load_with(name, t, "loadCompressedTGA", decode_compressed_tga);
}

bool load_uncompressed_8bit_tga(const char* name, texture* t) {
    return load_with(name, t, "load_uncompressed_8bit_tga", decode_8bit_tga);
}

bool load_alpha_tga(const char* name, texture* t) {
    picture_reader reader = {"load_alpha_tga", "%s does not exist.", k_header_size, plan_tga, decode_alpha_tga};
    reader.ready = [](const texture* p, const char* n) { return can_take_alpha(p, n); };
    return load_file_with(name, t, reader);
}
