// ZSoft PCX with 256 colours: 8 bits per pixel in one plane, run-length
// coded rows, and a 768-byte palette after the marker byte 12 at the end.
//
// The runs are read up to what the picture's rows can take: two bytes an
// index (a run of one, the most an honest writer spends) and a little more
// for runs that store nothing; the middle of a file past them and before
// its palette is never read. Rows hold at most a few indices more than the
// width, so the work is bounded by the picture: at most 3 steps an index of
// the rows (2 bytes read, 1 index made), a step a pixel, and the palette.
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

const size_t k_header_size = 128;
const size_t k_palette_tail = 769;  // marker byte + 256 x R, G, B
const unsigned char k_palette_marker = 12;
const size_t k_longest_run = 63;
// Bytes of runs that store nothing (0xC0 and a value) a file may hold
// besides two bytes an index.
const size_t k_empty_run_bytes = 256;

// The 128-byte header, read once.
struct pcx_header {
    int width;
    int height;
    size_t bytes_per_line;  // indices a row takes, the width and its padding

    size_t indices() const { return bytes_per_line * static_cast<size_t>(height); }
    size_t pixels() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
    // The most bytes of runs the rows can use.
    unsigned long long run_bytes() const { return 2ULL * indices() + k_empty_run_bytes; }
};

// Reads the header and checks the rows against the width and the file.
// The most padding a row may have: writers pad rows to an even or a 4-byte
// length, and anything longer would only make the decoder work for indices
// that no pixel shows.
bool parse_header(const unsigned char* head, size_t n, unsigned long long file_size, const char* name, texture*,
                  pcx_header* h) {
    if (n < k_header_size || head[0] != 10 || head[1] != 5) {
        g_log.error("%s is not a legal .PCX file", name);
        return false;
    }
    byte_reader in(head, n);
    in.seek(2);
    const unsigned encoding = in.u8();
    const unsigned bits = in.u8();
    const int xmin = in.u16(), ymin = in.u16(), xmax = in.u16(), ymax = in.u16();
    in.seek(65);
    const unsigned planes = in.u8();
    h->bytes_per_line = in.u16();
    h->width = xmax - xmin + 1;
    h->height = ymax - ymin + 1;
    if (bits != 8 || planes != 1) {
        g_log.error(
            "%s has %u-bit pixels in %u plane(s); only 256-colour files (8-bit pixels in 1 plane) are supported", name,
            bits, planes);
        return false;
    }
    if (encoding != 1) {
        g_log.error("%s is not run-length encoded (encoding %u), which is not supported", name, encoding);
        return false;
    }
    if (!check_image_size(name, h->width, h->height)) return false;
    // Each row takes bytes_per_line indices (even for odd widths, as the
    // format asks, though some writers use the width itself); the picture is
    // the first width of them.
    const size_t width = static_cast<size_t>(h->width);
    if (h->bytes_per_line < width) {
        g_log.error("%s has %zu bytes per line, fewer than its width of %d pixels", name, h->bytes_per_line, h->width);
        return false;
    }
    if (h->bytes_per_line > ((width + 3) & ~static_cast<size_t>(3))) {
        g_log.error("%s has %zu bytes per line, more than its width of %d pixels can use", name, h->bytes_per_line,
                    h->width);
        return false;
    }
    // Two bytes make a run of at most 63 indices: a file too short to
    // describe its rows that way is refused before anything is read.
    if (h->indices() / k_longest_run > (file_size - k_header_size + 1) / 2) {
        g_log.error("%s is too short for its %d x %d pixels", name, h->width, h->height);
        return false;
    }
    if (file_size < k_header_size + k_palette_tail) {
        g_log.error("%s is too short to hold a 256-colour palette", name);
        return false;
    }
    return true;
}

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

// What decoding takes of the budget: the pixels, a row of indices and the
// upload.
unsigned long long decoding_cost(const pcx_header& h) {
    return h.pixels() * 3 + h.bytes_per_line + upload_bytes(h.width, h.height, 3);
}

// The run-length stream as the decoder reads it: a byte past the end of the
// file reads as 255; a byte past the runs the rows can use is not read, and
// marks the stream as overrun.
class pcx_stream {
public:
    pcx_stream(const picture_bytes& bytes)
        : m_next(bytes.piece(0)), m_end(bytes.piece(0) + bytes.size(0)), m_file_ends(bytes.reaches_end(0)) {}

