/*
 * Checks the geometry of the sky dome mesh: the ring layout and the vertex and index counts of the
 * radius-60, 5-degree dome, other step choices, the empty dome that out-of-range steps produce
 * together with its single logged error, the default fields, and where set_sun places the sun.
 * expect_sound_mesh holds the shared invariants. Every index is in range and every vertex is used.
 * Each vertex lies on the sphere at or above the horizon with the starting colour. Rings run
 * downward from the zenith, each starting at azimuth 0, and one final closing vertex repeats the
 * first vertex of the lowest ring and is also the last index.
 */
#include "sky/sky_dome.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

// Vertices per ring elevation, without the closing vertex (the last one).
std::map<float, int> ring_sizes(const sky_dome& dome) {
    std::map<float, int> sizes;
    // Stopping at i + 1 < count leaves out the closing vertex, so the horizon ring of the world
    // dome counts 73, not 74.
    for (int i = 0; i + 1 < dome.m_num_vertices; ++i) ++sizes[dome.m_vertices[i].elevation];
    return sizes;
}

// Checks what every usable dome must satisfy; the message names the case.
void expect_sound_mesh(const sky_dome& dome, const char* name) {
    ASSERT_GT(dome.m_num_vertices, 0) << name;
    // The mesh must have at least one vertex and at most 65536.
    ASSERT_LE(dome.m_num_vertices, 65536) << name;
    std::vector<int> uses(dome.m_num_vertices, 0);
    for (int i = 0; i < dome.m_num_indices; ++i) {
        // The range check comes before ++uses, because an index out of range would otherwise write
        // past the end of uses; ASSERT stops the helper first.
        ASSERT_LT(int(dome.m_indices[i]), dome.m_num_vertices) << name << ", index " << i;
        ++uses[dome.m_indices[i]];
    }
    for (int v = 0; v < dome.m_num_vertices; ++v) {
        EXPECT_GT(uses[v], 0) << name << ": vertex " << v << " is never drawn";
        const sky_vertex& sv = dome.m_vertices[v];
        // The tolerance is relative to the radius: 6e-5 for radius 60, 1e-6 for radius 1.
        EXPECT_NEAR(dome.m_radius, length(sv.position), dome.m_radius * 1e-6) << name << ", vertex " << v;
        EXPECT_GE(sv.position.z, 0.0f) << name << ", vertex " << v;
        EXPECT_EQ(dome.m_radius, sv.radius) << name << ", vertex " << v;
        // Only freshly built domes reach this helper, so every vertex must still hold the starting
        // colour (0, 0, 0, 1).
        EXPECT_EQ(color(0, 0, 0, 1), sv.colour) << name << ", vertex " << v;
        EXPECT_GE(sv.azimuth, 0.0f) << name << ", vertex " << v;
        // Azimuth stays below 360, so a ring never repeats its start at 360; closing the last ring
        // is left to the separate closing vertex.
        EXPECT_LT(sv.azimuth, 360.0f) << name << ", vertex " << v;
    }
    // Rings run from the zenith down, each starting at azimuth 0.
    EXPECT_EQ(90.0f, dome.m_vertices[0].elevation) << name;
    // The closing vertex is skipped here. Inside a ring, azimuth must strictly rise; at each drop
    // in elevation, the new ring must restart at 0.
    for (int v = 1; v + 1 < dome.m_num_vertices; ++v) {
        const sky_vertex& a = dome.m_vertices[v - 1];
        const sky_vertex& b = dome.m_vertices[v];
        EXPECT_GE(a.elevation, b.elevation) << name << ", vertex " << v;
        if (a.elevation != b.elevation) EXPECT_EQ(0.0f, b.azimuth) << name << ", vertex " << v;
        else EXPECT_GT(b.azimuth, a.azimuth) << name << ", vertex " << v;
    }
    // The closing vertex repeats the first vertex of the lowest ring.
    const sky_vertex& last = dome.m_vertices[dome.m_num_vertices - 1];
    // The index list must end on the closing vertex.
    EXPECT_EQ(dome.m_num_vertices - 1, int(dome.m_indices[dome.m_num_indices - 1])) << name;
    EXPECT_EQ(0.0f, last.azimuth) << name;
    // Walks back from the vertex before the closing one while the elevation holds. In the world
    // dome this stops at 797, the first of the 73 horizon vertices 797 to 869.
    int first_of_lowest = dome.m_num_vertices - 2;
    while (first_of_lowest > 0 && dome.m_vertices[first_of_lowest - 1].elevation == last.elevation) --first_of_lowest;
    EXPECT_EQ(last.elevation, dome.m_vertices[first_of_lowest].elevation) << name;
    // Position equality is exact, so the closing vertex must reproduce the ring start bit for bit
    // and leave no visible seam.
    EXPECT_EQ(dome.m_vertices[first_of_lowest].position, last.position) << name;
}

}  // namespace

