// JPEG through libjpeg (version 62 interface). The library decodes straight
// into the texture through row pointers; a fatal library error comes back
// here by longjmp and turns into a logged false result.
#include "base/logger.h"
#include "image/image_decoders.h"
#include "image/image_loader.h"
#include "image/image_util.h"
#include "render/texture.h"

#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// libjpeg's error manager plus the way back to the decoder. The library
// sees only the first member.
struct jpeg_trap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    const char* name;
    bool warned;
};

// Everything the error path releases, kept in plain data so that a longjmp
// over the decoder's frame skips no destructor.
struct jpeg_job {
    jpeg_decompress_struct info;
    jpeg_trap trap;
    jpeg_progress_mgr progress;
    JSAMPROW* rows;
};

// Every scan of a progressive file goes over the whole picture again, and a
// scan can take a handful of bytes: a file of many scans would keep the
// decoder busy far beyond what its size suggests. Real files have about ten.
const int k_max_scans = 256;

// Called by the library while it reads the scans of a multi-scan file.
void check_scan_count(j_common_ptr common) {
    j_decompress_ptr info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number <= k_max_scans) return;
    jpeg_trap* trap = reinterpret_cast<jpeg_trap*>(info->err);
    g_log.error("%s has more than %d scans, which is not supported", trap->name, k_max_scans);
    std::longjmp(trap->jump, 1);
}

// Bytes that decoding the picture takes: the decoded pixels with their row
// pointers, and for a file of several scans (progressive, or one component
// at a time) the coefficients of the whole picture, which the library keeps
// until the last scan.
unsigned long long decoding_bytes(const jpeg_decompress_struct& info) {
    unsigned long long bytes = static_cast<unsigned long long>(info.image_width) * info.image_height * 3 +
                               static_cast<unsigned long long>(info.image_height) * sizeof(JSAMPROW);
    if (info.progressive_mode || info.comps_in_scan < info.num_components) {
        for (int i = 0; i < info.num_components; ++i) {
            const jpeg_component_info& c = info.comp_info[i];
            const unsigned long long columns = (c.width_in_blocks + c.h_samp_factor - 1) / c.h_samp_factor *
                                               static_cast<unsigned long long>(c.h_samp_factor);
            const unsigned long long rows = (c.height_in_blocks + c.v_samp_factor - 1) / c.v_samp_factor *
                                            static_cast<unsigned long long>(c.v_samp_factor);
            bytes += columns * rows * sizeof(JBLOCK);
        }
    }
    return bytes;
}

// Counts the bytes a JPEG's picture is made of, walking its markers from
// the start: the frame header, tables and scans with their coded data, up to
// the end-of-image marker. The payload of application and comment segments,
// which decoding skips but for a few bytes, and whatever follows the end of
// the image count nothing. Fed the file's bytes in order, in pieces of any
// size; once enough bytes are counted to give any picture its whole
// ceiling, the rest no longer matters and the walk stops.
class jpeg_extent {
public:
    // Takes the next bytes of the file; returns false once the walk is over.
    bool feed(const unsigned char* p, size_t n) {
        for (size_t i = 0; i < n && m_state != finished; ++i) step(p[i]);
        return m_state != finished;
    }
    unsigned long long picture_bytes() const { return m_counted; }
    // Where in the file the walk ended: after the end-of-image marker, or
    // after the last byte fed.
    unsigned long long end() const { return m_offset; }

private:
    enum state {
        start, start_marker, marker, marker_code, length_high, length_low, segment, coded, coded_marker, finished
    };

    static bool is_metadata(unsigned code) { return (code >= 0xe0 && code <= 0xef) || code == 0xfe; }

