#pragma once
// Scales a picture of RGB or RGBA bytes to other sides, each texel the
// average of the area of the picture it covers (a box filter, as GLU scales
// a picture for its mipmaps), a strip of rows at a time. Between strips it
// asks whether the program wants to stop (stop_requested), so that scaling
// a large picture for its upload never keeps a quit waiting.

// Scales the width x height picture at pixels (bytes_per_pixel 3 or 4, rows
// padded to row_alignment bytes, 1 or 4) to out_width x out_height tight
// rows at out. False, with out partly written, when asked to stop.
bool scale_picture(const unsigned char* pixels, int width, int height, int bytes_per_pixel, int row_alignment,
                   unsigned char* out, int out_width, int out_height);
