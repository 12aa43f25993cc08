#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes version-15 MD3 files with one frame, no tags and the sequential
// layout: header, frame at 108, surfaces right after; in each surface the
// shader records at 108, then triangles, texture coordinates and vertices.
// Positions are stored as int16 x 2048, so every coordinate must lie within
// +-16 units.

struct md3_out_vertex {
    float x, y, z;     // position
    float nx, ny, nz;  // unit normal
    float s, t;        // texture coordinate as stored in the file
};

struct md3_out_surface {
    std::string name;
    std::vector<std::string> shaders;
    std::vector<md3_out_vertex> vertices;
    std::vector<int> indices;  // three per triangle
};

// The file's bytes; empty (and *problem set) when a surface cannot be stored.
std::vector<uint8_t> write_md3(const std::string& model_name, const std::vector<md3_out_surface>& surfaces,
                               std::string* problem);

// The two normal bytes (latitude, longitude in 255ths of a turn) of a unit vector.
void encode_normal(float nx, float ny, float nz, uint8_t* a, uint8_t* b);
