#include "image/image_util.h"

#include "base/logger.h"
#include "render/texture.h"

#include <cstring>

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

// Exchanges n bytes at a and b through tmp.
static void swap_bytes(unsigned char* a, unsigned char* b, unsigned char* tmp, size_t n) {
    std::memcpy(tmp, a, n);
    std::memcpy(a, b, n);
    std::memcpy(b, tmp, n);
}

void reverse_rows(unsigned char* data, size_t stride, size_t height, unsigned char* tmp) {
    for (size_t i = 0; i < height / 2; ++i)
        swap_bytes(data + i * stride, data + (height - 1 - i) * stride, tmp, stride);
}

void mirror_rows(unsigned char* data, size_t stride, size_t width, size_t height, size_t pixel_bytes) {
    unsigned char tmp[4];
    for (size_t y = 0; y < height; ++y) {
        unsigned char* row = data + y * stride;
        for (size_t x = 0; x < width / 2; ++x)
            swap_bytes(row + x * pixel_bytes, row + (width - 1 - x) * pixel_bytes, tmp, pixel_bytes);
    }
}

// The channel swaps run over every pixel of a picture, so they use SIMD
// where the processor has it: SSE2 for 4-byte pixels (every x86-64) and
// SSSE3's byte shuffle for 3-byte pixels when the processor offers it
// (benchmarks/swizzle_bench.cpp weighs it against the plain loop).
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

// Asks the processor once, as the program starts (the CPU model may not be
// read yet when static initialisers run: it is read first).
static bool processor_has_ssse3() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}
static const bool k_has_ssse3 = processor_has_ssse3();
#endif

void bgr_to_rgb_plain(const unsigned char* src, unsigned char* dst, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, src += 3, dst += 3) {
        const unsigned char b = src[0], g = src[1], r = src[2];
        dst[0] = r;
        dst[1] = g;
        dst[2] = b;
    }
}

void bgr_to_rgb(const unsigned char* src, unsigned char* dst, size_t pixels) {
    size_t i = 0;
#ifdef FOREST_X86
    if (k_has_ssse3) i = bgr_to_rgb_ssse3(src, dst, pixels);
#endif
    bgr_to_rgb_plain(src + 3 * i, dst + 3 * i, pixels - i);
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

bool drop_picture(texture* t) {
    t->set_data(nullptr);
    return false;
}
