// Windows bitmaps: uncompressed 24-bit and 8-bit (colour table) pictures
// with a BITMAPINFOHEADER or one of its longer successors (V4, V5).
//
// A bitmap's rows are read from where its header says they start: a gap
// before them is skipped, never read. Decoding walks each row once, so its
// work is the rows read and a step a pixel, as for every such file.
#include "base/byte_reader.h"
#include "base/logger.h"
#include "image/image_loader.h"
#include "image/image_util.h"
#include "image/picture_formats.h"
#include "image/picture_reader.h"
#include "render/texture.h"

namespace {

const size_t k_file_header_size = 14;
const uint32_t k_info_header_size = 40;
const uint32_t k_os2_header_size = 12;
const size_t k_head_size = k_file_header_size + k_info_header_size;

// The file header and the info header fields the loaders use (all in the
// first 54 bytes), and what follows from them.
struct bmp_header {
    uint32_t pixel_offset;
    uint32_t header_size;
    int32_t width;
    int32_t height;  // negative: rows stored top row first
    uint16_t bpp;
    uint32_t compression;
    uint32_t colours_used;
    int rows;            // the picture's height
    size_t stride;       // bytes of a row in the file
    size_t entries;      // colour table entries an 8-bit picture uses
    size_t table_bytes;  // bytes of those entries

