// JPEG through libjpeg (version 62 interface). The library decodes straight
// into the texture through row pointers; a fatal library error comes back
// here by longjmp and turns into a logged false result.
#include "core/logger.h"
#include "image/image_decoders.h"
#include "image/image_loader.h"
#include "image/image_util.h"
#include "render/texture.h"

#include <csetjmp>
#include <cstdio>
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
bool run_decoder(jpeg_job& job, std::FILE* file, const unsigned char* data, size_t size, long long file_size,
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
        ok = check_picture_budget(name, file_size, static_cast<int>(job.info.image_width),
                                  static_cast<int>(job.info.image_height), bytes);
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

bool decode(std::FILE* file, const unsigned char* data, size_t size, long long file_size, const char* name,
            texture* t) {
    jpeg_job job;
    const bool ok = run_decoder(job, file, data, size, file_size, name, t);
    if (ok) flip_vertical(t);  // the library gives the top row first
    return ok;
}

}  // namespace

bool decode_jpg(const unsigned char* data, size_t size, const char* name, texture* t) {
    return decode(nullptr, data, size, static_cast<long long>(size), name, t);
}

bool load_jpg(const char* name, texture* t) {
    g_log.info("loading %s in load_jpg()", name);
    file_status status;
    const char* kind;
    long long file_size;
    std::FILE* file = open_regular_file(name, &status, &kind, &file_size);
    if (!file) {
        if (status == file_status::cannot_open)
            g_log.error("%s does not exist.", name);
        else if (status == file_status::not_regular)
            g_log.error("%s is %s, not a regular file", name, kind);
        else
            g_log.error("Unable to read %s", name);
        t->set_data(nullptr);
        return false;
    }
    const bool ok = decode(file, nullptr, 0, file_size, name, t);
    std::fclose(file);
    if (!ok) return false;
    g_log.info("%s loaded successfully", name);
    return true;
}
