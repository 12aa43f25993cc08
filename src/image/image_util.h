#pragma once
// Helpers shared by the image loaders (not part of the public interface).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/input_file.h"
#include "image/picture_budget.h"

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

// Reads the first count bytes of a file for a loader that looks at its
// header first. On failure logs one error line (open_error, with %s for the
// name, when the file cannot be opened) and returns false.
bool read_loader_file(const char* name, const char* open_error, file_bytes* file, size_t count);

// Opens a picture file for a loader: a regular file of the data folder of
// at most k_max_picture_file_size bytes. False after one error line (with
// open_error when it cannot be opened) otherwise.
bool open_picture_file(const char* name, const char* open_error, input_file* file);

// A decoder of a whole file in memory into t; false after one error line.
using image_decoder = bool (*)(const unsigned char* data, size_t size, const char* name, texture* t);

// How much of a file a picture can use, as its header tells.
struct picture_plan {
    unsigned long long prefix = 0;  // bytes from the start that decoding can use
    unsigned long long tail = 0;    // bytes at the end that it uses (the PCX palette)
    bool has_claim = false;         // the header gave a size: claim holds it
    picture_claim claim = {};       // with the most picture bytes the prefix could hold
};

// Fills plan from the first n bytes of a file (n may be short of what the
// header needs); never logs: a header that makes no sense gets a plan of
// those bytes, and its decoder says what is wrong.
using picture_planner = void (*)(const unsigned char* head, size_t n, picture_plan* plan);

// One file loader: its name in the log, its message for a file that cannot
// be opened, the header it plans from and its decoder. A loader that adds to
// a picture already held (the alpha loader) checks with ready first and keeps
// the picture when it fails.
struct picture_reader {
    const char* loader;
    const char* open_error;
    size_t head_bytes;
    picture_planner plan;
    image_decoder decode;
    bool (*ready)(const texture* t, const char* name) = nullptr;
};

// The course of a file loader: "loading <name> in <loader>()", the header,
// a check that what it claims can be within its budget, the bytes of the
// file the format can use (never more), the decoder, then "loaded <name>
// correctly.". False after one error line, with t holding no pixels.
bool load_file_with(const char* name, texture* t, const picture_reader& reader);
