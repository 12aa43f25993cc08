// JPEG through libjpeg (version 62 interface). The library reads the
// picture's source through a source manager of ours and decodes straight
// into the texture through row pointers; a fatal library error, a picture
// that asks for too much work or time and a request to stop come back here
// by longjmp and turn into a false result.
#include "base/loading_observer.h"
#include "base/logger.h"
#include "image/image_loader.h"
#include "image/image_util.h"
#include "image/jpeg_extent.h"
#include "image/jpeg_work.h"
#include "image/picture_formats.h"
#include "image/picture_reader.h"
#include "render/texture.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// Every scan of a progressive file goes over the whole picture again, and a
// scan can take a handful of bytes: a file of many scans would keep the
// decoder busy far beyond what its size suggests. Real files have about ten.
const int k_max_scans = 256;

const size_t k_source_buffer = 64 * 1024;

// libjpeg's error manager plus the way back to the decoder. The library
// sees only the first member.
struct jpeg_trap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    const char* name;
    bool warned;
};

// libjpeg's source manager over a picture source.
struct jpeg_source {
    jpeg_source_mgr manager;
    picture_source* source;
    unsigned long long offset;  // of the next byte to fill the buffer with
    JOCTET buffer[k_source_buffer];
};

// Everything the decoder and its callbacks share (info.client_data points
// here), kept in plain data so that a longjmp over the decoder's frame skips
// no destructor.
struct jpeg_job {
    jpeg_decompress_struct info;
    jpeg_trap trap;
    jpeg_progress_mgr progress;
    jpeg_source source;
    JSAMPROW* rows;
    picture_work* work;
    int scan;                           // the scan whose work is being counted
    unsigned long long scan_steps;      // the work of that whole scan
    unsigned long long counted_in_scan;  // of which counted so far
    unsigned long long output_steps;    // the work of the output pass
    unsigned long long counted_output;  // of which counted so far
};

jpeg_job& job_of(j_common_ptr info) { return *static_cast<jpeg_job*>(info->client_data); }

[[noreturn]] void give_up(j_common_ptr info) { std::longjmp(job_of(info).trap.jump, 1); }

[[noreturn]] void fatal_error(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    g_log.error("%s is not a readable JPEG file: %s", job_of(info).trap.name, message);
    give_up(info);
}

// Trace messages are dropped and warnings about corrupt data go to the log
// once per file, as an information line, while decoding goes on. Three
// warnings are damage: running out of data (the file ends, or the coded data
// of a scan ends before its last block), when the rest of the picture would
// be made up by the library, and a progression that refines what was never
// coded or codes it again, which only makes work.
void emit_message(j_common_ptr info, int level) {
    if (level >= 0) return;
    const int code = info->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_BOGUS_PROGRESSION) fatal_error(info);
    jpeg_trap& trap = job_of(info).trap;
    info->err->num_warnings++;
    if (trap.warned) return;
    trap.warned = true;
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    g_log.info("%s: %s (decoding goes on)", trap.name, message);
}

void init_source(j_decompress_ptr) {}
void term_source(j_decompress_ptr) {}

// Fills the buffer from the source; past its end, with an end-of-image
// marker after the warning that the file ended early (an empty source is
// an error of its own). Asks whether to stop
// at each filling: a scan of a large file can be long.
boolean fill_input_buffer(j_decompress_ptr info) {
    jpeg_source& src = job_of(reinterpret_cast<j_common_ptr>(info)).source;
    if (stop_requested()) give_up(reinterpret_cast<j_common_ptr>(info));
    size_t n = src.source->read_some(src.offset, src.buffer, sizeof src.buffer);
    if (n == 0 && src.offset == 0) ERREXIT(info, JERR_INPUT_EMPTY);
    src.offset += n;
    if (n == 0) {
        WARNMS(info, JWRN_JPEG_EOF);
        src.buffer[0] = 0xFF;
        src.buffer[1] = JPEG_EOI;
        n = 2;
    }
    src.manager.next_input_byte = src.buffer;
    src.manager.bytes_in_buffer = n;
    return TRUE;
}

void skip_input_data(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source& src = job_of(reinterpret_cast<j_common_ptr>(info)).source;
    const size_t skip = static_cast<size_t>(count);
    if (skip <= src.manager.bytes_in_buffer) {
        src.manager.next_input_byte += skip;
        src.manager.bytes_in_buffer -= skip;
        return;
    }
    src.offset += skip - src.manager.bytes_in_buffer;
    src.manager.bytes_in_buffer = 0;
}

