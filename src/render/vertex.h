#pragma once
#include "math/vec3.h"

#include <cstddef>

// Vertex records handed to the renderer as interleaved arrays.

// Position, normal and texture coordinate: 32 bytes.
struct mesh_vertex {
    vec3 position;
    vec3 normal;
    float s, t;
};
static_assert(sizeof(mesh_vertex) == 32, "mesh_vertex must be 32 tightly packed bytes");
static_assert(offsetof(mesh_vertex, normal) == 12 && offsetof(mesh_vertex, s) == 24,
              "the renderer reads normals at byte 12 and texture coordinates at byte 24");

// Position and RGBA colour: 28 bytes.
struct colored_vertex {
    vec3 position;
    float r, g, b, a;
};
static_assert(sizeof(colored_vertex) == 28, "colored_vertex must be 28 tightly packed bytes");
static_assert(offsetof(colored_vertex, r) == 12, "the colour follows the position");
