#pragma once
// PNG files, the pictures the tools write for people to look at: 8-bit
// R, G, B or R, G, B, A rows, top row first, compressed by libpng.
#include "byte_output.h"

namespace file_writers {

// The PNG file of width x height pixels of channels bytes each (3: R, G, B;
// 4: R, G, B, A), pixels holding the rows top row first; empty when libpng
// fails or pixels is not that size.
bytes png(int width, int height, int channels, const bytes& pixels);

}  // namespace file_writers
