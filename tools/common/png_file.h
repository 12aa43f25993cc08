#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes 8-bit RGBA rows, top row first, as a PNG file.
bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
