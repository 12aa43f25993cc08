#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A picture being painted: rows from the top down, RGBA bytes, 0..255.
struct picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    picture(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
    uint8_t* at(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Uncompressed true-colour TGA (type 2), bottom row first, B G R (A):
// 24 bits without alpha, 32 bits with.
bool write_tga(const std::string& path, const picture& p, bool alpha);
// Baseline JPEG of the RGB channels through libjpeg.
bool write_jpeg(const std::string& path, const picture& p, int quality);
