#pragma once
#include "math/vec3.h"
#include "render/vertex.h"

#include <cstdint>

class texture;

// Three vertex indices of one triangle.
struct md3_triangle {
    uint16_t index[3];
};

// One surface of a model: its vertices (all frames, frame 0 drawn), triangles
// and skin, plus a world-space copy of frame 0 made by place_vertices.
// A loaded mesh owns its arrays; a copy made by the tree pool shares the
// prototype's source vertices, indices, triangles and skin and owns only its
// placed vertices (m_shared says which).
class md3_mesh {
public:
    md3_mesh();
    virtual ~md3_mesh();
    md3_mesh(const md3_mesh&) = delete;
    md3_mesh& operator=(const md3_mesh&) = delete;

    // Fills the placed vertices (source + translation) when not placed yet.
    // The angle is accepted and not used: frame 0 is always shown. If the
    // array cannot be allocated the mesh stays unplaced, without placed
    // vertices (and is not drawn); the next call tries again. The model
    // reports the failure (model_instance::update).
    virtual void place_vertices(float angle);

    // Recentres the source positions of frame 0 on their bounding-box centre,
    // computes bounds and radius, and returns the centre.
    vec3 center_mesh();

    int m_vertex_count;
    int m_index_count;
    int m_triangle_count;
    char m_name[64];
    mesh_vertex* m_vertices;
    mesh_vertex* m_placed_vertices;
    uint16_t* m_indices;
    md3_triangle* m_triangle_list;
    texture* m_skin;
    vec3 m_translation;
    vec3 m_min, m_max;
    float m_radius;
    bool m_placed;
    // True for a pool copy: the source arrays belong to the prototype.
    bool m_shared;
};
