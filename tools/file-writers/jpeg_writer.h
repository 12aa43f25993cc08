#pragma once
// JPEG files through libjpeg's compressor, coded as the options ask.
#include "byte_output.h"

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <functional>

#include <jpeglib.h>

namespace file_writers {

struct jpeg_options {
    int quality = 75;               // libjpeg's default
    bool progressive = false;       // the library's progressive scan script
    bool arithmetic = false;        // arithmetic coding in place of Huffman
    bool subsample_chroma = true;   // false: every component at full resolution
    std::vector<jpeg_scan_info> scans;  // when given, the scan script in place of the library's
};

// Fills row y (0 at the top) of a picture: width x components samples.
using jpeg_row_source = std::function<void(int y, JSAMPLE* row)>;

// A picture of width x height whose rows come from fill_row, in the colour
// space `space` of `components` samples per pixel. The rows are asked for one
// at a time, so a large picture never has to be held whole.
bytes jpeg_from_rows(int width, int height, J_COLOR_SPACE space, int components, const jpeg_row_source& fill_row,
                     const jpeg_options& options = {});

// The quantised DCT coefficient k (0 the DC value, then row by row of the
// 8 x 8 block) of the block at column bx and row by of component c.
using jpeg_coefficient_source = std::function<int(int c, int bx, int by, int k)>;

// A colour picture of width x height, three components at full resolution,
// made of the given coefficients (with quantisation tables of ones) and
// coded as the options ask (their quality and subsampling aside): files no
// encoder makes from pixels, for what decoding costs at its worst. A
// Huffman-coded file holds values up to 1023 (2047 for the DC), an
// arithmetic-coded one up to 16383.
bytes jpeg_from_coefficients(int width, int height, const jpeg_coefficient_source& coefficient,
                             const jpeg_options& options = {});

// The same from samples held in memory, rows top first.
bytes jpeg(int width, int height, J_COLOR_SPACE space, int components, const bytes& samples,
           const jpeg_options& options = {});

}  // namespace file_writers
