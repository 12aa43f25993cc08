#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Turns a model of float positions and unit normals into an MD3 file of one
// frame (through the file writers): positions are stored as int16 x 2048,
// so every coordinate must lie within +-16 units; names are stored with a
// terminating zero, so a name holds at most 63 bytes (a frame's 15).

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

// The file's bytes, its one frame named frame_name and bounding every
// vertex; empty (and *problem set) when a surface cannot be stored.
std::vector<uint8_t> export_md3(const std::string& model_name, const std::string& frame_name,
                                const std::vector<md3_out_surface>& surfaces, std::string* problem);

// The two normal bytes (latitude, longitude in 255ths of a turn) of a unit vector.
void encode_normal(float nx, float ny, float nz, uint8_t* a, uint8_t* b);
