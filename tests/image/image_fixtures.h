#pragma once
// Builders for the small picture files the image tests write, and checks
// shared by them.
#include "image/image_loader.h"
#include "render/texture.h"
#include "support/test_support.h"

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

// ---- TGA -----------------------------------------------------------------

struct tga_fields {
    int id_length = 0;
    int colour_map_type = 0;
    int type = 2;
    int map_first = 0;
    int map_length = 0;
    int map_bits = 0;
    int x_origin = 0;
    int y_origin = 0;
    int width = 1;
    int height = 1;
    int depth = 24;
    int descriptor = 0;
};

inline bytes tga(const tga_fields& s, const bytes& payload) {
    bytes b;
    put_u8(b, s.id_length);
    put_u8(b, s.colour_map_type);
    put_u8(b, s.type);
    put_u16(b, s.map_first);
    put_u16(b, s.map_length);
    put_u8(b, s.map_bits);
    put_u16(b, s.x_origin);
    put_u16(b, s.y_origin);
    put_u16(b, s.width);
    put_u16(b, s.height);
    put_u8(b, s.depth);
    put_u8(b, s.descriptor);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// Type 2 or 10 true colour of width x height with the given payload.
inline bytes tga_true_colour(int type, int width, int height, int depth, const bytes& payload, int descriptor = 0) {
    tga_fields s;
    s.type = type;
    s.width = width;
    s.height = height;
    s.depth = depth;
    s.descriptor = descriptor;
    return tga(s, payload);
}

// Type 1: 256-entry B, G, R colour map (missing entries zero) and indices.
inline bytes tga_mapped(int width, int height, bytes map_bgr, const bytes& indices, int descriptor = 0) {
    tga_fields s;
    s.colour_map_type = 1;
    s.type = 1;
    s.map_length = 256;
    s.map_bits = 24;
    s.width = width;
    s.height = height;
    s.depth = 8;
    s.descriptor = descriptor;
    map_bgr.resize(768, 0);
    bytes payload = map_bgr;
    payload.insert(payload.end(), indices.begin(), indices.end());
    return tga(s, payload);
}

// ---- BMP -----------------------------------------------------------------

struct bmp_fields {
    int width = 1;
    int height = 1;  // negative: rows stored top row first
    int bpp = 24;
    uint32_t header_size = 40;
    uint32_t compression = 0;
    uint32_t colours_used = 0;
    bytes table;       // colour table as stored: B, G, R, 0 per entry
    uint32_t gap = 0;  // bytes between the table and the pixels
    bytes pixels;      // rows as stored, each padded to 4 bytes
};

inline bytes bmp(const bmp_fields& s) {
    bytes b;
    const uint32_t offset = 14 + s.header_size + static_cast<uint32_t>(s.table.size()) + s.gap;
    put_u8(b, 'B');
    put_u8(b, 'M');
    put_u32(b, offset + static_cast<uint32_t>(s.pixels.size()));
    put_u32(b, 0);
    put_u32(b, offset);
    put_u32(b, s.header_size);
    test_support::put_i32(b, s.width);
    test_support::put_i32(b, s.height);
    put_u16(b, 1);
    put_u16(b, s.bpp);
    put_u32(b, s.compression);
    put_u32(b, static_cast<uint32_t>(s.pixels.size()));
    put_u32(b, 2835);
    put_u32(b, 2835);
    put_u32(b, s.colours_used);
    put_u32(b, 0);
    b.resize(14 + s.header_size, 0);  // V4 / V5 fields stay zero
    b.insert(b.end(), s.table.begin(), s.table.end());
    b.resize(b.size() + s.gap, 0xEE);
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    return b;
}

// ---- PCX -----------------------------------------------------------------

struct pcx_fields {
    int version = 5;
    int encoding = 1;
    int bits = 8;
    int planes = 1;
    int xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    int bytes_per_line = -1;  // -1: the width
    int marker = 12;
    bool palette = true;
};

// Header, run-length data, then marker and palette (RGB, missing entries zero).
inline bytes pcx(const pcx_fields& s, const bytes& data, bytes palette_rgb = {}) {
    bytes b;
    put_u8(b, 10);
    put_u8(b, s.version);
    put_u8(b, s.encoding);
    put_u8(b, s.bits);
    put_u16(b, s.xmin);
    put_u16(b, s.ymin);
    put_u16(b, s.xmax);
    put_u16(b, s.ymax);
    b.resize(65, 0);
    put_u8(b, s.planes);
    put_u16(b, s.bytes_per_line >= 0 ? s.bytes_per_line : s.xmax - s.xmin + 1);
    b.resize(128, 0);
    b.insert(b.end(), data.begin(), data.end());
    if (s.palette) {
        put_u8(b, s.marker);
        palette_rgb.resize(768, 0);
        b.insert(b.end(), palette_rgb.begin(), palette_rgb.end());
    }
    return b;
}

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

// ---- JPEG ----------------------------------------------------------------

// Encodes top-first samples (components per pixel for the colour space).
inline bytes encode_jpeg(int width, int height, J_COLOR_SPACE space, int components, const bytes& samples,
                         int quality = 95) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (space == JCS_RGB) {  // no chroma subsampling: sharper colour edges
        for (int i = 0; i < 3; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + static_cast<size_t>(c.next_scanline) * width * components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    bytes result(out, out + size);
    std::free(out);
    return result;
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
