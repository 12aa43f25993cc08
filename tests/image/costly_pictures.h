#pragma once
// Pictures that cost more to decode than their pixels need, and the honest
// files they are measured against, made by the tests: JPEGs in libjpeg's
// own scan scripts and with scans repeated, PCX files with long rows or runs
// that store nothing, bitmaps whose rows lie far past their headers.
#include "support/test_support.h"

#include <string>
#include <vector>

#include <jpeglib.h>

namespace costly {

using test_support::bytes;

struct jpeg_options {
    int width = 64;
    int height = 48;
    int components = 3;        // 1: grey, 3: colour
    bool arithmetic = false;   // arithmetic coding instead of Huffman's
    bool progressive = false;  // libjpeg's own progressive script
    bool subsampled = false;   // colour: chroma at half the size each way (libjpeg's default)
    bool flat = false;         // one grey all over instead of a texture
    std::vector<jpeg_scan_info> scans;  // when given, this script instead
};

// A textured picture coded as asked.
bytes jpeg(const jpeg_options& options);

// The file with copies of one scan added before its end-of-image marker:
// count start-of-scan headers of the grey component, coefficients from ss to
// se, successive approximation ah and al, each without coded data (an
// arithmetic decoder reads that as decisions that always go the same way).
bytes jpeg_with_scans(bytes file, int count, int ss, int se, int ah, int al);

// A flat grey arithmetic-coded progressive picture, a few KB, whose last
// scan, a refinement of coefficients 1 to 63, comes back count more times:
// each copy refines what is refined already.
bytes jpeg_repeated_refinements(int width, int height, int count);

// A flat grey arithmetic-coded progressive picture whose AC scan
// (coefficients 1 to 63, first and only pass) comes count more times: a
// progression libjpeg takes without a warning, each copy going over every
// block again.
bytes jpeg_repeated_first_scans(int width, int height, int count);

// A PCX whose run-length data is given as is, with palette entry i = (i,
// 255 - i, i ^ 0x55).
bytes pcx(int width, int height, int bytes_per_line, const bytes& runs);

// A 1 x 1 8-bit bitmap (index 5 of a grey ramp) whose row starts gap bytes
// after its colour table; written as a sparse file: the gap holds nothing
// on disk.
bool save_bitmap_with_gap(const std::string& path, unsigned gap);

// A PCX claiming width x height pixels and bytes_per_line indices a row,
// with nothing on disk between its header and its palette: a sparse file
// just long enough for its rows in runs of 63 indices.
bool save_pcx_with_long_rows(const std::string& path, int width, int height, int bytes_per_line);

}  // namespace costly