// 871 vertices: the ring sizes below add up to 870, plus the closing vertex.
TEST(SkyDome, WorldDomeHasTheTunedRingSizes) {
    sky_dome dome(60.0f, 5, 5);
    EXPECT_EQ(871, dome.m_num_vertices);
    EXPECT_EQ(1739, dome.m_num_indices);

    // The 60 degree ring has 36 vertices: 72 cos 60 computed from float radians is 35.999998.
    const std::map<float, int> expected = {
        {90, 1},  {85, 7},  {80, 13}, {75, 19}, {70, 25}, {65, 31}, {60, 36}, {55, 42}, {50, 47}, {45, 51},
        {40, 56}, {35, 59}, {30, 63}, {25, 66}, {20, 68}, {15, 70}, {10, 71}, {5, 72},  {0, 73}};
    // Comparing the whole map also fails on an extra or missing ring elevation, not just on a
    // wrong size.
    EXPECT_EQ(expected, ring_sizes(dome));

    EXPECT_EQ(0, dome.m_indices[0]);
    // The zenith is computed through trigonometry, so it is only near (0, 0, 60), while the
    // closing vertex below must be exactly (60, 0, 0).
    EXPECT_NEAR(0.0f, dome.m_vertices[0].position.x, 1e-4);
    EXPECT_NEAR(0.0f, dome.m_vertices[0].position.y, 1e-4);
    EXPECT_NEAR(60.0f, dome.m_vertices[0].position.z, 1e-4);

    const sky_vertex& last = dome.m_vertices[870];
    EXPECT_EQ(vec3(60, 0, 0), last.position);
    EXPECT_EQ(0.0f, last.elevation);
    EXPECT_EQ(0.0f, last.azimuth);

    // The first band fans from the zenith to the 85 degree ring, the second
    // zig-zags between the 85 and 80 degree rings without restarting.
    const std::vector<int> start(dome.m_indices, dome.m_indices + 18);
    // The 85-degree ring is vertices 1 to 7 and the 80-degree ring starts at 8, so after seven
    // pairs with the zenith, vertex 1 pairs with 8 and then 9.
    EXPECT_EQ((std::vector<int>{0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 1, 8, 1, 9}), start);

    // Opposite the sun: the two horizon vertices either side of azimuth 180.
    EXPECT_NEAR(177.534f, dome.m_vertices[797 + 36].azimuth, 1e-3);
    EXPECT_NEAR(182.466f, dome.m_vertices[797 + 37].azimuth, 1e-3);

    expect_sound_mesh(dome, "radius 60, steps 5, 5");
}

// lowest_ring is 90 less the largest multiple of the elevation step not above 90: step 7 gives 90
// − 84 = 6, and step 46 gives 44. Azimuth step 7 does not divide 360, and steps 360 and 90 leave
// only the zenith and one horizon ring.
TEST(SkyDome, OtherStepsGiveSoundMeshes) {
    const struct {
        const char* name;
        float radius;
        int azimuth_step, elevation_step;
        float lowest_ring;
    } cases[] = {
        {"elevation step 7", 60, 5, 7, 6},
        {"finest steps", 10, 1, 1, 0},
        {"coarsest steps", 1, 360, 90, 0},
        {"one azimuth step, elevation 46", 5, 360, 46, 44},
        {"few azimuth steps", 100, 90, 30, 0},
        {"uneven azimuth step", 60, 7, 5, 0},
    };
    for (const auto& c : cases) {
        sky_dome dome(c.radius, c.azimuth_step, c.elevation_step);
        expect_sound_mesh(dome, c.name);
        // The closing vertex lies on the lowest ring, so its elevation names that ring.
        EXPECT_EQ(c.lowest_ring, dome.m_vertices[dome.m_num_vertices - 1].elevation) << c.name;
    }
}

TEST(SkyDome, ElevationStep7EndsWithARingAt6Degrees) {
    sky_dome dome(60.0f, 5, 7);
    const std::map<float, int> sizes = ring_sizes(dome);
    std::vector<float> elevations;
    for (const auto& ring : sizes) elevations.push_back(ring.first);
    // std::map iterates in ascending order, so the list runs from 6 up to the zenith.
    EXPECT_EQ((std::vector<float>{6, 13, 20, 27, 34, 41, 48, 55, 62, 69, 76, 83, 90}), elevations);
    EXPECT_EQ(72, sizes.at(6));
    const sky_vertex& last = dome.m_vertices[dome.m_num_vertices - 1];
    // 0.017453292 converts degrees to radians. The closing vertex sits at azimuth 0, which is why
    // y must be exactly 0.
    EXPECT_NEAR(60.0f * std::cos(6 * 0.017453292), last.position.x, 1e-4);
    EXPECT_EQ(0.0f, last.position.y);
    EXPECT_NEAR(60.0f * std::sin(6 * 0.017453292), last.position.z, 1e-4);
}

