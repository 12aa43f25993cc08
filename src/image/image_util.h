#pragma once
// Helpers shared by the image loaders (not part of the public interface).
#include <cstddef>
#include <cstdint>


class texture;

// Largest width or height accepted: what OpenGL implementations take.
constexpr int k_max_image_size = 16384;

// Logs "<name> has an invalid size" or "<name> is too large" and returns
// false unless 1 <= width, height <= k_max_image_size.
bool check_image_size(const char* name, long long width, long long height);

// Bytes of one row of t's pixels, including the padding its row alignment asks for.
size_t row_stride(const texture* t);

// Reverses the order of height rows of stride bytes, using tmp (one row).
void reverse_rows(unsigned char* data, size_t stride, size_t height, unsigned char* tmp);
// Reverses the order of the pixels in each of height rows of width pixels.
void mirror_rows(unsigned char* data, size_t stride, size_t width, size_t height, size_t pixel_bytes);

// B, G, R(, A) pixels to R, G, B(, A); src and dst may be the same buffer.
void bgr_to_rgb(const unsigned char* src, unsigned char* dst, size_t pixels);
void bgra_to_rgba(const unsigned char* src, unsigned char* dst, size_t pixels);
// bgr_to_rgb one pixel at a time, without SIMD: what the SIMD path must
// equal and what its micro-benchmark weighs it against.
void bgr_to_rgb_plain(const unsigned char* src, unsigned char* dst, size_t pixels);

// A colour table of 256 R, G, B entries for turning 8-bit indices into
// pixels; entries not set are black.
struct rgb_palette {
    unsigned char entry[256][4] = {};  // R, G, B and a spare byte for 4-byte copies

    void set(size_t index, unsigned char r, unsigned char g, unsigned char b) {
        entry[index][0] = r;
        entry[index][1] = g;
        entry[index][2] = b;
    }
    // Writes the R, G, B bytes of n indices to out (3 x n bytes, nothing beyond).
    void expand(const unsigned char* index, size_t n, unsigned char* out) const;
};

// Releases t's pixels, as every failed load leaves it, and returns false.
bool drop_picture(texture* t);
