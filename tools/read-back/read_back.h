#pragma once
// Pixels and depths read back from the current OpenGL context's back buffer,
// the one the frame is drawn into. Each read leaves the context's read
// buffer and pack alignment as it found them.
#include <cstdint>
#include <vector>

// The pixels of the rectangle of width x height at (x, y), counted from the
// bottom-left corner, bytes_per_pixel bytes each (3: R, G, B; 4: R, G, B,
// A); rows packed tightly, bottom row first as OpenGL gives them.
std::vector<uint8_t> read_back_pixels(int x, int y, int width, int height, int bytes_per_pixel);

// The depth buffer's value at pixel (x, y): 0 at the near plane, 1 at the far.
float read_back_depth(int x, int y);

// Rows of width pixels of bytes_per_pixel bytes in the other order: the
// bottom-first rows of a read as the top-first rows picture files hold.
// Empty when rows does not hold height such rows.
std::vector<uint8_t> flip_rows(const std::vector<uint8_t>& rows, int width, int height, int bytes_per_pixel);