// The blocks of the whole picture, each component's rounded up to whole
// MCUs, as the library keeps them for a file of several scans.
unsigned long long picture_blocks(const jpeg_decompress_struct& info) {
    unsigned long long blocks = 0;
    for (int i = 0; i < info.num_components; ++i) {
        const jpeg_component_info& c = info.comp_info[i];
        const unsigned long long h = static_cast<unsigned long long>(c.h_samp_factor);
        const unsigned long long v = static_cast<unsigned long long>(c.v_samp_factor);
        const unsigned long long columns = (c.width_in_blocks + h - 1) / h * h;
        const unsigned long long rows = (c.height_in_blocks + v - 1) / v * v;
        blocks += columns * rows;
    }
    return blocks;
}

// Bytes that decoding the picture takes: the decoded pixels with their row
// pointers, and for a file of several scans (progressive, or one component
// at a time) the coefficients of the whole picture, which the library keeps
// until the last scan.
unsigned long long decoding_bytes(const jpeg_decompress_struct& info) {
    unsigned long long bytes = static_cast<unsigned long long>(info.image_width) * info.image_height * 3 +
                               static_cast<unsigned long long>(info.image_height) * sizeof(JSAMPROW);
    if (info.progressive_mode || info.comps_in_scan < info.num_components)
        bytes += picture_blocks(info) * sizeof(JBLOCK);
    return bytes;
}

// Counts the work of the rows of the current scan done since the last count.
void count_rows(jpeg_job& job) {
    const jpeg_decompress_struct& info = job.info;
    const unsigned long long rows = std::min<unsigned long long>(info.input_iMCU_row, info.total_iMCU_rows);
    const unsigned long long done = info.total_iMCU_rows ? job.scan_steps * rows / info.total_iMCU_rows : 0;
    if (done > job.counted_in_scan && !job.work->add(done - job.counted_in_scan))
        give_up(reinterpret_cast<j_common_ptr>(&job.info));
    job.counted_in_scan = std::max(done, job.counted_in_scan);
}

// Counts the work of the output pass for the rows the library has given.
void count_output(jpeg_job& job) {
    const jpeg_decompress_struct& info = job.info;
    const unsigned long long done =
        info.output_height ? job.output_steps * info.output_scanline / info.output_height : job.output_steps;
    if (done > job.counted_output && !job.work->add(done - job.counted_output))
        give_up(reinterpret_cast<j_common_ptr>(&job.info));
    job.counted_output = std::max(done, job.counted_output);
}

// Called by the library as it reads: before each row of a scan of a
// multi-scan file, and before each call that reads rows of a one-scan file.
// A new scan's work (its blocks and its band, weighed by its coding and
// pass) is checked against the picture's bound before any of it is done,
// with the output pass still to come.
void on_progress(j_common_ptr common) {
    jpeg_job& job = job_of(common);
    const jpeg_decompress_struct& info = job.info;
    if (info.input_scan_number > k_max_scans) {
        g_log.error("%s has more than %d scans, which is not supported", job.trap.name, k_max_scans);
        give_up(common);
    }
    if (info.input_scan_number != job.scan) {
        job.scan = info.input_scan_number;
        const unsigned long long blocks = static_cast<unsigned long long>(info.MCUs_per_row) *
                                          info.MCU_rows_in_scan * static_cast<unsigned long long>(info.blocks_in_MCU);
        job.scan_steps = jpeg_scan_steps(info.arith_code, blocks, info.Se - info.Ss + 1, info.Ah != 0);
        job.counted_in_scan = 0;
        if (!job.work->allows(job.scan_steps + job.output_steps - job.counted_output)) give_up(common);
    }
    count_rows(job);
}

// Sets up the decompressor on the source, with our error, source and
// progress managers.
void start_job(jpeg_job& job, picture_source& source, picture_job& picture) {
    std::memset(&job, 0, sizeof job);
    job.info.err = jpeg_std_error(&job.trap.manager);
    job.trap.manager.error_exit = fatal_error;
    job.trap.manager.emit_message = emit_message;
    job.trap.name = picture.name;
    job.progress.progress_monitor = on_progress;
    job.source.manager.init_source = init_source;
    job.source.manager.fill_input_buffer = fill_input_buffer;
    job.source.manager.skip_input_data = skip_input_data;
    job.source.manager.resync_to_restart = jpeg_resync_to_restart;
    job.source.manager.term_source = term_source;
    job.source.source = &source;
    job.info.client_data = &job;
    job.work = picture.work;
}

