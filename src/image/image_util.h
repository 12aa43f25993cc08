#pragma once
// Helpers shared by the image loaders (not part of the public interface).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/input_file.h"

class texture;

// Largest width or height accepted: what OpenGL implementations take.
constexpr int k_max_image_size = 16384;

// What loading one picture may take: a fixed allowance plus a multiple of
// the size of its file. A header that claims more is refused before anything
// large is allocated or decoded, so a small file can neither make the program
// hold a huge picture nor keep it busy decoding one. A flat 4096 x 4096
// picture (48 MiB) fits the allowance whatever its file; beyond it a picture
// needs a file of at least 1/64 of what it takes to decode. Among the
// third-party test pictures and our own, the most any file decodes to is 44
// times its size (a JPEG of large flat areas); run-length TGA and PCX files
// can reach 100 times at most, but only for pictures of a single colour.
constexpr unsigned long long k_picture_allowance = 64ULL << 20;
constexpr unsigned long long k_picture_bytes_per_file_byte = 64;
// No picture we can take needs a bigger file: 16384 x 16384 x 4 bytes plus
// room for headers, palettes and metadata.
constexpr std::size_t k_max_picture_file_size = (std::size_t{1} << 30) + (std::size_t{64} << 20);

// Logs "<name> claims ..." and returns false when decoding needs more than
// the budget of a picture whose file has file_size bytes (see
// shared_picture_allowance). On success the bytes beyond the file's share
// are taken from the allowance in use.
bool check_picture_budget(const char* name, long long file_size, int width, int height, unsigned long long bytes);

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

// Logs the error line for a file that could be opened by name but not read
// into memory (any status but ok and cannot_open).
void log_read_failure(file_status status, const file_bytes& file, const char* name);

// Releases t's pixels, as every failed load leaves it, and returns false.
bool drop_picture(texture* t);

// Reads the whole file for a loader, or with start > 0 only its first start
// bytes. On failure logs one error line (open_error, with %s for the name,
// when the file cannot be opened) and returns false.
bool read_loader_file(const char* name, const char* open_error, file_bytes* file, size_t start = 0);

// A decoder of a whole file in memory into t; false after one error line.
using image_decoder = bool (*)(const unsigned char* data, size_t size, const char* name, texture* t);

// The course of a file loader: "loading <name> in <loader>()", the whole
// file, the decoder, then "loaded <name> correctly.". False after one error
// line, with t holding no pixels.
bool load_file_with(const char* name, texture* t, const char* loader, const char* open_error, image_decoder decode);
