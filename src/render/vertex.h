#pragma once
#include "math/vec3.h"

// Vertex records handed to the renderer as interleaved arrays.

// Position, normal and texture coordinate: 32 bytes.
struct mesh_vertex {
    vec3 position;
    vec3 normal;
    float s, t;
};
static_assert(sizeof(mesh_vertex) == 32, "mesh_vertex must be 32 tightly packed bytes");

// Position and RGBA colour: 28 bytes.
struct colored_vertex {
    vec3 position;
    float r, g, b, a;
};
static_assert(sizeof(colored_vertex) == 28, "colored_vertex must be 28 tightly packed bytes");
