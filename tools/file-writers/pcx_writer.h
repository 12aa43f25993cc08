#pragma once
// PCX files: the 128-byte header, the coded data, then the marker and a
// 256-entry palette.
#include "byte_output.h"

namespace file_writers {

struct pcx_fields {
    int version = 5;
    int encoding = 1;
    int bits = 8;
    int planes = 1;
    int xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    int bytes_per_line = -1;  // -1: the width
    int dpi = 0;              // both resolutions
    int palette_info = 0;
    int marker = 12;
    bool palette = true;
};

// Header, run-length data, then marker and palette (RGB, missing entries zero).
bytes pcx(const pcx_fields& s, const bytes& data, bytes palette_rgb = {});

// The run-length data of rows of bytes_per_line indices each, coded row by
// row: runs of equal bytes (up to 63), and single bytes of 192 or more,
// become a count byte and the value; other bytes stand alone.
bytes pcx_runs(const bytes& indices, int bytes_per_line);

}  // namespace file_writers
