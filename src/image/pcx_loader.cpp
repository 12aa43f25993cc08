// ZSoft PCX with 256 colours: 8 bits per pixel in one plane, run-length
// coded rows, and a 768-byte palette after the marker byte 12 at the end.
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

const size_t k_header_size = 128;
const size_t k_palette_tail = 769;  // marker byte + 256 x R, G, B
const unsigned char k_palette_marker = 12;
const size_t k_longest_run = 63;

// The bytes of the run-length stream that make its first n indices (all of
// it, when the stream ends first): an index below 192 takes one byte, a run
// two.
size_t rle_extent(const unsigned char* in, const unsigned char* const end, size_t n) {
    const unsigned char* const start = in;
    size_t produced = 0;
    while (produced < n && in < end) {
        const unsigned char c = *in++;
        if (c <= 191) {
            ++produced;
        } else {
            produced += c & 63;
            if (in < end) ++in;
        }
    }
    return static_cast<size_t>(in - start);
}

// Plans from the 128-byte header: the rows take at most two bytes an index,
// and the palette is the last 769 bytes of the file.
void plan_pcx(const unsigned char* head, size_t n, picture_plan* plan) {
    plan->prefix = n;
    plan->tail = k_palette_tail;
    if (n < k_header_size || head[0] != 10 || head[1] != 5) return;
    byte_reader in(head, n);
    in.seek(4);
    const int xmin = in.u16(), ymin = in.u16(), xmax = in.u16(), ymax = in.u16();
    in.seek(66);
    const unsigned long long bytes_per_line = in.u16();
    const int width = xmax - xmin + 1, height = ymax - ymin + 1;
    if (width <= 0 || height <= 0) return;
    plan->prefix = k_header_size + 2 * bytes_per_line * static_cast<unsigned long long>(height);
    plan->has_claim = true;
    plan->claim = {nullptr, width, height,
                   static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) * 3 +
                       bytes_per_line + upload_bytes(width, height, 3),
                   plan->prefix + k_palette_tail, plan->prefix};
}

}  // namespace

bool decode_pcx(const unsigned char* data, size_t size, const char* name, texture* t) {
    t->m_bpp = 24;
    t->m_format = 0;
    if (size < k_header_size || data[0] != 10 || data[1] != 5) {
        g_log.error("%s is not a legal .PCX file", name);
        return drop_picture(t);
    }
    byte_reader in(data, size);
    in.seek(2);
    const unsigned encoding = in.u8();
    const unsigned bits = in.u8();
    const int xmin = in.u16(), ymin = in.u16(), xmax = in.u16(), ymax = in.u16();
    in.seek(65);
    const unsigned planes = in.u8();
    const size_t bytes_per_line = in.u16();

    if (bits != 8 || planes != 1) {
        g_log.error(
            "%s has %u-bit pixels in %u plane(s); only 256-colour files (8-bit pixels in 1 plane) are supported", name,
            bits, planes);
        return drop_picture(t);
    }
    if (encoding != 1) {
        g_log.error("%s is not run-length encoded (encoding %u), which is not supported", name, encoding);
        return drop_picture(t);
    }
    const int width = xmax - xmin + 1;
    const int height = ymax - ymin + 1;
    if (!check_image_size(name, width, height)) return drop_picture(t);
    // Each row takes bytes_per_line indices (even for odd widths, as the
    // format asks, though some writers use the width itself); the picture is
    // the first width of them.
    if (bytes_per_line < static_cast<size_t>(width)) {
        g_log.error("%s has %zu bytes per line, fewer than its width of %d pixels", name, bytes_per_line, width);
        return drop_picture(t);
    }
    // Two bytes make a run of at most 63 indices: a file too short to
    // describe its rows that way is refused before anything is allocated.
    const size_t indices = bytes_per_line * static_cast<size_t>(height);
    if (indices / k_longest_run > (size - k_header_size + 1) / 2) {
        g_log.error("%s is too short for its %d x %d pixels", name, width, height);
        return drop_picture(t);
    }
    if (size < k_header_size + k_palette_tail) {
        g_log.error("%s is too short to hold a 256-colour palette", name);
        return drop_picture(t);
    }
    // The picture is made of its header and the runs up to its last index
    // (its palette aside); padding between them and the palette earns nothing.
    const size_t runs = rle_extent(data + k_header_size, data + size - k_palette_tail, indices);
    const picture_claim claim = {name, width, height,
                                 static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) * 3 +
                                     bytes_per_line + upload_bytes(width, height, 3),
                                 k_header_size + runs, k_header_size + runs};
    if (!check_picture_budget(claim)) return drop_picture(t);
    const unsigned marker = data[size - k_palette_tail];
    if (marker != k_palette_marker) {
        g_log.error("%s is not a legal .PCX file - the palette m_data has an illegal header, %d", name,
                    static_cast<int>(marker));
        return drop_picture(t);
    }
    const unsigned char* colours = data + size - (k_palette_tail - 1);
    rgb_palette palette;
    for (size_t i = 0; i < 256; ++i) palette.set(i, colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]);

    std::unique_ptr<unsigned char[]> row(new (std::nothrow) unsigned char[bytes_per_line]);
    if (!row) {
        g_log.error("Unable to allocate %d bytes for the image m_data of %s", static_cast<int>(bytes_per_line), name);
        return drop_picture(t);
    }
    if (!t->allocate(width, height, 24)) {
        g_log.error("Unable to allocate memory for the expanded m_data of %s", name);
        return drop_picture(t);
    }

    // The index stream runs on across rows; a run is cut at the last index,
    // and bytes past the end of the file read as 255.
    const unsigned char* next = data + k_header_size;
    const unsigned char* const end = data + size;
    size_t run = 0;
    unsigned char value = 0;
    const size_t w = static_cast<size_t>(width);
    unsigned char* const line = row.get();
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        size_t x = 0;
        for (; run > 0 && x < bytes_per_line; --run) line[x++] = value;  // a run from the row before
        while (x < bytes_per_line) {
            const unsigned char c = next < end ? *next++ : 255;
            if (c <= 191) {
                line[x++] = c;
                continue;
            }
            run = c & 63;
            value = next < end ? *next++ : 255;
            for (; run > 0 && x < bytes_per_line; --run) line[x++] = value;
        }
        // Rows come top row first; the picture wants the bottom row first.
        palette.expand(line, w, t->m_data + (static_cast<size_t>(height) - 1 - y) * w * 3);
    }
    return true;
}

bool load_pcx(const char* name, texture* t) {
    t->m_bpp = 24;
    t->m_format = 0;
    const picture_reader reader = {"load_pcx", "Unable to open %s", k_header_size, plan_pcx, decode_pcx};
    return load_file_with(name, t, reader);
}