// Zero, negative, above-360 azimuth and above-90 elevation steps all give an empty dome.
TEST(SkyDome, StepsOutsideTheirRangeLeaveAnEmptyDome) {
    const struct {
        int azimuth_step, elevation_step;
    } cases[] = {{0, 5}, {5, 0}, {-5, 5}, {5, -5}, {361, 5}, {5, 91}};
    for (const auto& c : cases) {
        // The log is cleared for each row and counted only after the dome's scope ends, so
        // destroying the empty dome must add no second error.
        test_support::clear_log();
        {
            sky_dome dome(60.0f, c.azimuth_step, c.elevation_step);
            EXPECT_EQ(0, dome.m_num_vertices);
            EXPECT_EQ(0, dome.m_num_indices);
            EXPECT_EQ(nullptr, dome.m_vertices);
            EXPECT_EQ(nullptr, dome.m_indices);
            // set_sun, compute_colors and update must still run on a dome with no vertices, and
            // update must return the ambient light.
            dome.set_sun(color(1, 1, 1, 1), 1.0f, 20.0f, 0.0f, 60.0f);
            dome.compute_colors();
            EXPECT_EQ(dome.m_ambient_light, dome.update());
        }
        EXPECT_EQ(1, test_support::count_log_errors()) << c.azimuth_step << ", " << c.elevation_step;
    }
}

TEST(SkyDome, StartsWithTheDefaultSunAndDarkColours) {
    sky_dome dome(60.0f, 5, 5);
    EXPECT_EQ(5, dome.m_azimuth_step);
    EXPECT_EQ(5, dome.m_elevation_step);
    EXPECT_EQ(60.0f, dome.m_radius);
    EXPECT_EQ(color(0.125f, 0.125f, 1, 1), dome.m_sky_color);
    EXPECT_EQ(color(0.9f, 0.9f, 0.9f, 1), dome.m_haze_color);
    EXPECT_EQ(1.0f, dome.m_sky_scale);
    EXPECT_EQ(0.2f, dome.m_haze_scale);
    EXPECT_EQ(0.9f, dome.m_sky_density);
    EXPECT_EQ(0.8f, dome.m_haze_density);
    EXPECT_EQ(color(1, 1, 1, 1), dome.m_sun_color);
    EXPECT_EQ(1.0f, dome.m_sun_intensity);
    // Until set_sun is called, the sun position is the origin and its distance is 0, while
    // elevation and azimuth start at 45.
    EXPECT_EQ(vec3(0, 0, 0), dome.m_sun_position);
    EXPECT_EQ(45.0f, dome.m_sun_elevation);
    EXPECT_EQ(45.0f, dome.m_sun_azimuth);
    EXPECT_EQ(0.0f, dome.m_sun_distance);
    for (const color& c : {dome.m_sun_light, dome.m_half_sun_light, dome.m_haze_light, dome.m_ambient_light})
        EXPECT_EQ(color(0, 0, 0, 1), c);
}

// Only the sign of the distance matters: 0 leaves the sun at the origin, any positive distance
// puts it on the radius-60 dome (60 cos 20° = 56.3816, 60 sin 20° = 20.5212), and a negative
// distance mirrors it through the origin.
TEST(SkyDome, SetSunPutsTheSunOnTheDome) {
    const struct {
        float elevation, azimuth, distance;
        vec3 position;
    } cases[] = {
        {20, 0, 0, vec3(0, 0, 0)},
        {20, 0, 60, vec3(56.3816f, 0, 20.5212f)},
        {20, 0, 1000, vec3(56.3816f, 0, 20.5212f)},
        {20, 0, -3, vec3(-56.3816f, 0, -20.5212f)},
        {90, 0, 1, vec3(0, 0, 60)},
        {0, 90, 2, vec3(0, 60, 0)},
    };
    for (const auto& c : cases) {
        sky_dome dome(60.0f, 5, 5);
        dome.set_sun(color(1, 0.5f, 0.25f, 1), 0.75f, c.elevation, c.azimuth, c.distance);
        EXPECT_NEAR(c.position.x, dome.m_sun_position.x, 1e-3) << c.distance;
        EXPECT_NEAR(c.position.y, dome.m_sun_position.y, 1e-3) << c.distance;
        EXPECT_NEAR(c.position.z, dome.m_sun_position.z, 1e-3) << c.distance;
        EXPECT_EQ(color(1, 0.5f, 0.25f, 1), dome.m_sun_color);
        EXPECT_EQ(0.75f, dome.m_sun_intensity);
        EXPECT_EQ(c.elevation, dome.m_sun_elevation);
        EXPECT_EQ(c.azimuth, dome.m_sun_azimuth);
        EXPECT_EQ(c.distance, dome.m_sun_distance);
        // The vertex colours wait for compute_colors.
        EXPECT_EQ(color(0, 0, 0, 1), dome.m_vertices[0].colour);
    }
}
