#pragma once
#include "particles/particle.h"

// A fixed array of particles that strands address by index.
class particle_pool {
public:
    // count particles of the given mass. When count is not positive or the
    // array cannot be allocated (an error is logged) the pool is empty.
    particle_pool(int count, float mass);
    ~particle_pool();
    particle_pool(const particle_pool&) = delete;
    particle_pool& operator=(const particle_pool&) = delete;

    // Checked access: an index outside 0..m_count-1 logs
    // "Illegal particle index: %d" and gives particle 0 instead (in an empty
    // pool, a scratch particle that is reset on every such access).
    particle& at(int index);

    int m_count;
    particle* m_particles;

private:
    // What at gives in an empty pool.
    particle m_scratch;
};
