/*
 * Owns the array of particles behind a pool: the constructor allocates it and gives every particle
 * the same mass, and at hands out index-checked references.
 */
#include "particles/particle_pool.h"

#include "base/logger.h"

#include <new>

particle_pool::particle_pool(int count, float mass) : m_count(0), m_particles(nullptr) {
    if (count <= 0) return;
    m_particles = new (std::nothrow) particle[count];
    if (!m_particles) {
        g_log.error("couldn't allocate %d particles", count);
        return;
    }
    // m_count is set only once the array exists, so every failed or refused construction leaves a
    // pool that reads as empty.
    m_count = count;
    for (int i = 0; i < m_count; ++i) m_particles[i].m_mass = mass;
}

particle_pool::~particle_pool() { delete[] m_particles; }

particle& particle_pool::at(int index) {
    if (index >= 0 && index < m_count) return m_particles[index];
    g_log.error("Illegal particle index: %d", index);
    if (m_count > 0) return m_particles[0];
    m_scratch = particle();
    return m_scratch;
}
