/*
 * Checks the particle pool and single particles. Fresh particles sit at rest at the origin, active
 * and carrying the mass given. An index outside the pool writes one error line to the test log and
 * yields particle 0. A pool asked for zero or fewer particles holds none and hands out a scratch
 * particle that is reset on every access. Each check clears the shared log first, so its error
 * count covers that check alone.
 */
#include "particles/particle_pool.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

TEST(ParticlePool, NewParticlesRestAtTheOriginWithTheGivenMass) {
    particle_pool pool(4, 2.5f);
    ASSERT_EQ(4, pool.m_count);
    for (int i = 0; i < pool.m_count; ++i) {
        const particle& p = pool.at(i);
        // at returns a reference into m_particles itself, so writes through it change the pool's
        // particle.
        EXPECT_EQ(&pool.m_particles[i], &p);
        EXPECT_EQ(vec3(), p.m_position);
        EXPECT_EQ(vec3(), p.m_old_position);
        EXPECT_EQ(vec3(), p.m_acceleration);
        EXPECT_EQ(vec3(), p.m_force);
        EXPECT_EQ(2.5f, p.m_mass);
        EXPECT_TRUE(p.m_active);
    }
}

TEST(ParticlePool, IllegalIndexIsLoggedAndGivesParticleZero) {
    particle_pool pool(3, 1.0f);
    test_support::clear_log();
    EXPECT_EQ(&pool.m_particles[2], &pool.at(2));
    EXPECT_EQ(0, test_support::count_log_errors());

    // With three particles, 3 is one past the end, and -1 and 1000 lie on either side of the
    // range.
    for (int index : {3, -1, 1000}) {
        test_support::clear_log();
        EXPECT_EQ(&pool.m_particles[0], &pool.at(index)) << index;
        const auto lines = test_support::log_lines();
        ASSERT_EQ(1u, lines.size()) << index;
        EXPECT_EQ("<!> Illegal particle index: " + std::to_string(index), lines[0]);
    }
}

TEST(ParticlePool, EmptyPoolHandsOutAFreshScratchParticle) {
    for (int count : {0, -3}) {
        particle_pool pool(count, 1.0f);
        // A negative count is stored as zero, the same as an empty request.
        EXPECT_EQ(0, pool.m_count);
        test_support::clear_log();
        particle& p = pool.at(0);
        // Each access to an empty pool logs exactly one error, just as an out-of-range index does.
        EXPECT_EQ(1, test_support::count_log_errors());
        p.place(vec3(1, 2, 3));
        p.pin();
        // Whatever was written through the last access is gone at the next one.
        particle& again = pool.at(0);
        EXPECT_EQ(vec3(), again.m_position);
        EXPECT_TRUE(again.m_active);
    }
}

TEST(Particle, SmallOperations) {
    particle p;
    p.m_force = vec3(1, 2, 3);
    // The old position is set away from the new one, so the check below shows that place
    // overwrites m_old_position too and leaves the particle at rest.
    p.m_old_position = vec3(5, 5, 5);
    p.place(vec3(1, 2, 3));
    EXPECT_EQ(vec3(1, 2, 3), p.m_position);
    EXPECT_EQ(vec3(1, 2, 3), p.m_old_position);
    p.pin();
    EXPECT_FALSE(p.m_active);
    p.release();
    EXPECT_TRUE(p.m_active);
    p.clear_force();
    EXPECT_EQ(vec3(), p.m_force);
}
