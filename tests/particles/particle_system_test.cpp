/*
 * Checks particle_system, which lays strands over one shared particle pool and one vertex array.
 * It covers the sizes derived from the strand and segment counts, the random draws made while
 * building, the first vertex layout, the first update that only primes, roots that stay pinned,
 * one drawn strip per strand, and sizes that are rejected. Tests seed forest_srand and then replay
 * the generator, so expected strand values and draw counts can be worked out exactly.
 */
#include "particles/particle_system.h"

#include "base/c_random.h"
#include "recording_renderer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The value rand() gives after `draws` numbers from srand(seed).
int rand_after(unsigned seed, int draws) {
    // This reseeds the generator, so a caller that needs the generator's state afterwards must
    // draw before calling it.
    forest_srand(seed);
    for (int i = 0; i < draws; ++i) forest_rand();
    return forest_rand();
}

std::vector<particle> snapshot(const particle_system& s) {
    // The particles are copied by value, so later updates can be compared with the state as built.
    return std::vector<particle>(s.m_pool->m_particles, s.m_pool->m_particles + s.m_pool->m_count);
}

}  // namespace

TEST(ParticleSystem, SizesAndRandomDrawsFollowTheStrandCount) {
    // For s strands of g segments: particles = s*(g+1), strip = 2g+1 and vertices = s*strip. For
    // example, 1 strand of 10 segments gives 11, 21 and 21.
    const struct {
        int strands, segments, particles, vertices, strip;
    } cases[] = {
        {500, 2, 1500, 2500, 5},
        {100, 2, 300, 500, 5},
        {1, 10, 11, 21, 21},
        {3, 1, 6, 9, 3},
    };
    for (const auto& c : cases) {
        forest_srand(7);
        particle_system s(c.strands, c.segments, 5.0f, 5.0f);
        const int next = forest_rand();
        // Building takes six draws per strand. For 500 strands the next draw is the 3001st after
        // seed 7. The next test shows the first five per strand are the strands' own values, in
        // one run.
        EXPECT_EQ(rand_after(7, 6 * c.strands), next) << c.strands;
        EXPECT_EQ(c.strands, s.m_num_strands);
        EXPECT_EQ(c.particles, s.m_pool->m_count);
        EXPECT_EQ(c.vertices, s.m_num_vertices);
        EXPECT_EQ(c.strip, s.m_strip_length);
        EXPECT_EQ(-1.0f, s.m_time);
        for (int i = 0; i < c.strands; ++i) {
            // Each strand owns a consecutive run of segments+1 particles. With 2 segments, strand
            // 4 starts at particle 12.
            EXPECT_EQ(i * (c.segments + 1), s.m_strands[i]->m_first);
            EXPECT_EQ(c.segments + 1, s.m_strands[i]->m_num_points);
        }
    }
}

TEST(ParticleSystem, StrandsTakeTheirValuesFromFiveDrawsEach) {
    forest_srand(11);
    particle_system s(3, 2, 4.0f, 6.0f);
    forest_srand(11);
    for (int i = 0; i < 3; ++i) {
        // Each declarator's initializer is sequenced before the next, so r1 to r5 are taken in
        // this order.
        const int r1 = forest_rand() % 1000, r2 = forest_rand() % 1000, r3 = forest_rand() % 1000,
                  r4 = forest_rand() % 1000, r5 = forest_rand() % 1000;
        const strand& st = *s.m_strands[i];
        const particle& root = s.m_pool->m_particles[3 * i];
        const particle& tip = s.m_pool->m_particles[3 * i + 2];
        // x comes from r3 and y from r2, each spanning the patch centred on 0. r3 = 0 gives x = 2,
        // and r3 = 999 gives x = -1.996.
        const float x = 2.0f - 4.0f * r3 * 0.001f, y = 3.0f - 6.0f * r2 * 0.001f;
        // Length runs from 1 to just under 2. Width runs from 0.05 to 0.074975 when r4 = 999.
        const float length = r5 * 0.001f + 1.0f, width = r4 * 0.001f * 0.025f + 0.05f;
        // r1 maps to 0 to 180 degrees, which is then turned into radians.
        const float angle = r1 * 0.001f * 180.0f * 0.017453292f;
        EXPECT_EQ(vec3(x, y, 0), root.m_position) << i;
        EXPECT_FALSE(root.m_active) << i;
        EXPECT_NEAR(x, tip.m_position.x, 1e-6) << i;
        // The tip sits 0.1 further along y than the root, at a height equal to the strand's
        // length.
        EXPECT_NEAR(y + 0.1f, tip.m_position.y, 1e-6) << i;
        EXPECT_NEAR(length, tip.m_position.z, 1e-6) << i;
        EXPECT_NEAR(length / 2, st.m_segment_length, 1e-6) << i;
        // The root's half-width is the width turned by the angle in the xy plane.
        EXPECT_NEAR(width * std::cos(angle), st.m_half_widths[0].x, 1e-6) << i;
        EXPECT_NEAR(width * std::sin(angle), st.m_half_widths[0].y, 1e-6) << i;
        EXPECT_GE(x, -2.0f);
        EXPECT_LE(x, 2.0f);
        EXPECT_GE(y, -3.0f);
        EXPECT_LE(y, 3.0f);
    }
}

