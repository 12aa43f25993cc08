#pragma once
// A small MD3 writer for the tests: surfaces of int16 positions (x 2048),
// normal bytes, texture coordinates and triangles, laid out in the
// sequential order (frames at 108, tags, surfaces; in a surface the shader
// records at 108) or with the shader records last, as some exporters do.
#include "test_support.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class model_instance;

namespace md3_fixture {

struct vertex {
    int x, y, z;  // int16 file units (1/2048)
    int a = 0, b = 0;
};

struct surface {
    std::string name = "surface";
    std::vector<std::string> shaders;
    int frames = 1;
    std::vector<vertex> vertices;              // frames x vertex count, frame 0 first
    std::vector<std::array<float, 2>> st;      // one per vertex of a frame
    std::vector<int32_t> indices;              // three per triangle
    bool shaders_last = false;                 // shader records after the vertices
};

struct model {
    int version = 15;
    int frames = 1;
    int tags = 0;
    std::vector<surface> surfaces;
};

// Offset of the first surface in encode() of a model with
// one frame and no tags.
constexpr int k_first_surface = 108 + 56;

test_support::bytes encode(const model& m);
// Writes the model to path; false when the file cannot be written.
bool write(const std::string& path, const model& m);

// A surface of the 8 corners of the box lo..hi (in units), 12 triangles.
surface box(const std::string& name, std::array<float, 3> lo, std::array<float, 3> hi);

// Overwrites the int32 at offset.
void set_i32(test_support::bytes& b, size_t offset, int32_t v);
int32_t get_i32(const test_support::bytes& b, size_t offset);

// Deletes the skins of m's meshes: meshes do not own them.
void delete_skins(model_instance& m);

}  // namespace md3_fixture
