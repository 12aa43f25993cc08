// Single blades with chosen parameters, stepped through a one-strand system
// whose random strand is replaced.
#include "particles/particle_system.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The collider is placed where it reaches no point of the blade.
const vec3 k_far_away(10, 10, 10);

struct one_blade {
    // Building the system draws a random strand, and the constructor below overwrites strand 0
    // with fixed values on the same particles 0 to 2.
    particle_system system{1, 2, 5.0f, 5.0f};
    // The arguments are the pool, first particle 0, 2 segments, length 1, root width 0.05, root x
    // and y of 0, and the angle in degrees.
    explicit one_blade(float angle) {
        *system.m_strands[0] = strand(system.m_pool, 0, 2, 1.0f, 0.05f, 0.0f, 0.0f, angle);
    }
    // This reads the pool directly, bypassing at's index check.
    particle& at(int k) { return system.m_pool->m_particles[k]; }
};

// Each axis is compared on its own, so a failure names the axis and the point.
void expect_near(const vec3& expected, const vec3& actual, double tolerance, const std::string& name) {
    EXPECT_NEAR(expected.x, actual.x, tolerance) << name;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << name;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << name;
}

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

TEST(Strand, StartsUprightWithTaperedHalfWidths) {
    particle_pool pool(3, 1.0f);
    const strand s(&pool, 0, 2, 1.0f, 0.05f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(3, s.m_num_points);
    // The length of 1 is split over 2 segments.
    EXPECT_EQ(0.5f, s.m_segment_length);
    // The middle and the tip lean 0.1 along y (the curl), and the tip stands at the full length of
    // 1.
    const vec3 points[] = {vec3(0, 0, 0), vec3(0, 0.1f, 0.5f), vec3(0, 0.1f, 1)};
    // Half-widths taper in equal steps from the width at the root to zero at the tip.
    const vec3 half_widths[] = {vec3(0.05f, 0, 0), vec3(0.025f, 0, 0), vec3(0, 0, 0)};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(points[k], pool.m_particles[k].m_position) << k;
        EXPECT_EQ(points[k], pool.m_particles[k].m_old_position) << k;
        // Only the root is pinned.
        EXPECT_EQ(k != 0, pool.m_particles[k].m_active) << k;
        EXPECT_EQ(half_widths[k], s.m_half_widths[k]) << k;
    }

    // Turned by 90 degrees, the ribbon lies along y.
    const strand turned(&pool, 0, 2, 1.0f, 0.05f, 0.0f, 0.0f, 90.0f);
    // The tolerance covers cos(90 degrees) not being exactly 0 in float.
    expect_near(vec3(0, 0.05f, 0), turned.m_half_widths[0], 1e-7, "root");
    expect_near(vec3(0, 0.025f, 0), turned.m_half_widths[1], 1e-7, "middle");
}

TEST(Strand, OneStepUnderGravityKeepsTheCurl) {
    one_blade blade(0.0f);
    blade.system.update(k_far_away, 0.0f, 0.1f);
    EXPECT_FLOAT_EQ(0.0001f, blade.system.m_time);
    blade.system.update(k_far_away, 0.0f, 0.2f);
    EXPECT_EQ(0.2f, blade.system.m_time);

    const vec3 start[] = {vec3(0, 0, 0), vec3(0, 0.1f, 0.5f), vec3(0, 0.1f, 1)};
    // One step lowers the middle by about 0.00486 and pulls the tip slightly back towards the
    // root's vertical, while the middle keeps its 0.1 offset.
    const vec3 after[] = {vec3(0, 0, 0), vec3(0, 0.1f, 0.49514f), vec3(0, 0.09947f, 0.99767f)};
    for (int k = 0; k < 3; ++k) {
        expect_near(after[k], blade.at(k).m_position, 5e-6, "position " + std::to_string(k));
        // m_old_position holds the positions from before this step, which here are the starting
        // ones.
        EXPECT_EQ(start[k], blade.at(k).m_old_position) << k;
        // Point k's force is (k, 0, 0), following the n % 16 pattern for particles 0 to 2.
        EXPECT_EQ(vec3(float(k), 0, 0), blade.at(k).m_force) << k;
    }
    // The middle point sits 0.1 off the vertical through the root.
    EXPECT_NEAR(0.1f, blade.at(1).m_position.y, 1e-7);

    // The ribbon: root left and right, middle left and right, tip.
    const mesh_vertex* v = blade.system.m_vertices;
    // At angle 0 the root's half-width of 0.05 lies along x. Root and middle each give a left and
    // a right vertex, and the tip gives one vertex on its point.
    EXPECT_EQ(vec3(-0.05f, 0, 0), v[0].position);
    EXPECT_EQ(vec3(0.05f, 0, 0), v[1].position);
    EXPECT_EQ(blade.at(1).m_position - vec3(0.025f, 0, 0), v[2].position);
    EXPECT_EQ(blade.at(1).m_position + vec3(0.025f, 0, 0), v[3].position);
    EXPECT_EQ(blade.at(2).m_position, v[4].position);
}