// Refuses, after its header, a picture that cannot be decoded or is past
// its budget, before the library allocates its buffers or decodes a single
// block, and sets the bound of its work.
bool accept_header(jpeg_job& job, const picture_claim& bytes, picture_job& picture) {
    jpeg_decompress_struct& info = job.info;
    const char* name = picture.name;
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        g_log.error("%s is a CMYK JPEG, which is not supported", name);
        return false;
    }
    if (!check_image_size(name, info.image_width, info.image_height)) return false;
    // Greyscale pictures come out as RGB like every other picture.
    if (info.jpeg_color_space == JCS_GRAYSCALE) info.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions(&info);
    if (info.output_components != 3) {
        g_log.error("%s has %d colour components, which is not supported", name, info.output_components);
        return false;
    }
    const unsigned long long decoding = decoding_bytes(info);
    const int width = static_cast<int>(info.image_width), height = static_cast<int>(info.image_height);
    picture_claim claim = bytes;
    claim.width = width;
    claim.height = height;
    claim.cost = decoding + upload_bytes(width, height, 3);
    if (!check_picture_budget(claim, picture.source)) return false;
    // The library's own limit for its whole-picture buffers, should the
    // estimate above ever fall short.
    info.mem->max_memory_to_use = static_cast<long>(decoding + (16 << 20));
    const unsigned long long blocks = picture_blocks(info);
    picture.work->limit(width, height, jpeg_work_bound(info.arith_code, blocks));
    job.output_steps = jpeg_output_steps(blocks);
    return picture.work->allows(job.output_steps);
}

// Gives t the picture's buffer and the row pointers into it.
bool make_rows(jpeg_job& job, texture* t, const char* name) {
    const int width = static_cast<int>(job.info.output_width);
    const int height = static_cast<int>(job.info.output_height);
    t->m_width = width;
    t->m_height = height;
    t->m_bpp = 24;
    t->m_format = 0;
    t->m_row_alignment = 1;
    // The decoder writes every byte of every row, so the buffer is not
    // zeroed first: a file of a few hundred bytes that claims 16384 x 16384
    // pixels then fails on its missing data having touched only the rows it
    // held, not 768 MiB.
    t->set_data(new (std::nothrow) unsigned char[static_cast<size_t>(width) * static_cast<size_t>(height) * 3]);
    if (!t->m_data) {
        g_log.error("Unable to allocate memory for %s", name);
        return false;
    }
    job.rows = new (std::nothrow) JSAMPROW[job.info.output_height];
    if (!job.rows) {
        g_log.error("Unable to allocate memory for row pointers");
        return false;
    }
    const size_t stride = static_cast<size_t>(width) * 3;
    for (JDIMENSION i = 0; i < job.info.output_height; ++i) job.rows[i] = t->m_data + i * stride;
    return true;
}

void read_rows(jpeg_job& job) {
    while (job.info.output_scanline < job.info.output_height) {
        const JDIMENSION row = job.info.output_scanline;
        jpeg_read_scanlines(&job.info, job.rows + row, job.info.output_height - row);
        count_output(job);
    }
    count_rows(job);
}

// Decodes the source into t, the top row first. Returns with the
// decompressor destroyed and the row pointers released on every path; on
// failure m_data is null.
bool run_decoder(jpeg_job& job, picture_source& source, const picture_claim& bytes, picture_job& picture,
                 texture* t) {
    start_job(job, source, picture);
    if (setjmp(job.trap.jump)) {
        jpeg_destroy_decompress(&job.info);
        delete[] job.rows;
        job.rows = nullptr;
        t->set_data(nullptr);
        return false;
    }
    jpeg_create_decompress(&job.info);
    job.info.progress = &job.progress;
    job.info.src = &job.source.manager;
    jpeg_read_header(&job.info, TRUE);
    bool ok = accept_header(job, bytes, picture);
    if (ok) {
        jpeg_start_decompress(&job.info);
        ok = make_rows(job, t, picture.name);
    }
    if (ok) read_rows(job);
    jpeg_destroy_decompress(&job.info);
    delete[] job.rows;
    job.rows = nullptr;
    if (!ok) t->set_data(nullptr);
    return ok;
}

// Walks the source's markers for the bytes the picture is made of (read
// once up to the end of the picture; the decoder reads it again from the
// start). False when loading is to stop.
bool walk_markers(picture_source& source, jpeg_extent* extent) {
    unsigned char chunk[64 * 1024];
    unsigned long long offset = 0;
    for (;;) {
        const size_t n = source.read_some(offset, chunk, sizeof chunk);
        if (n == 0 || !extent->feed(chunk, n)) return true;
        offset += n;
        if (stop_requested()) return false;
    }
}

bool read_jpg(picture_source& source, picture_job& picture, texture* t) {
    jpeg_extent extent;
    if (!walk_markers(source, &extent)) return drop_picture(t);
    const picture_claim bytes = {picture.name, 0, 0, 0, extent.picture_bytes(), extent.end()};
    jpeg_job job;
    if (!run_decoder(job, source, bytes, picture, t)) return false;
    flip_vertical(t);  // the library gives the top row first
    return true;
}

const picture_format k_jpg = {"load_jpg", "%s does not exist.", "%s loaded successfully", read_jpg};

}  // namespace

bool load_jpg_from(const picture_origin& origin, texture* t, picture_work* work) {
    return load_picture(k_jpg, origin, t, work);
}

bool load_jpg(const char* name, texture* t) { return load_jpg_from(picture_origin{name}, t, nullptr); }