    void step(unsigned char b) {
        ++m_offset;
        switch (m_state) {
            case start:
                m_state = b == 0xff ? start_marker : finished;
                break;
            case start_marker:
                m_state = b == 0xd8 ? marker : finished;
                m_counted = 2;
                break;
            case marker:  // bytes other than 0xFF between segments are skipped by the decoder
                if (b == 0xff) m_state = marker_code;
                break;
            case marker_code:
            case coded_marker:
                on_marker(b);
                break;
            case length_high:
                m_length = static_cast<unsigned>(b) << 8;
                m_state = length_low;
                count(2);
                break;
            case length_low: {
                m_length |= b;
                m_left = m_length > 2 ? m_length - 2 : 0;
                // Of an application or comment segment, a marker's identifier
                // (JFIF, Adobe) is read; the rest is skipped.
                m_counted_left = is_metadata(m_code) ? std::min(m_left, 14u) : m_left;
                m_state = segment;
                if (m_left == 0) end_segment();
                break;
            }
            case segment:
                if (m_counted_left > 0) {
                    --m_counted_left;
                    count(1);
                }
                if (--m_left == 0) end_segment();
                break;
            case coded:
                count(1);
                if (b == 0xff) m_state = coded_marker;
                break;
            case finished:
                break;
        }
    }

    void on_marker(unsigned char b) {
        const bool in_scan = m_state == coded_marker;
        if (b == 0xff) {  // a fill byte
            if (in_scan) count(1);
            return;
        }
        if (in_scan && (b == 0x00 || (b >= 0xd0 && b <= 0xd7))) {  // a stuffed byte or a restart marker
            count(1);
            m_state = coded;
            return;
        }
        count(in_scan ? 1 : 2);
        if (b == 0xd9) {
            m_state = finished;
        } else if (b == 0x01 || (b >= 0xd0 && b <= 0xd8)) {
            m_state = marker;
        } else if (b == 0x00) {
            m_state = marker;
        } else {
            m_code = b;
            m_state = length_high;
        }
    }

    void end_segment() { m_state = m_code == 0xda ? coded : marker; }

    void count(unsigned n) {
        m_counted += n;
        if (m_counted >= k_enough) m_state = finished;
    }

    // Bytes that earn any picture the whole ceiling.
    static constexpr unsigned long long k_enough = k_picture_ceiling / k_picture_bytes_per_file_byte;

    state m_state = start;
    unsigned m_code = 0;
    unsigned m_length = 0;
    unsigned m_left = 0;
    unsigned m_counted_left = 0;
    unsigned long long m_counted = 0;
    unsigned long long m_offset = 0;
};

[[noreturn]] void fatal_error(j_common_ptr info) {
    jpeg_trap* trap = reinterpret_cast<jpeg_trap*>(info->err);
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    g_log.error("%s is not a readable JPEG file: %s", trap->name, message);
    std::longjmp(trap->jump, 1);
}

// Trace messages are dropped and warnings about corrupt data go to the log
// once per file, as an information line, while decoding goes on. Running out
// of data is the exception (the file ends, or the coded data of a scan ends
// before its last block): the rest of the picture would be made up by the
// library, so the file is refused like any other short file.
void emit_message(j_common_ptr info, int level) {
    if (level >= 0) return;
    if (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER) fatal_error(info);
    jpeg_trap* trap = reinterpret_cast<jpeg_trap*>(info->err);
    info->err->num_warnings++;
    if (trap->warned) return;
    trap->warned = true;
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    g_log.info("%s: %s (decoding goes on)", trap->name, message);
}

