/*
 * Builds a patch of blades that all share one particle pool and one vertex array: each strand owns
 * the consecutive particles from strand index × (segments + 1) and the vertices from strand index
 * × strip length. The constructor and the destructor both free everything through release. Each
 * update integrates every free particle, lets each strand correct its points, resets the forces
 * and rewrites the ribbon positions, and draw then issues one strip per strand from that array.
 */
#include "particles/particle_system.h"

#include "base/c_random.h"
#include "base/logger.h"
#include "render/renderer.h"

#include <climits>
#include <cstdlib>
#include <new>

particle_system::particle_system(int num_strands, int segments, float area_x, float area_y)
    : m_time(-1.0f),
      m_pool(nullptr),
      m_vertices(nullptr),
      m_num_vertices(0),
      m_strip_length(0),
      m_strands(nullptr),
      m_num_strands(0) {
    // The vertex count num_strands × (2 × segments + 1) is the larger of the two array sizes, so
    // this bound keeps both products within int; with 10 segments that is 21 vertices per strand.
    if (num_strands <= 0 || segments < 1 || segments > strand::k_max_points - 1 ||
        num_strands > INT_MAX / (2 * segments + 1)) {
        g_log.error("particle system of %d strands with %d segments refused", num_strands, segments);
        return;
    }
    const int points = segments + 1;
    const int strip_length = 2 * segments + 1;

    m_pool = new (std::nothrow) particle_pool(num_strands * points, 1.0f);
    m_vertices = new (std::nothrow) mesh_vertex[num_strands * strip_length]();
    m_strands = new (std::nothrow) strand*[num_strands]();
    // The pool constructor does not give null when its array cannot be allocated; it gives an
    // empty pool, so a count that falls short also means failure.
    if (!m_pool || m_pool->m_count != num_strands * points || !m_vertices || !m_strands) {
        g_log.error("couldn't allocate a particle system of %d strands", num_strands);
        release();
        return;
    }

    for (int i = 0; i < num_strands; ++i) {
        const int r1 = forest_rand(), r2 = forest_rand(), r3 = forest_rand(), r4 = forest_rand(),
                  r5 = forest_rand();
        // Each r % 1000 × 0.001 lies in 0..0.999, so angle runs 0..179.82 degrees, x and y from
        // −0.499 × area up to 0.5 × area, width 0.05..0.074975 and length 1..1.999.
        const float angle = (r1 % 1000) * 0.001f * 180.0f;
        const float y = area_y * 0.5f - area_y * (r2 % 1000) * 0.001f;
        const float x = area_x * 0.5f - area_x * (r3 % 1000) * 0.001f;
        const float width = (r4 % 1000) * 0.001f * 0.025f + 0.05f;
        const float length = (r5 % 1000) * 0.001f + 1.0f;
        m_strands[i] = new (std::nothrow) strand(m_pool, i * points, segments, length, width, x, y, angle);
        if (!m_strands[i]) {
            g_log.error("couldn't allocate a particle system of %d strands", num_strands);
            release();
            return;
        }
        // The strand array was zero-filled and m_num_strands counts only strands already built, so
        // a failure partway through lets release delete exactly those.
        m_num_strands = i + 1;
    }

    // The vertex count and strip length are set only after every strand exists; a failed
    // construction leaves both at zero, so update and draw touch no vertices.
    m_num_vertices = num_strands * strip_length;
    m_strip_length = strip_length;
    for (int j = 0; j < m_num_strands; ++j) {
        // One draw per strand is discarded: it keeps the random sequence that
        // everything built after the blades (the forest) depends on.
        forest_rand();
        m_strands[j]->init_vertices(m_vertices + j * m_strip_length);
    }
}

particle_system::~particle_system() { release(); }

// Null pointers and zero counts after a call let a second call, from the destructor after a failed
// construction, free nothing twice.
void particle_system::release() {
    for (int i = 0; i < m_num_strands; ++i) delete m_strands[i];
    delete[] m_strands;
    delete[] m_vertices;
    delete m_pool;
    m_strands = nullptr;
    m_vertices = nullptr;
    m_pool = nullptr;
    m_num_strands = 0;
    m_num_vertices = 0;
    m_strip_length = 0;
}

void particle_system::update(const vec3& collider_centre, float collider_radius, float time) {
    // The first call only replaces the −1 sentinel; it moves nothing.
    if (m_time == -1.0f) {
        m_time = time * 0.001f;
        return;
    }
    const int count = m_pool ? m_pool->m_count : 0;

    // Position Verlet with a fixed step, whatever the time between calls.
    const float dt = 0.001f;
    for (int n = 0; n < count; ++n) {
        particle& p = m_pool->m_particles[n];
        // Pinned particles, the roots, are skipped, so each root stays where its strand placed it.
        if (!p.m_active) continue;
        p.m_force.z -= p.m_mass * 9.81f;
        p.m_acceleration = p.m_force * (1.0f / p.m_mass);
        // Verlet step: the next position is x + (x − x_old) + a × dt²; from rest, gravity alone
        // moves a particle of mass 1 by 9.81 × 10⁻⁶ in one step.
        const vec3 next = p.m_position + (p.m_position - p.m_old_position) + p.m_acceleration * (dt * dt);
        p.m_old_position = p.m_position;
        p.m_position = next;
    }
    m_time = time;

    // The constraints run after integration and before the vertices are written, so the drawn
    // ribbons show the corrected positions.
    for (int i = 0; i < m_num_strands; ++i) m_strands[i]->apply_constraints(collider_centre, collider_radius);

    // A sideways push along +x for the next step, different from particle to
    // particle; gravity is added again by the integration.
    for (int n = 0; n < count; ++n) m_pool->m_particles[n].m_force = vec3(float(n & 15), 0, 0);

    for (int i = 0; i < m_num_strands; ++i) m_strands[i]->write_vertices(m_vertices + i * m_strip_length);
}

void particle_system::draw(renderer* r) const {
    if (!r) return;
    // Strand i's strip starts at vertex i × strip length and is strip length vertices long.
    for (int i = 0; i < m_num_strands; ++i) r->draw_textured_strip(m_vertices, i * m_strip_length, m_strip_length);
}