    size_t pixels() const { return static_cast<size_t>(width) * static_cast<size_t>(rows); }
    unsigned long long row_bytes() const { return static_cast<unsigned long long>(stride) * rows; }
    // The row of the picture (counted from the bottom) that file row r holds.
    size_t picture_row(size_t r) const { return height < 0 ? static_cast<size_t>(rows) - 1 - r : r; }
};

// Reads the headers; checks the signature and the kind of info header.
bool read_headers(const unsigned char* data, size_t size, const char* name, bmp_header* h) {
    if (size < 2 || data[0] != 'B' || data[1] != 'M') {
        g_log.error("%s is not a legal .BMP", name);
        return false;
    }
    byte_reader in(data, size);
    in.seek(10);
    h->pixel_offset = in.u32();
    h->header_size = in.u32();
    if (in.ok() && h->header_size == k_os2_header_size) {
        g_log.error("%s has an OS/2 bitmap header, which is not supported", name);
        return false;
    }
    if (in.ok() && h->header_size < k_info_header_size) {
        g_log.error("%s has an info header of %u bytes, which is not supported", name, h->header_size);
        return false;
    }
    h->width = in.i32();
    h->height = in.i32();
    in.u16();  // planes
    h->bpp = in.u16();
    h->compression = in.u32();
    in.skip(12);  // image size, resolutions
    h->colours_used = in.u32();
    if (!in.ok()) {
        g_log.error("%s is truncated, its headers are incomplete", name);
        return false;
    }
    return true;
}

// The colour table follows the info header, whatever its size. It has
// biClrUsed entries (0 means 256), which must lie in the file; an 8-bit
// picture uses only the first 256, and entries the table lacks are black.
bool check_table(bmp_header* h, unsigned long long file_size, const char* name) {
    const unsigned long long table = k_file_header_size + static_cast<unsigned long long>(h->header_size);
    const unsigned long long declared = h->colours_used == 0 ? 256 : h->colours_used;
    if (declared * 4 > file_size - table) {
        g_log.error("%s's colour table does not fit in the file", name);
        return false;
    }
    h->entries = declared < 256 ? static_cast<size_t>(declared) : 256;
    h->table_bytes = 4 * h->entries;
    return true;
}

// Checks a picture of the given depth before anything is read: the whole
// info header, no compression, a sane size, all pixel rows inside the file
// and, for 8 bits, the colour table.
bool parse_picture(const unsigned char* head, size_t n, unsigned long long file_size, const char* name, unsigned bpp,
                   bmp_header* h) {
    if (!read_headers(head, n, name, h)) return false;
    if (h->bpp != bpp) {
        g_log.error("%s does not have %u bits per pixel", name, bpp);
        return false;
    }
    if (k_file_header_size + h->header_size > file_size) {
        g_log.error("%s is truncated, its headers are incomplete", name);
        return false;
    }
    if (h->compression != 0) {
        g_log.error("%s is compressed (method %u), which is not supported", name, h->compression);
        return false;
    }
    const long long rows = h->height < 0 ? -static_cast<long long>(h->height) : h->height;
    if (!check_image_size(name, h->width, rows)) return false;
    h->rows = static_cast<int>(rows);
    h->stride = (static_cast<size_t>(h->width) * bpp / 8 + 3) & ~static_cast<size_t>(3);
    if (h->pixel_offset > file_size || (file_size - h->pixel_offset) / h->stride < static_cast<size_t>(rows)) {
        g_log.error("%s is truncated, its pixel data is incomplete", name);
        return false;
    }
    h->entries = 0;
    h->table_bytes = 0;
    return bpp != 8 || check_table(h, file_size, name);
}

bool parse_24(const unsigned char* head, size_t n, unsigned long long size, const char* name, texture*,
              bmp_header* h) {
    return parse_picture(head, n, size, name, 24, h);
}

bool parse_8(const unsigned char* head, size_t n, unsigned long long size, const char* name, texture*,
             bmp_header* h) {
    return parse_picture(head, n, size, name, 8, h);
}

// The bytes decoding takes: the file's rows for 24 bits (the picture keeps
// their length), three bytes a pixel for 8.
size_t decoded_bytes(const bmp_header& h) {
    return h.bpp == 24 ? static_cast<size_t>(h.row_bytes()) : h.pixels() * 3;
}

// The pieces: the colour table the picture uses and its rows. The picture
// is made of its headers and those; a gap before the rows earns nothing.
void plan_picture(const bmp_header& h, unsigned long long, picture_plan* plan) {
    plan->pieces[0] = {k_file_header_size + h.header_size, h.table_bytes};
    plan->pieces[1] = {h.pixel_offset, h.row_bytes()};
    const unsigned long long bytes = k_file_header_size + h.header_size + h.table_bytes + h.row_bytes();
    plan->claim = {nullptr, h.width, h.rows, decoded_bytes(h) + upload_bytes(h.width, h.rows, 3), bytes,
                   h.pixel_offset + h.row_bytes()};
    plan->work_bound = h.table_bytes + h.row_bytes() + h.pixels();
}

// Gives t the picture's buffer: 24-bit rows keep the file's length, 3 x
// width rounded up to 4 bytes; 8-bit rows are tight.
bool make_picture(const bmp_header& h, const char* name, texture* t) {
    const bool got = h.bpp == 24 ? t->allocate_bytes(static_cast<int>(h.row_bytes())) != nullptr
                                 : t->allocate(h.width, h.rows, 24) != nullptr;
    t->m_width = h.width;
    t->m_height = h.rows;
    t->m_bpp = 24;
    t->m_format = 0;
    if (!got) {
        g_log.error("Unable to allocate memory for %s", name);
        return false;
    }
    t->m_row_alignment = h.bpp == 24 ? 4 : 1;
    return true;
}

bool decode_picture(const bmp_header& h, const picture_bytes& bytes, picture_job& job, texture* t) {
    picture_plan plan;
    plan_picture(h, 0, &plan);
    plan.claim.name = job.name;
    if (!check_picture_budget(plan.claim, job.source)) return drop_picture(t);
    rgb_palette palette;
    for (size_t i = 0; i < h.entries; ++i) {
        const unsigned char* bgr = bytes.piece(0) + 4 * i;
        palette.set(i, bgr[2], bgr[1], bgr[0]);
    }
    if (!make_picture(h, job.name, t)) return drop_picture(t);
    const size_t w = static_cast<size_t>(h.width);
    const size_t out_stride = row_stride(t);
    const bool done = convert_rows(static_cast<size_t>(h.rows), w, *job.work, [&](size_t first, size_t count) {
        for (size_t r = first; r < first + count; ++r) {
            const unsigned char* in = bytes.piece(1) + r * h.stride;
            unsigned char* out = t->m_data + h.picture_row(r) * out_stride;
            if (h.bpp == 24)
                bgr_to_rgb(in, out, w);
            else
                palette.expand(in, w, out);
        }
    });
    return done || drop_picture(t);
}

const planned_format<bmp_header> k_24_steps = {k_head_size, parse_24, plan_picture, decode_picture};
const planned_format<bmp_header> k_8_steps = {k_head_size, parse_8, plan_picture, decode_picture};

const picture_format k_24 = {"load24bitBMP", "Unable to open %s", "loaded %s correctly.",
                             read_planned<bmp_header, &k_24_steps>};
const picture_format k_8 = {"load8bitBMP", "Unable to open %s", "loaded %s correctly.",
                            read_planned<bmp_header, &k_8_steps>};

}  // namespace

bool load_bmp_from(const picture_origin& origin, texture* t, picture_work* work) {
    unsigned char head[k_head_size];
    size_t n = sizeof head;
    if (!read_head(origin, "Unable to open %s", head, &n)) return drop_picture(t);
    bmp_header h;
    if (!read_headers(head, n, origin.name, &h)) return drop_picture(t);
    if (h.bpp == 24) return load_picture(k_24, origin, t, work);
    if (h.bpp == 8) return load_picture(k_8, origin, t, work);
    g_log.error("%s has an unknown bpp", origin.name);
    return drop_picture(t);
}

bool load_bmp(const char* name, texture* t) { return load_bmp_from(picture_origin{name}, t, nullptr); }

bool load24bitBMP(const char* name, texture* t) { return load_picture(k_24, picture_origin{name}, t, nullptr); }

bool load8bitBMP(const char* name, texture* t) { return load_picture(k_8, picture_origin{name}, t, nullptr); }
