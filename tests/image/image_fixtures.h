#pragma once
// The small picture files the image tests write (made by the file writers),
// and checks shared by the tests.
#include "bmp_writer.h"
#include "image/image_loader.h"
#include "jpeg_writer.h"
#include "pcx_writer.h"
#include "render/texture.h"
#include "support/test_support.h"
#include "tga_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

namespace fixtures {

using test_support::bytes;
using test_support::put_u16;
using test_support::put_u32;
using test_support::put_u8;

// The picture writers: TGA, BMP and PCX from header fields and stored bytes.
using file_writers::bmp;
using file_writers::bmp_fields;
using file_writers::pcx;
using file_writers::pcx_fields;
using file_writers::tga;
using file_writers::tga_fields;
using file_writers::tga_mapped;
using file_writers::tga_true_colour;

// A palette whose entry i is (i, 255 - i, i ^ 0x55), so that every index
// can be read back from the colour it gave.
inline bytes index_palette() {
    bytes p;
    for (int i = 0; i < 256; ++i) {
        p.push_back(static_cast<uint8_t>(i));
        p.push_back(static_cast<uint8_t>(255 - i));
        p.push_back(static_cast<uint8_t>(i ^ 0x55));
    }
    return p;
}

// A PCX of width x height with bytes_per_line indices a row, the given
// run-length data and the palette above.
inline bytes indexed_pcx(int width, int height, int bytes_per_line, const bytes& runs) {
    pcx_fields s;
    s.xmax = width - 1;
    s.ymax = height - 1;
    s.bytes_per_line = bytes_per_line;
    return pcx(s, runs, index_palette());
}

// ---- JPEG ----------------------------------------------------------------

// Encodes top-first samples (components per pixel for the colour space);
// colour pictures keep full chroma resolution, for sharper colour edges.
inline bytes encode_jpeg(int width, int height, J_COLOR_SPACE space, int components, const bytes& samples,
                         int quality = 95) {
    file_writers::jpeg_options options;
    options.quality = quality;
    options.subsample_chroma = space != JCS_RGB;
    return file_writers::jpeg(width, height, space, components, samples, options);
}

// Decodes a valid JPEG straight with libjpeg into top-first samples of the
// requested colour space: the reference that load_jpg is compared with.
inline bytes decode_jpeg_direct(const bytes& data, J_COLOR_SPACE out_space, int* width, int* height) {
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    err.output_message = [](j_common_ptr) {};  // keep warnings off the test output
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&d, TRUE);
    d.out_color_space = out_space;
    jpeg_start_decompress(&d);
    *width = static_cast<int>(d.output_width);
    *height = static_cast<int>(d.output_height);
    const size_t stride = static_cast<size_t>(d.output_width) * d.output_components;
    bytes samples(stride * d.output_height);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = samples.data() + d.output_scanline * stride;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return samples;
}

// ---- checks --------------------------------------------------------------

inline bytes bytes_from(const std::string& path) {
    const std::string s = test_support::read_file(path);
    return bytes(s.begin(), s.end());
}

inline std::string write(const std::string& name, const bytes& data) {
    EXPECT_TRUE(test_support::write_file(name, data)) << name;
    return name;
}

// Writes data to the file name and loads it through load_image, with the
// log cleared first.
inline bool load(const std::string& name, const bytes& data, texture* t) {
    write(name, data);
    test_support::clear_log();
    return load_image(name.c_str(), t);
}

// Bytes per row of t as laid out in m_data.
inline size_t stride_of(const texture& t) {
    const size_t row = static_cast<size_t>(t.m_width) * t.m_bpp / 8;
    return t.m_row_alignment == 4 ? (row + 3) & ~static_cast<size_t>(3) : row;
}

// Pixel (x, y) counted from the bottom-left corner.
inline const unsigned char* pixel(const texture& t, int x, int y) {
    return t.m_data + static_cast<size_t>(y) * stride_of(t) + static_cast<size_t>(x) * (t.m_bpp / 8);
}

// The picture as tight rows (bottom first), whatever its row alignment.
inline bytes tight_pixels(const texture& t) {
    bytes out;
    const size_t row = static_cast<size_t>(t.m_width) * t.m_bpp / 8;
    for (int y = 0; y < t.m_height; ++y) {
        const unsigned char* p = t.m_data + static_cast<size_t>(y) * stride_of(t);
        out.insert(out.end(), p, p + row);
    }
    return out;
}

inline bytes rgb(std::initializer_list<int> v) {
    bytes b;
    for (int x : v) b.push_back(static_cast<uint8_t>(x));
    return b;
}

// A failed load: false, exactly one error line since the log was cleared,
// and no pixel data.
inline ::testing::AssertionResult refused_cleanly(bool loaded, const texture& t) {
    if (loaded) return ::testing::AssertionFailure() << "the load succeeded";
    if (t.m_data) return ::testing::AssertionFailure() << "m_data is not null";
    const int errors = test_support::count_log_errors();
    if (errors != 1)
        return ::testing::AssertionFailure() << errors << " error lines instead of one; log:\n"
                                             << test_support::read_log();
    return ::testing::AssertionSuccess();
}

// The error line of the last load (without the "<!> " tag), or "".
inline std::string last_error() {
    std::string found;
    for (const std::string& line : test_support::log_lines())
        if (line.rfind("<!> ", 0) == 0) found = line.substr(4);
    return found;
}

}  // namespace fixtures