TEST(Strand, ColliderPushesTheMiddlePointOut) {
    one_blade blade(90.0f);
    // The middle ends exactly 0.25 from the centre, which is 0.05 beyond the 0.2 passed as the
    // radius.
    const vec3 centre(0, 0.3f, 0.5f);
    blade.system.update(centre, 0.2f, 0.1f);
    blade.system.update(centre, 0.2f, 0.2f);
    const vec3 middle = blade.at(1).m_position;
    expect_near(vec3(0, 0.05007f, 0.49393f), middle, 5e-6, "middle");
    EXPECT_NEAR(0.25f, length(middle - centre), 1e-6);
    // The tip lies outside the sphere as well.
    EXPECT_GE(length(blade.at(2).m_position - centre), 0.25f);
}

TEST(Strand, PointsOnTopOfEachOtherOrOnTheLineStayFinite) {
    const struct {
        const char* name;
        vec3 middle, tip, collider;
        float radius;
        vec3 middle_after;
    } cases[] = {
        // Length and bend would divide by zero; the fold guard keeps it; the
        // collider centred on the point pushes it straight up.
        {"middle on the root", vec3(0, 0, 0), vec3(0, 0.1f, 1), k_far_away, 0, vec3(0, 0, 0)},
        {"middle on the root, collider there", vec3(0, 0, 0), vec3(0, 0.1f, 1), vec3(0, 0, 0), 0.1f,
         vec3(0, 0, 0.15f)},
        // Exactly upright: the bend has no side to keep.
        {"upright blade", vec3(0, 0, 0.5f), vec3(0, 0, 1), k_far_away, 0, vec3(0, 0, 0.4999951f)},
    };
    for (const auto& c : cases) {
        one_blade blade(0.0f);
        // place sets both positions, so the moved points start at rest.
        blade.at(1).place(c.middle);
        blade.at(2).place(c.tip);
        // Two updates are made: the first primes and the second steps once.
        blade.system.update(c.collider, c.radius, 0.1f);
        blade.system.update(c.collider, c.radius, 0.2f);
        expect_near(c.middle_after, blade.at(1).m_position, 1e-6, c.name);
        // Fifty more updates at an unchanged time must keep every point and vertex finite.
        for (int step = 0; step < 50; ++step) blade.system.update(c.collider, c.radius, 0.3f);
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(finite(blade.at(k).m_position)) << c.name << ", point " << k;
        for (int i = 0; i < blade.system.m_num_vertices; ++i)
            EXPECT_TRUE(finite(blade.system.m_vertices[i].position)) << c.name << ", vertex " << i;
    }
}

TEST(Strand, SegmentsOutsideOneToTenGiveAnEmptyStrand) {
    // The pool of 30 fits a 10-segment strand of 11 points and leaves particle 11 to check as
    // untouched.
    particle_pool pool(30, 1.0f);
    for (int segments : {0, -1, 11}) {
        test_support::clear_log();
        strand s(&pool, 0, segments, 1.0f, 0.05f, 1.0f, 1.0f, 0.0f);
        EXPECT_EQ(0, s.m_num_points) << segments;
        EXPECT_EQ(1, test_support::count_log_errors()) << segments;
        // An empty strand's constraints must leave the pool alone: particle 0 stays at the origin
        // and active.
        s.apply_constraints(vec3(), 1.0f);
        EXPECT_EQ(vec3(), pool.m_particles[0].m_position) << segments;
        EXPECT_TRUE(pool.m_particles[0].m_active) << segments;
    }
    strand longest(&pool, 0, 10, 1.0f, 0.05f, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(11, longest.m_num_points);
    // The tip of the 10-segment strand rooted at (1, 1) lies at y = 1 + 0.1 and at height 1, the
    // length.
    EXPECT_EQ(vec3(1, 1.1f, 1.0f), pool.m_particles[10].m_position);
    // Particle 11 lies past the strand's 11 points and keeps its fresh state.
    EXPECT_EQ(vec3(), pool.m_particles[11].m_position);
}