// Decodes from the file when there is one, else from the memory buffer.
// Returns with the decompressor destroyed and the row pointers released on
// every path; on failure m_data is null.
bool run_decoder(jpeg_job& job, std::FILE* file, const unsigned char* data, size_t size, const jpeg_extent& extent,
                 const char* name, texture* t) {
    std::memset(&job, 0, sizeof job);
    job.info.err = jpeg_std_error(&job.trap.manager);
    job.trap.manager.error_exit = fatal_error;
    job.trap.manager.emit_message = emit_message;
    job.trap.name = name;
    job.progress.progress_monitor = check_scan_count;
    if (setjmp(job.trap.jump)) {
        jpeg_destroy_decompress(&job.info);
        delete[] job.rows;
        job.rows = nullptr;
        t->set_data(nullptr);
        return false;
    }
    jpeg_create_decompress(&job.info);
    job.info.progress = &job.progress;
    if (file)
        jpeg_stdio_src(&job.info, file);
    else
        jpeg_mem_src(&job.info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&job.info, TRUE);

    bool ok = true;
    if (job.info.jpeg_color_space == JCS_CMYK || job.info.jpeg_color_space == JCS_YCCK) {
        g_log.error("%s is a CMYK JPEG, which is not supported", name);
        ok = false;
    } else if (!check_image_size(name, job.info.image_width, job.info.image_height)) {
        ok = false;
    } else {
        // Refused before the library allocates its buffers or decodes a
        // single block: what the header claims must fit what the file may take.
        const unsigned long long bytes = decoding_bytes(job.info);
        const int width = static_cast<int>(job.info.image_width), height = static_cast<int>(job.info.image_height);
        const picture_claim claim = {name, width, height, bytes + upload_bytes(width, height, 3),
                                     extent.picture_bytes(), extent.end()};
        ok = check_picture_budget(claim);
        // The library's own limit for its whole-picture buffers, should the
        // estimate above ever fall short.
        job.info.mem->max_memory_to_use = static_cast<long>(bytes + (16 << 20));
    }
    if (ok) {
        // Greyscale pictures come out as RGB like every other picture.
        if (job.info.jpeg_color_space == JCS_GRAYSCALE) job.info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&job.info);
        if (job.info.output_components != 3) {
            g_log.error("%s has %d colour components, which is not supported", name, job.info.output_components);
            ok = false;
        }
    }
    if (ok) {
        const int width = static_cast<int>(job.info.output_width);
        const int height = static_cast<int>(job.info.output_height);
        t->m_width = width;
        t->m_height = height;
        t->m_bpp = 24;
        t->m_format = 0;
        t->m_row_alignment = 1;
        // The decoder writes every byte of every row, so the buffer is not
        // zeroed first: a file of a few hundred bytes that claims 16384 x
        // 16384 pixels then fails on its missing data having touched only the
        // rows it held, not 768 MiB.
        t->set_data(new (std::nothrow) unsigned char[static_cast<size_t>(width) * static_cast<size_t>(height) * 3]);
        if (!t->m_data) {
            g_log.error("Unable to allocate memory for %s", name);
            ok = false;
        }
    }
    if (ok) {
        job.rows = new (std::nothrow) JSAMPROW[job.info.output_height];
        if (!job.rows) {
            g_log.error("Unable to allocate memory for row pointers");
            ok = false;
        }
    }
    if (ok) {
        const size_t stride = static_cast<size_t>(job.info.output_width) * 3;
        for (JDIMENSION i = 0; i < job.info.output_height; ++i) job.rows[i] = t->m_data + i * stride;
        while (job.info.output_scanline < job.info.output_height) {
            const JDIMENSION row = job.info.output_scanline;
            jpeg_read_scanlines(&job.info, job.rows + row, job.info.output_height - row);
        }
    }
    jpeg_destroy_decompress(&job.info);
    delete[] job.rows;
    job.rows = nullptr;
    if (!ok) t->set_data(nullptr);
    return ok;
}

bool decode(std::FILE* file, const unsigned char* data, size_t size, const jpeg_extent& extent, const char* name,
            texture* t) {
    jpeg_job job;
    const bool ok = run_decoder(job, file, data, size, extent, name, t);
    if (ok) flip_vertical(t);  // the library gives the top row first
    return ok;
}

}  // namespace

bool decode_jpg(const unsigned char* data, size_t size, const char* name, texture* t) {
    jpeg_extent extent;
    extent.feed(data, size);
    return decode(nullptr, data, size, extent, name, t);
}

bool load_jpg(const char* name, texture* t) {
    g_log.info("loading %s in load_jpg()", name);
    input_file file;
    if (!open_picture_file(name, "%s does not exist.", &file)) return drop_picture(t);
    const picture_file_scope scope(file);
    // The walk reads the file once, up to the end of the picture; the
    // decoder reads it again from the start.
    jpeg_extent extent;
    unsigned char chunk[64 * 1024];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file.stream)) > 0 && extent.feed(chunk, n)) {
    }
    if (std::ferror(file.stream) || std::fseek(file.stream, 0, SEEK_SET) != 0) {
        g_log.error("Unable to read %s", name);
        return drop_picture(t);
    }
    if (!decode(file.stream, nullptr, 0, extent, name, t)) return false;
    g_log.info("%s loaded successfully", name);
    return true;
}
