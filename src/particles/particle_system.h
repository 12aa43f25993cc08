#pragma once
#include "math/vec3.h"
#include "particles/particle_pool.h"
#include "particles/strand.h"
#include "render/vertex.h"

class renderer;

// A patch of grass blades on the ground plane, each a strand of point masses
// under gravity and a sideways push, drawn as tapered triangle strips.
class particle_system {
public:
    // num_strands blades of `segments` segments at random places, directions,
    // widths and lengths within area_x by area_y around the origin; draws
    // exactly 6 x num_strands numbers from rand(). A non-positive strand
    // count, segments outside 1..10, or arrays that cannot be allocated log
    // an error and give an empty system (no strands, particles or vertices,
    // no rand() draws) that updates and draws nothing.
    particle_system(int num_strands, int segments, float area_x, float area_y);
    ~particle_system();
    particle_system(const particle_system&) = delete;
    particle_system& operator=(const particle_system&) = delete;

    // The first call only records the time (x 0.001); every later call
    // advances the blades by one fixed step of 0.001 and rewrites the vertices.
    void update(const vec3& collider_centre, float collider_radius, float time);
    // One textured strip per strand.
    void draw(renderer* r) const;

    float m_time;                // -1 until the first update
    particle_pool* m_pool;       // owned; null in an empty system
    mesh_vertex* m_vertices;     // owned, m_num_vertices records
    int m_num_vertices;
    int m_strip_length;          // vertices per strand: 2 x segments + 1
    strand** m_strands;          // owned, with the strands it points to
    int m_num_strands;

private:
    void release();
};
