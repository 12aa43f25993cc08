#include "image/image_util.h"

#include "base/logger.h"
#include "image/image_loader.h"
#include "render/texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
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

// The channel swaps run over every pixel of a picture, so they use SIMD
// where the processor has it: SSE2 for 4-byte pixels (every x86-64) and
// SSSE3's byte shuffle for 3-byte pixels when the processor offers it.
#if defined(__x86_64__) || defined(__i386__)
#define FOREST_X86 1
#include <immintrin.h>

__attribute__((target("ssse3"))) static size_t bgr_to_rgb_ssse3(const unsigned char* src, unsigned char* dst,
                                                                size_t pixels) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    size_t i = 0;
    // Five pixels per step through 16-byte loads and stores; the 16th byte
    // (the next pixel's first) is written back unchanged, so src may be dst.
    for (; i + 6 <= pixels; i += 5) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * i), _mm_shuffle_epi8(v, order));
    }
    return i;
}

static bool has_ssse3() {
    static const bool available = __builtin_cpu_supports("ssse3");
    return available;
}
#endif

void bgr_to_rgb(const unsigned char* src, unsigned char* dst, size_t pixels) {
    size_t i = 0;
#ifdef FOREST_X86
    if (has_ssse3()) i = bgr_to_rgb_ssse3(src, dst, pixels);
#endif
    for (src += 3 * i, dst += 3 * i; i < pixels; ++i, src += 3, dst += 3) {
        const unsigned char b = src[0], g = src[1], r = src[2];
        dst[0] = r;
        dst[1] = g;
        dst[2] = b;
    }
}

void bgra_to_rgba(const unsigned char* src, unsigned char* dst, size_t pixels) {
    size_t i = 0;
#if defined(FOREST_X86) && defined(__SSE2__)
    const __m128i green_alpha = _mm_set1_epi32(static_cast<int>(0xff00ff00u));
    const __m128i low = _mm_set1_epi32(0xff);
    for (; i + 4 <= pixels; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
        const __m128i red = _mm_and_si128(_mm_srli_epi32(v, 16), low);
        const __m128i blue = _mm_slli_epi32(_mm_and_si128(v, low), 16);
        const __m128i out = _mm_or_si128(_mm_and_si128(v, green_alpha), _mm_or_si128(red, blue));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), out);
    }
#endif
    for (; i < pixels; ++i) {
        uint32_t v;
        std::memcpy(&v, src + 4 * i, 4);
        v = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
        std::memcpy(dst + 4 * i, &v, 4);
    }
}

void rgb_palette::expand(const unsigned char* index, size_t n, unsigned char* out) const {
    if (n == 0) return;
    // Four bytes per pixel, each store's spare byte overwritten by the next
    // pixel; the last pixel gets exactly three.
    for (size_t i = 0; i + 1 < n; ++i, out += 3) std::memcpy(out, entry[index[i]], 4);
    std::memcpy(out, entry[index[n - 1]], 3);
}

// Logs the error line for a file that cannot be read for the given reason
// (open_error, with %s for the name, when it cannot be opened).
static void log_open_failure(file_status status, const file_bytes& file, const char* name, const char* open_error) {
    if (status == file_status::cannot_open)
        g_log.error(open_error, name);
    else if (status == file_status::no_memory)
        g_log.error("Unable to allocate memory to read %s", name);
    else if (status == file_status::cannot_read)
        g_log.error("Unable to read %s", name);
    else
        g_log.error("%s %s", name, describe_read_failure(status, file).c_str());
}

bool drop_picture(texture* t) {
    t->set_data(nullptr);
    return false;
}

bool read_loader_file(const char* name, const char* open_error, file_bytes* file, size_t count) {
    const file_status status = read_file_start(name, count, file);
    if (status == file_status::ok) return true;
    log_open_failure(status, *file, name, open_error);
    return false;
}

bool open_picture_file(const char* name, const char* open_error, input_file* file) {
    file_status status = open_input_file(name, file);
    if (status == file_status::ok &&
        (file->size < 0 || static_cast<unsigned long long>(file->size) > k_max_picture_file_size))
        status = file_status::too_large;
    if (status == file_status::ok) return true;
    file_bytes facts;
    facts.kind = file->kind;
    facts.file_size = file->size;
    facts.largest = k_max_picture_file_size;
    log_open_failure(status, facts, name, open_error);
    return false;
}

namespace {

const size_t k_read_without_asking = 1 << 20;

// Reads count bytes at offset into out; false on a short read.
bool read_at(std::FILE* f, unsigned long long offset, unsigned char* out, size_t count) {
    if (count == 0) return true;
    if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, count, f) == count;
}

}  // namespace

bool load_file_with(const char* name, texture* t, const picture_reader& reader) {
    g_log.info("loading %s in %s()", name, reader.loader);
    auto fail = [&]() { return reader.ready ? false : drop_picture(t); };
    if (reader.ready && !reader.ready(t, name)) return false;

    input_file file;
    if (!open_picture_file(name, reader.open_error, &file)) return fail();
    const picture_file_scope scope(file);
    const size_t size = static_cast<size_t>(file.size);

    // The header, and from it how much of the file the picture can use.
    unsigned char head[256];
    const size_t head_bytes = std::min(std::min(reader.head_bytes, sizeof head), size);
    if (!read_at(file.stream, 0, head, head_bytes)) {
        g_log.error("Unable to read %s", name);
        return fail();
    }
    picture_plan plan;
    reader.plan(head, head_bytes, &plan);
    const size_t prefix = static_cast<size_t>(std::min<unsigned long long>(plan.prefix, size));
    const size_t tail = static_cast<size_t>(std::min<unsigned long long>(plan.tail, size - prefix));
    if (plan.has_claim && prefix + tail > k_read_without_asking) {
        // Refused before a large read when even all it could hold, counted as
        // picture data, would not pay for the picture. (A small file is read:
        // its decoder tells more precisely what is wrong with it.)
        picture_claim most = plan.claim;
        most.name = name;
        most.picture_bytes = std::min<unsigned long long>(most.picture_bytes, prefix + tail);
        most.picture_end = prefix;
        if (!check_picture_budget(most, false)) return fail();
    }

    std::unique_ptr<unsigned char[]> data(new (std::nothrow) unsigned char[prefix + tail > 0 ? prefix + tail : 1]);
    if (!data) {
        g_log.error("Unable to allocate memory to read %s", name);
        return fail();
    }
    if (!read_at(file.stream, 0, data.get(), prefix) || !read_at(file.stream, size - tail, data.get() + prefix, tail)) {
        g_log.error("Unable to read %s", name);
        return fail();
    }
    file.close();
    if (!reader.decode(data.get(), prefix + tail, name, t)) return false;
    g_log.info("loaded %s correctly.", name);
    return true;
}
