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
    JSAMPROW* rows;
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
bool run_decoder(jpeg_job& job, std::FILE* file, const unsigned char* data, size_t size, const char* name, texture* t) {
    std::memset(&job, 0, sizeof job);
    job.info.err = jpeg_std_error(&job.trap.manager);
    job.trap.manager.error_exit = fatal_error;
    job.trap.manager.emit_message = emit_message;
    job.trap.name = name;
    if (setjmp(job.trap.jump)) {
        jpeg_destroy_decompress(&job.info);
        delete[] job.rows;
        job.rows = nullptr;
        t->set_data(nullptr);
        return false;
    }
    jpeg_create_decompress(&job.info);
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

bool decode(std::FILE* file, const unsigned char* data, size_t size, const char* name, texture* t) {
    jpeg_job job;
    const bool ok = run_decoder(job, file, data, size, name, t);
    if (ok) flip_vertical(t);  // the library gives the top row first
    return ok;
}

}  // namespace

bool decode_jpg(const unsigned char* data, size_t size, const char* name, texture* t) {
    return decode(nullptr, data, size, name, t);
}

bool load_jpg(const char* name, texture* t) {
    g_log.info("loading %s in load_jpg()", name);
    std::FILE* file = std::fopen(name, "rb");
    if (!file) {
        g_log.error("%s does not exist.", name);
        t->set_data(nullptr);
        return false;
    }
    const bool ok = decode(file, nullptr, 0, name, t);
    std::fclose(file);
    if (!ok) return false;
    g_log.info("%s loaded successfully", name);
    return true;
}
