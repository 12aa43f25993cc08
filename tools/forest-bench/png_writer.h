#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Reads the back buffer of the current OpenGL context (width x height) as
// 8-bit RGB, three bytes a pixel, bottom row first as OpenGL gives it.
std::vector<uint8_t> read_back_buffer(int width, int height);

// Writes such a picture (RGB, bottom row first) as a PNG file. False on failure.
bool write_frame_png(const std::string& path, int width, int height, const uint8_t* rgb);

// The two together: the back buffer as a PNG file.
bool save_back_buffer_png(const std::string& path, int width, int height);
