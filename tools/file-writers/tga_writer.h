#pragma once
// TGA files: the 18-byte header as given, then the payload as stored.
#include "byte_output.h"

namespace file_writers {

struct tga_fields {
    int id_length = 0;
    int colour_map_type = 0;
    int type = 2;  // 1 colour-mapped, 2 true colour, 10 run-length true colour
    int map_first = 0;
    int map_length = 0;
    int map_bits = 0;
    int x_origin = 0;
    int y_origin = 0;
    int width = 1;
    int height = 1;
    int depth = 24;
    int descriptor = 0;  // 8 alpha bits: 8; top row first: 0x20; right to left: 0x10
};

// The header of s, then payload (identifier, colour map and pixels as stored).
bytes tga(const tga_fields& s, const bytes& payload);

// Type 2 or 10 true colour of width x height with the given payload.
bytes tga_true_colour(int type, int width, int height, int depth, const bytes& payload, int descriptor = 0);

// Type 1: 256-entry B, G, R colour map (missing entries zero) and indices.
bytes tga_mapped(int width, int height, bytes map_bgr, const bytes& indices, int descriptor = 0);

// The run-length payload (type 10) of pixels of pixel_size bytes each, in
// their stored order: runs of equal pixels (up to 128) become run packets,
// the others raw packets of up to 128 pixels that stop before a run.
bytes tga_runs(const bytes& pixels, int pixel_size);

}  // namespace file_writers
