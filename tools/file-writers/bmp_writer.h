#pragma once
// BMP files: file header, an info header of the given size (fields past the
// first 40 bytes zero), colour table and pixels as stored.
#include "byte_output.h"

namespace file_writers {

struct bmp_fields {
    int width = 1;
    int height = 1;  // negative: rows stored top row first
    int bpp = 24;
    uint32_t header_size = 40;
    uint32_t compression = 0;
    uint32_t colours_used = 0;
    bytes table;                     // colour table as stored: B, G, R, 0 per entry
    uint32_t gap = 0;                // bytes between the table and the pixels
    bytes pixels;                    // rows as stored, each padded to 4 bytes
    bool image_size_stated = true;   // false: the image size field holds 0, as uncompressed files may
};

bytes bmp(const bmp_fields& s);

}  // namespace file_writers
