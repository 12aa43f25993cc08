/*
 * Encodes 8-bit RGB or RGBA rows to PNG through libpng, using a write callback that appends to a
 * byte vector instead of a file.
 */
#include "png_writer.h"

#include <png.h>

#include <csetjmp>

namespace file_writers {

namespace {

// libpng's write callback: the io pointer given to png_set_write_fn is the output vector.
void append(png_structp png, png_bytep data, png_size_t length) {
    bytes* out = static_cast<bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Output goes straight into the vector, so there is nothing to flush.
void no_flush(png_structp) {}

}  // namespace

bytes png(int width, int height, int channels, const bytes& pixels) {
    const size_t row = static_cast<size_t>(width) * static_cast<size_t>(channels);
    // Bad dimensions, an unsupported channel count or a wrongly sized pixel vector give empty
    // bytes before libpng is called.
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4) || pixels.size() != row * height) return {};
    bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back here; nothing below needs a
    // destructor run on the way (out is this function's, and outlives it).
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, append, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // png_write_row takes a non-const pointer, hence the cast; rows start at y x row and go top
    // first.
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(&pixels[static_cast<size_t>(y) * row]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace file_writers
