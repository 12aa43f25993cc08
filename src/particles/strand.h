#pragma once
#include "math/vec3.h"
#include "particles/particle_pool.h"
#include "render/vertex.h"

// One grass blade: a chain of consecutive pool particles with a pinned root,
// drawn as a ribbon that tapers from the root to the tip.
class strand {
public:
    static constexpr int k_max_points = 11;

    // Stands a blade of the given length on the ground at (x, y): its root is
    // pinned there and the upper points are shifted 0.1 in y. The ribbon is
    // width wide on each side at the root, 0 at the tip, turned by angle
    // degrees about z. Segments outside 1..10 (or no pool) log an error and
    // give a strand without points, which leaves the pool alone.
    strand(particle_pool* pool, int first, int segments, float length, float width, float x, float y, float angle);

    // One relaxation pass after an integration step: ground, segment length,
    // bend, the spherical collider (radius + 0.05) and the fold guard, from the
    // root up, each point corrected against the already corrected one below.
    void apply_constraints(const vec3& collider_centre, float collider_radius);
    // Normals and texture coordinates of the strand's 2 x points - 1 vertices from v.
    void init_vertices(mesh_vertex* v) const;
    // Ribbon positions: left and right of each point but the tip, then the tip.
    void write_vertices(mesh_vertex* v);

    particle_pool* m_pool;  // not owned
    int m_first;            // index of the root particle
    int m_num_points;       // segments + 1
    vec3 m_half_widths[k_max_points];
    float m_segment_length;
};