    unsigned char next() {
        if (m_next < m_end) return *m_next++;
        if (!m_file_ends) m_overrun = true;
        return 255;
    }
    bool overrun() const { return m_overrun; }

private:
    const unsigned char* m_next;
    const unsigned char* const m_end;
    const bool m_file_ends;
    bool m_overrun = false;
};

// Decodes the rows into t (allocated) through the palette, turning them
// bottom row first. The index stream runs on across rows, and a run is cut
// at the last index. False when the stream overruns (after one error line)
// or the work says stop.
bool decode_rows(const pcx_header& h, const picture_bytes& bytes, const rgb_palette& palette, unsigned char* line,
                 picture_job& job, texture* t) {
    pcx_stream in(bytes);
    size_t run = 0;
    unsigned char value = 0;
    const size_t w = static_cast<size_t>(h.width);
    for (size_t y = 0; y < static_cast<size_t>(h.height); ++y) {
        size_t x = 0;
        for (; run > 0 && x < h.bytes_per_line; --run) line[x++] = value;  // a run from the row before
        while (x < h.bytes_per_line) {
            const unsigned char c = in.next();
            if (c <= 191) {
                line[x++] = c;
                continue;
            }
            run = c & 63;
            value = in.next();
            for (; run > 0 && x < h.bytes_per_line; --run) line[x++] = value;
        }
        if (in.overrun()) {
            g_log.error("%s takes more than %llu bytes of runs for its %d x %d pixels", job.name, h.run_bytes(),
                        h.width, h.height);
            return false;
        }
        // Rows come top row first; the picture wants the bottom row first.
        palette.expand(line, w, t->m_data + (static_cast<size_t>(h.height) - 1 - y) * w * 3);
        if (!job.work->add(h.bytes_per_line + w)) return false;
    }
    return true;
}

// The pieces: the runs, as many bytes as the rows can use, and the palette
// at the end.
void plan_picture(const pcx_header& h, unsigned long long file_size, picture_plan* plan) {
    plan->pieces[0] = {k_header_size, h.run_bytes()};
    plan->pieces[1] = {file_size - k_palette_tail, k_palette_tail};
    plan->claim = {nullptr, h.width, h.height, decoding_cost(h), k_header_size + h.run_bytes() + k_palette_tail,
                   k_header_size + h.run_bytes()};
    plan->work_bound = h.run_bytes() + k_palette_tail + h.indices() + h.pixels();
}

bool decode_picture(const pcx_header& h, const picture_bytes& bytes, picture_job& job, texture* t) {
    // The picture is made of its header and the runs up to its last index
    // (its palette aside); padding between them and the palette earns
    // nothing.
    const size_t runs = rle_extent(bytes.piece(0), bytes.piece(0) + bytes.size(0), h.indices());
    const picture_claim claim = {job.name, h.width, h.height, decoding_cost(h), k_header_size + runs,
                                 k_header_size + runs};
    if (!check_picture_budget(claim, job.source)) return drop_picture(t);
    const unsigned char* tail = bytes.piece(1);
    if (tail[0] != k_palette_marker) {
        g_log.error("%s is not a legal .PCX file - the palette m_data has an illegal header, %d", job.name,
                    static_cast<int>(tail[0]));
        return drop_picture(t);
    }
    rgb_palette palette;
    for (size_t i = 0; i < 256; ++i) palette.set(i, tail[1 + 3 * i], tail[2 + 3 * i], tail[3 + 3 * i]);
    std::unique_ptr<unsigned char[]> line(new (std::nothrow) unsigned char[h.bytes_per_line]);
    if (!line) {
        g_log.error("Unable to allocate %d bytes for the image m_data of %s", static_cast<int>(h.bytes_per_line),
                    job.name);
        return drop_picture(t);
    }
    if (!t->allocate(h.width, h.height, 24)) {
        g_log.error("Unable to allocate memory for the expanded m_data of %s", job.name);
        return drop_picture(t);
    }
    return decode_rows(h, bytes, palette, line.get(), job, t) || drop_picture(t);
}

const planned_format<pcx_header> k_steps = {k_header_size, parse_header, plan_picture, decode_picture};
const picture_format k_pcx = {"load_pcx", "Unable to open %s", "loaded %s correctly.",
                              read_planned<pcx_header, &k_steps>};

}  // namespace

bool load_pcx_from(const picture_origin& origin, texture* t, picture_work* work) {
    t->m_bpp = 24;
    t->m_format = 0;
    return load_picture(k_pcx, origin, t, work);
}

bool load_pcx(const char* name, texture* t) { return load_pcx_from(picture_origin{name}, t, nullptr); }
