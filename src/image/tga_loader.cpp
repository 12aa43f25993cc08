// Truevision TGA: uncompressed and run-length true colour (24 or 32 bits),
// uncompressed colour-mapped (8-bit indices into 256 24-bit entries), and
// colour-mapped files read as the alpha channel of a picture.
//
// Every decoding loop is bounded by the picture: the run-length decoder
// stops at the last pixel (each packet makes at least one), and the others
// walk the pixels once. The work bounds below are what an honest file of the
// picture's size needs at the most, reading and making included.
#include "base/byte_reader.h"
#include "base/logger.h"
#include "image/image_loader.h"
#include "image/image_util.h"
#include "image/picture_formats.h"
#include "image/picture_reader.h"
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

// The 18-byte header, read once.
struct tga_header {
    int width;
    int height;
    int depth;
    bool top_first;      // descriptor bit 5: rows stored from the top
    bool right_to_left;  // descriptor bit 4: pixels stored from the right
    int interleave;      // descriptor bits 6, 7: interleaved rows (obsolete)

    size_t pixels() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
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

// The header and size checks shared by the two true-colour loaders.
bool parse_true_colour(const unsigned char* head, size_t n, const unsigned char* header, const char* name,
                       texture* t, tga_header* h) {
    if (!read_header(head, n, header, name, h)) return false;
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
bool parse_palette(const unsigned char* head, size_t n, const char* name, tga_header* h, texture* record) {
    if (!read_header(head, n, tga_palette_header, name, h)) return false;
    if (record) {
        record->m_width = h->width;
        record->m_height = h->height;
        record->m_bpp = h->depth;
    }
    if (h->width == 0 || h->height == 0 || h->depth != 8) {
        g_log.error("%s's m_height or m_width is less than zero, or the TGA is not 8 m_bpp.", name);
        return false;
    }
    return check_layout(*h, name);
}

// The plan of a file whose data after the header takes data bytes and
// decodes to decoded bytes of pixel_bytes-byte pixels; making the pixels
// counts one step each besides the bytes read.
void plan_data(const tga_header& h, unsigned long long data, size_t decoded, int pixel_bytes, picture_plan* plan) {
    plan->pieces[0] = {k_header_size, data};
    plan->claim = {nullptr, h.width, h.height, decoded + upload_bytes(h.width, h.height, pixel_bytes),
                   k_header_size + data, k_header_size + data};
    plan->work_bound = data + h.pixels();
}

// What decoding and uploading a picture of h's size takes, to the budget.
bool within_budget(const tga_header& h, const picture_job& job, size_t decoded, size_t pixel_bytes,
                   size_t picture_bytes) {
    const picture_claim claim = {job.name, h.width, h.height,
                                 decoded + upload_bytes(h.width, h.height, static_cast<int>(pixel_bytes)),
                                 picture_bytes, picture_bytes};
    return check_picture_budget(claim, job.source);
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

// Obtains the picture's buffer, runs fill on it and puts it in order. A
// failure to obtain memory logs no_memory (with %s for the name); fill
// logs its own failures. Every failure leaves t without pixels.
template <class Fill>
bool make_picture(const tga_header& h, int bpp, const char* no_memory, const char* name, texture* t, Fill fill) {
    const size_t pixel_bytes = static_cast<size_t>(bpp / 8);
    const bool made = t->allocate(h.width, h.height, bpp) != nullptr;
    if (made && !fill(t->m_data)) return drop_picture(t);
    if (!made || !orient(h, t->m_data, pixel_bytes)) {
        g_log.error(no_memory, name);
        return drop_picture(t);
    }
    return true;
}

void store_pixels(const unsigned char* src, unsigned char* dst, size_t pixels, size_t pixel_bytes) {
    if (pixel_bytes == 4)
        bgra_to_rgba(src, dst, pixels);
    else
        bgr_to_rgb(src, dst, pixels);
}

enum class rle_result { ok, no_header, short_pixel, too_many, stopped };

// Decodes run-length packets of B-byte pixels until n pixels are stored,
// never writing past them; stops at the first fault. A raw packet's pixels
// are read before the test for one too many, as are a run's. Each packet
// makes at least one pixel, so the loop is bounded by the picture.
template <size_t B>
rle_result decode_packets(const unsigned char* in, const unsigned char* const end, unsigned char* out, size_t n,
                          picture_work& work) {
    size_t p = 0, counted = 0;
    while (p < n) {
        if (p - counted >= (1 << 16)) {
            if (!work.add(p - counted)) return rle_result::stopped;
            counted = p;
        }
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
    return work.add(p - counted) ? rle_result::ok : rle_result::stopped;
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

// Logs what went wrong in the packets; true when nothing did.
bool report(rle_result result, const char* name) {
    switch (result) {
        case rle_result::ok:
            return true;
        case rle_result::no_header:
            g_log.error("Could not read RLE chunk header");
            break;
        case rle_result::short_pixel:
            g_log.error("Unable to read %s image m_data", name);
            break;
        case rle_result::too_many:
            g_log.error("Too many pixels read");
            break;
        case rle_result::stopped:
            break;
    }
    return false;
}

bool parse_raw(const unsigned char* head, size_t n, unsigned long long, const char* name, texture* t,
               tga_header* h) {
    return parse_true_colour(head, n, tga_uncompressed_header, name, t, h);
}

bool parse_rle(const unsigned char* head, size_t n, unsigned long long, const char* name, texture* t,
               tga_header* h) {
    return parse_true_colour(head, n, tga_compressed_header, name, t, h);
}

bool parse_mapped(const unsigned char* head, size_t n, unsigned long long, const char* name, texture* t,
                  tga_header* h) {
    if (!parse_palette(head, n, name, h, t)) return false;
    t->m_format = 0;
    return true;
}

// Type 2: the pixels as stored, B, G, R(, A). Work: the bytes read and a
// step a pixel, (depth / 8 + 1) steps a pixel, as for every such file.
void plan_raw(const tga_header& h, unsigned long long, picture_plan* plan) {
    const size_t b = static_cast<size_t>(h.depth / 8);
    plan_data(h, h.pixels() * b, h.pixels() * b, static_cast<int>(b), plan);
}

// Type 10: packets of pixels. Work: the bytes read, at most a packet header
// and a pixel for every pixel and a raw packet's overrun past the last, and
// a step a pixel: (depth / 8 + 2) steps a pixel at the most, which a file of
// one-pixel packets takes.
void plan_rle(const tga_header& h, unsigned long long, picture_plan* plan) {
    const size_t b = static_cast<size_t>(h.depth / 8);
    plan_data(h, h.pixels() * (1 + b) + 128 * b, h.pixels() * b, static_cast<int>(b), plan);
}

// Type 1: a colour map, then an index a pixel. Work: the map, the indices
// read and a step a pixel: 768 + 2 steps a pixel, as for every such file.
void plan_mapped(const tga_header& h, unsigned long long, picture_plan* plan) {
    plan_data(h, k_palette_bytes + h.pixels(), h.pixels() * 3, 3, plan);
}

bool decode_raw(const tga_header& h, const picture_bytes& bytes, picture_job& job, texture* t) {
    const size_t b = static_cast<size_t>(h.depth / 8);
    const size_t row = static_cast<size_t>(h.width) * b;
    if (bytes.size(0) < h.pixels() * b) {
        g_log.error("Could not read %s image m_data", job.name);
        return drop_picture(t);
    }
    if (!within_budget(h, job, h.pixels() * b, b, k_header_size + h.pixels() * b)) return drop_picture(t);
    return make_picture(h, h.depth, "Unable to allocate memory for %s image", job.name, t, [&](unsigned char* out) {
        return convert_rows(h.height, h.width, *job.work, [&](size_t y, size_t rows) {
            store_pixels(bytes.piece(0) + y * row, out + y * row, rows * static_cast<size_t>(h.width), b);
        });
    });
}

bool decode_rle(const tga_header& h, const picture_bytes& bytes, picture_job& job, texture* t) {
    const size_t b = static_cast<size_t>(h.depth / 8);
    const size_t n = h.pixels();
    const unsigned char* const in = bytes.piece(0);
    const unsigned char* const end = in + bytes.size(0);
    // A packet carries at most 128 pixels in at least 1 + b bytes, so a file
    // too short for that cannot hold the picture: refuse it before
    // allocating.
    if (bytes.size(0) / (1 + b) < (n + 127) / 128) {
        g_log.error("Unable to read %s image m_data", job.name);
        return drop_picture(t);
    }
    // The picture is made of the packets up to its last pixel; bytes after
    // them earn nothing.
    const size_t packets = b == 4 ? rle_extent<4>(in, end, n) : rle_extent<3>(in, end, n);
    if (!within_budget(h, job, n * b, b, k_header_size + packets)) return drop_picture(t);
    return make_picture(h, h.depth, "Unable to allocate memory for %s image", job.name, t, [&](unsigned char* out) {
        return report(b == 4 ? decode_packets<4>(in, end, out, n, *job.work)
                             : decode_packets<3>(in, end, out, n, *job.work),
                      job.name);
    });
}

bool has_mapped_data(const tga_header& h, const picture_bytes& bytes, const char* name) {
    if (bytes.size(0) >= k_palette_bytes + h.pixels()) return true;
    g_log.error("Could not read %s image m_data", name);
    return false;
}

bool decode_mapped(const tga_header& h, const picture_bytes& bytes, picture_job& job, texture* t) {
    if (!has_mapped_data(h, bytes, job.name)) return drop_picture(t);
    if (!within_budget(h, job, h.pixels() * 3, 3, k_header_size + k_palette_bytes + h.pixels()))
        return drop_picture(t);
    const unsigned char* map = bytes.piece(0);  // B, G, R entries
    rgb_palette palette;
    for (size_t i = 0; i < 256; ++i) palette.set(i, map[3 * i + 2], map[3 * i + 1], map[3 * i]);
    const unsigned char* index = map + k_palette_bytes;
    const size_t w = static_cast<size_t>(h.width);
    return make_picture(h, 24, "Unable to allocate memory for %s", job.name, t, [&](unsigned char* out) {
        return convert_rows(h.height, w, *job.work, [&](size_t y, size_t rows) {
            palette.expand(index + y * w, rows * w, out + y * w * 3);
        });
    });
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

// Puts alpha value at(x, y) into every pixel of t, turning an RGB picture
// into RGBA; false (t untouched) when the RGBA buffer cannot be had.
template <class Alpha>
bool put_alpha(texture* t, Alpha at) {
    const size_t w = static_cast<size_t>(t->m_width), rows = static_cast<size_t>(t->m_height);
    const size_t stride = row_stride(t);
    if (t->m_format == 1) {
        for (size_t y = 0; y < rows; ++y)
            for (size_t x = 0; x < w; ++x) t->m_data[y * stride + 4 * x + 3] = at(x, y);
        return true;
    }
    unsigned char* rgba = new (std::nothrow) unsigned char[w * rows * 4];
    if (!rgba) {
        g_log.error("Unable to allocate memory for Temporary m_data");
        return false;
    }
    for (size_t y = 0; y < rows; ++y) {
        const unsigned char* in = t->m_data + y * stride;
        unsigned char* out = rgba + y * w * 4;
        for (size_t x = 0; x < w; ++x, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = at(x, y);
        }
    }
    t->set_data(rgba);
    t->m_bpp = 32;
    t->m_format = 1;
    t->m_row_alignment = 1;
    return true;
}

// A colour-mapped file whose indices are the alpha values of t's picture
// of the same size; t is left untouched on failure. Work as for type 1.
bool parse_alpha(const unsigned char* head, size_t n, unsigned long long, const char* name, texture* t,
                 tga_header* h) {
    if (!parse_palette(head, n, name, h, nullptr)) return false;
    if (h->width == t->m_width && h->height == t->m_height) return true;
    g_log.error("%s is not the same size as the color texture", name);
    return false;
}

bool decode_alpha(const tga_header& h, const picture_bytes& bytes, picture_job& job, texture* t) {
    if (!has_mapped_data(h, bytes, job.name) || !job.work->add(h.pixels())) return false;
    const size_t w = static_cast<size_t>(h.width), rows = static_cast<size_t>(h.height);
    const unsigned char* alpha = bytes.piece(0) + k_palette_bytes;
    // Pixel (x, y) of the picture, counted from the bottom left, takes the
    // alpha value stored for it in the file's own row and column order.
    return put_alpha(t, [&](size_t x, size_t y) {
        const size_t row = h.top_first ? rows - 1 - y : y;
        const size_t column = h.right_to_left ? w - 1 - x : x;
        return alpha[row * w + column];
    });
}

// Each loader: its header's parse, its plan and its decoder, and its entry.
const planned_format<tga_header> k_raw_steps = {k_header_size, parse_raw, plan_raw, decode_raw};
const planned_format<tga_header> k_rle_steps = {k_header_size, parse_rle, plan_rle, decode_rle};
const planned_format<tga_header> k_mapped_steps = {k_header_size, parse_mapped, plan_mapped, decode_mapped};
const planned_format<tga_header> k_alpha_steps = {k_header_size, parse_alpha, plan_mapped, decode_alpha};

const picture_format k_raw = {"loadUncompressedTGA", "%s does not exist.", "loaded %s correctly.",
                              read_planned<tga_header, &k_raw_steps>};
const picture_format k_rle = {"loadCompressedTGA", "%s does not exist.", "loaded %s correctly.",
                              read_planned<tga_header, &k_rle_steps>};
const picture_format k_mapped = {"load_uncompressed_8bit_tga", "%s does not exist.", "loaded %s correctly.",
                                 read_planned<tga_header, &k_mapped_steps>};
const picture_format k_alpha = {"load_alpha_tga", "%s does not exist.", "loaded %s correctly.",
                                read_planned<tga_header, &k_alpha_steps>, can_take_alpha};
// The loaders by the template their first 12 bytes match, in this order.
const struct {
    const unsigned char* header;
    const picture_format* format;
} k_types[] = {{tga_uncompressed_header, &k_raw}, {tga_compressed_header, &k_rle}, {tga_palette_header, &k_mapped}};

}  // namespace

bool load_tga_from(const picture_origin& origin, texture* t, picture_work* work) {
    unsigned char head[12];
    size_t n = sizeof head;
    if (!read_head(origin, "%s does not exist", head, &n)) return drop_picture(t);
    for (const auto& type : k_types)
        if (matches(head, n, type.header)) return load_picture(*type.format, origin, t, work);
    g_log.error("%s is not a recognised type of TGA", origin.name);
    return drop_picture(t);
}

bool load_tga(const char* name, texture* t) { return load_tga_from(picture_origin{name}, t, nullptr); }

bool loadUncompressedTGA(const char* name, texture* t) {
    return load_picture(k_raw, picture_origin{name}, t, nullptr);
}

bool loadCompressedTGA(const char* name, texture* t) { return load_picture(k_rle, picture_origin{name}, t, nullptr); }

bool load_uncompressed_8bit_tga(const char* name, texture* t) {
    return load_picture(k_mapped, picture_origin{name}, t, nullptr);
}

bool load_alpha_tga(const char* name, texture* t) { return load_picture(k_alpha, picture_origin{name}, t, nullptr); }
