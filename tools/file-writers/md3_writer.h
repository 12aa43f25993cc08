#pragma once
// MD3 models as stored: surfaces of int16 positions (1/2048 of a unit),
// normal bytes, texture coordinates and triangles, laid out in the
// sequential order (frames at 108, tags, surfaces; in a surface the shader
// records at 108, then triangles, texture coordinates and vertices) or with
// the shader records last, as some exporters do.
#include "byte_output.h"

#include <array>
#include <string>

namespace file_writers {

struct md3_vertex {
    int x, y, z;       // file units (1/2048)
    int a = 0, b = 0;  // the normal's latitude and longitude in 255ths of a turn
};

struct md3_surface {
    std::string name = "surface";
    std::vector<std::string> shaders;
    int frames = 1;
    std::vector<md3_vertex> vertices;          // frames x vertex count, frame 0 first
    std::vector<std::array<float, 2>> st;      // one per vertex of a frame
    std::vector<int32_t> indices;              // three per triangle
    bool shaders_last = false;                 // shader records after the vertices
};

// The record written for each frame: bounds, local origin, radius, name.
struct md3_frame {
    std::array<float, 3> mins{}, maxs{}, origin{};
    float radius = 0;
    std::string name = "frame";
};

// The record written for each tag of each frame: name, origin and axes.
struct md3_tag {
    std::string name = "tag";
    std::array<float, 12> origin_axes{};
};

struct md3_model {
    std::string name = "model";
    int version = 15;
    int frames = 1;
    int tags = 0;  // per frame
    md3_frame frame;
    md3_tag tag;
    std::vector<md3_surface> surfaces;
};

// Offset of the first surface of a model with one frame and no tags.
constexpr int k_md3_first_surface = 108 + 56;

bytes md3(const md3_model& m);

}  // namespace file_writers
