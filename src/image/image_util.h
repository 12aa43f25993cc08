#pragma once
// Helpers shared by the image loaders (not part of the public interface).
#include <cstddef>
#include <cstdint>
#include <memory>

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

// A whole file read into memory.
struct file_bytes {
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
};

enum class file_status { ok, cannot_open, cannot_read, no_memory };

// Reads the file (at most max_size bytes; 0 means the whole file).
file_status read_file_bytes(const char* name, file_bytes* out, size_t max_size = 0);

// Logs the error line for a file that was opened but could not be read into
// memory (cannot_read or no_memory).
void log_read_failure(file_status status, const char* name);
