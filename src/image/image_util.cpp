#include "image/image_util.h"

#include "core/logger.h"
#include "render/texture.h"

#include <cstdio>
#include <cstring>
#include <new>

bool check_image_size(const char* name, long long width, long long height) {
    if (width <= 0 || height <= 0) {
        g_log.error("%s has an invalid size %lld x %lld", name, width, height);
        return false;
    }
    if (width > k_max_image_size || height > k_max_image_size) {
        g_log.error("%s is too large (%lld x %lld pixels, at most %d x %d)", name, width, height, k_max_image_size,
                    k_max_image_size);
        return false;
    }
    return true;
}

size_t row_stride(const texture* t) {
    size_t stride = static_cast<size_t>(t->m_width) * static_cast<size_t>(t->m_bpp) / 8;
    if (t->m_row_alignment == 4) stride = (stride + 3) & ~static_cast<size_t>(3);
    return stride;
}

void reverse_rows(unsigned char* data, size_t stride, size_t height, unsigned char* tmp) {
    for (size_t i = 0; i < height / 2; ++i) {
        unsigned char* low = data + i * stride;
        unsigned char* high = data + (height - 1 - i) * stride;
        std::memcpy(tmp, low, stride);
        std::memcpy(low, high, stride);
        std::memcpy(high, tmp, stride);
    }
}

void mirror_rows(unsigned char* data, size_t stride, size_t width, size_t height, size_t pixel_bytes) {
    unsigned char tmp[4];
    for (size_t y = 0; y < height; ++y) {
        unsigned char* row = data + y * stride;
        for (size_t x = 0; x < width / 2; ++x) {
            unsigned char* a = row + x * pixel_bytes;
            unsigned char* b = row + (width - 1 - x) * pixel_bytes;
            std::memcpy(tmp, a, pixel_bytes);
            std::memcpy(a, b, pixel_bytes);
            std::memcpy(b, tmp, pixel_bytes);
        }
    }
}

void bgr_to_rgb(const unsigned char* src, unsigned char* dst, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned char b = src[0], g = src[1], r = src[2];
        dst[0] = r;
        dst[1] = g;
        dst[2] = b;
        src += 3;
        dst += 3;
    }
}

void bgra_to_rgba(const unsigned char* src, unsigned char* dst, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) {
        uint32_t v;
        std::memcpy(&v, src + 4 * i, 4);
        v = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
        std::memcpy(dst + 4 * i, &v, 4);
    }
}

// No picture we can take needs a bigger file: 16384 x 16384 x 4 bytes plus
// room for headers, palettes and metadata.
static const size_t k_max_file_size = (static_cast<size_t>(1) << 30) + (static_cast<size_t>(64) << 20);

file_status read_file_bytes(const char* name, file_bytes* out, size_t max_size) {
    out->data.reset();
    out->size = 0;
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return file_status::cannot_open;
    size_t want = max_size;
    if (want == 0) {
        long end = -1;
        if (std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
        if (end < 0 || static_cast<unsigned long>(end) > k_max_file_size || std::fseek(f, 0, SEEK_SET) != 0) {
            std::fclose(f);
            return file_status::cannot_read;
        }
        want = static_cast<size_t>(end);
    }
    out->data.reset(new (std::nothrow) unsigned char[want > 0 ? want : 1]);
    if (!out->data) {
        std::fclose(f);
        return file_status::no_memory;
    }
    out->size = std::fread(out->data.get(), 1, want, f);
    const bool failed = std::ferror(f) != 0 || (max_size == 0 && out->size != want);
    std::fclose(f);
    if (failed) {
        out->data.reset();
        out->size = 0;
        return file_status::cannot_read;
    }
    return file_status::ok;
}

void log_read_failure(file_status status, const char* name) {
    if (status == file_status::no_memory)
        g_log.error("Unable to allocate memory to read %s", name);
    else
        g_log.error("Unable to read %s", name);
}