TEST(ParticleSystem, VerticesStartWithNormalsAndTextureCoordinatesOnly) {
    particle_system s(2, 2, 5.0f, 5.0f);
    const struct {
        vec3 normal;
        float s, t;
    } expected[] = {
        {vec3(1, 1, 0), 0, 0}, {vec3(0, 1, 1), 0, 1}, {vec3(1, 1, 0), 0.5f, 0},
        {vec3(0, 1, 1), 0.5f, 1}, {vec3(0, 1, 0), 1, 0.5f},
    };
    for (int i = 0; i < s.m_num_vertices; ++i) {
        const mesh_vertex& v = s.m_vertices[i];
        // Positions stay zero until an update fills them.
        EXPECT_EQ(vec3(), v.position) << i;
        EXPECT_EQ(expected[i % 5].normal, v.normal) << i;
        EXPECT_EQ(expected[i % 5].s, v.s) << i;
        EXPECT_EQ(expected[i % 5].t, v.t) << i;
    }
}

TEST(ParticleSystem, FirstUpdateOnlyPrimes) {
    particle_system s(100, 2, 5.0f, 5.0f);
    const std::vector<particle> before = snapshot(s);
    const std::vector<mesh_vertex> vertices(s.m_vertices, s.m_vertices + s.m_num_vertices);
    // The first update leaves particles and vertices byte for byte as built. It only sets m_time,
    // which becomes 0.0001 and not the 0.1 passed.
    s.update(vec3(10, 10, 10), 0.0f, 0.1f);
    EXPECT_FLOAT_EQ(0.0001f, s.m_time);
    EXPECT_EQ(0, std::memcmp(before.data(), s.m_pool->m_particles, before.size() * sizeof(particle)));
    EXPECT_EQ(0, std::memcmp(vertices.data(), s.m_vertices, vertices.size() * sizeof(mesh_vertex)));

    s.update(vec3(10, 10, 10), 0.0f, 0.2f);
    EXPECT_EQ(0.2f, s.m_time);
    for (int n = 0; n < s.m_pool->m_count; ++n) {
        const particle& p = s.m_pool->m_particles[n];
        if (p.m_active) {
            // Every active particle moves on the second update; pinned roots are not checked here.
            EXPECT_NE(before[n].m_position, p.m_position) << n;
        }
        // Particle n's force is (n % 16, 0, 0). For example, particle 17 gets (1, 0, 0), since the
        // count restarts every 16 particles across strands.
        EXPECT_EQ(vec3(float(n % 16), 0, 0), p.m_force) << n;
    }
}

TEST(ParticleSystem, RootsNeverMove) {
    particle_system s(50, 3, 2.0f, 2.0f);
    const std::vector<particle> before = snapshot(s);
    // A big collider over the middle of the patch and the sideways forces of many steps.
    for (int step = 0; step < 300; ++step) s.update(vec3(0, 0, 0.5f), 0.7f, step * 0.01f);
    for (int i = 0; i < s.m_num_strands; ++i) {
        // With 3 segments each strand has 4 particles, and its root is particle 4*i.
        const particle& root = s.m_pool->m_particles[4 * i];
        EXPECT_FALSE(root.m_active) << i;
        EXPECT_EQ(before[4 * i].m_position, root.m_position) << i;
        EXPECT_EQ(before[4 * i].m_old_position, root.m_old_position) << i;
        EXPECT_EQ(0.0f, root.m_position.z) << i;
        for (int k = 1; k < 4; ++k) {
            const vec3 p = s.m_pool->m_particles[4 * i + k].m_position;
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i << ", " << k;
        }
    }
}

TEST(ParticleSystem, DrawsOneStripPerStrand) {
    particle_system s(500, 2, 5.0f, 5.0f);
    recording_renderer r;
    s.draw(&r);
    ASSERT_EQ(500u, r.strips.size());
    for (int i = 0; i < 500; ++i) {
        // Every strip points at the same vertex array, and its offset picks the strand: strand i
        // starts at vertex 5*i.
        EXPECT_EQ(s.m_vertices, r.strips[i].vertices) << i;
        EXPECT_EQ(5 * i, r.strips[i].first) << i;
        EXPECT_EQ(5, r.strips[i].count) << i;
    }
    // recording_renderer adds each strip's count to m_triangles, so 500 strips of 5 give 2500.
    EXPECT_EQ(2500, r.get_triangle_count());
    // Drawing with no renderer must return without touching anything.
    s.draw(nullptr);
}

TEST(ParticleSystem, BadSizesGiveAnEmptySystem) {
    const struct {
        int strands, segments;
    } cases[] = {{0, 2}, {-5, 2}, {10, 0}, {10, -1}, {10, 11}, {200000000, 10}};
    for (const auto& c : cases) {
        test_support::clear_log();
        forest_srand(3);
        particle_system s(c.strands, c.segments, 5.0f, 5.0f);
        // The draw first: rand_after reseeds the generator.
        const int next = forest_rand();
        // A rejected size draws no random numbers, so the next draw is the first after seed 3.
        EXPECT_EQ(rand_after(3, 0), next) << c.strands << ", " << c.segments;
        EXPECT_EQ(1, test_support::count_log_errors()) << c.strands << ", " << c.segments;
        EXPECT_EQ(0, s.m_num_strands);
        EXPECT_EQ(0, s.m_num_vertices);
        EXPECT_EQ(0, s.m_strip_length);
        // An empty system still keeps time. The second call shows m_time past the priming update.
        s.update(vec3(), 1.0f, 0.1f);
        s.update(vec3(), 1.0f, 0.2f);
        EXPECT_EQ(0.2f, s.m_time);
        recording_renderer r;
        s.draw(&r);
        EXPECT_TRUE(r.strips.empty());
    }
}
