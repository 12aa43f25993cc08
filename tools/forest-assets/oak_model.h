#pragma once
#include "md3_export.h"

#include <string>
#include <vector>

// Vertex and triangle budget of the whole tree: every tree near the camera
// is drawn with all of them and keeps a world-space copy of its vertices.
constexpr int k_oak_max_vertices = 1200;
constexpr int k_oak_max_triangles = 2000;

// The broad-leaved tree, standing on z = 0 with its trunk along +z: one
// surface of bark tubes (trunk and forking limbs) with skin bark_skin, and
// one of leaf-spray cards with skin leaf_skin. About 10 units tall, the
// crown about 8 across.
std::vector<md3_out_surface> build_oak(const std::string& bark_skin, const std::string& leaf_skin);
