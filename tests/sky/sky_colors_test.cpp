/*
 * Checks the colours a sky dome computes from its sun: how the day, twilight and sunset factors
 * ramp with the sun's elevation, how the sun's colour reddens, the vertex and light colours of the
 * radius-60 dome with 5-degree steps, the two night paths, and that recomputing gives identical
 * results. lit_dome builds the dome, sets a white sun at azimuth 0 and distance 60, then runs
 * compute_colors and compute_lighting in its constructor. Its at() picks out vertices so each case
 * can compare their colours with fixed expected values within a tolerance.
 */
#include "sky/sky_dome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The world's dome with a white sun of intensity 1 at the given elevation, azimuth 0, distance 60.
struct lit_dome {
    // Radius 60 with azimuth step 5 and elevation step 5; this dome has 871 vertices, and the last
    // one (870) is the closing vertex on the horizon at azimuth 0.
    sky_dome dome{60.0f, 5, 5};
    explicit lit_dome(float sun_elevation, float intensity = 1.0f) {
        // The arguments are colour, intensity, elevation, azimuth and distance; the night tests
        // pass intensity 0 or 1 here.
        dome.set_sun(color(1, 1, 1, 1), intensity, sun_elevation, 0.0f, 60.0f);
        dome.compute_colors();
        dome.compute_lighting();
    }
    // The vertices at the given elevation and azimuth (a ring vertex, and the
    // closing vertex too for the horizon at azimuth 0).
    std::vector<const sky_vertex*> at(float elevation, float azimuth) const {
        std::vector<const sky_vertex*> found;
        for (int i = 0; i < dome.m_num_vertices; ++i) {
            const sky_vertex& v = dome.m_vertices[i];
            // Elevation is compared exactly because rings lie on whole-degree elevations, but
            // azimuth needs a tolerance because values such as 177.534 are not exact floats. The
            // horizon at azimuth 0 yields two matches, in index order: the ring vertex, then
            // closing vertex 870.
            if (v.elevation == elevation && std::fabs(v.azimuth - azimuth) < 1e-3f) found.push_back(&v);
        }
        return found;
    }
};

// Compares all four channels, alpha included; used for the light colours and for the night vertex
// colours.
void expect_color(const color& expected, const color& actual, double tolerance, const std::string& name) {
    EXPECT_NEAR(expected.r, actual.r, tolerance) << name;
    EXPECT_NEAR(expected.g, actual.g, tolerance) << name;
    EXPECT_NEAR(expected.b, actual.b, tolerance) << name;
    EXPECT_NEAR(expected.a, actual.a, tolerance) << name;
}

// Leaves alpha out; the vertex-colour tables below put a placeholder 0 in alpha that is never
// checked.
void expect_rgb(const color& expected, const color& actual, double tolerance, const std::string& name) {
    EXPECT_NEAR(expected.r, actual.r, tolerance) << name;
    EXPECT_NEAR(expected.g, actual.g, tolerance) << name;
    EXPECT_NEAR(expected.b, actual.b, tolerance) << name;
}

}  // namespace

// Each factor is 1 above its upper bound and 0 below its lower bound: day between 0 and 10
// degrees, twilight between -1 and 3, and sunset falls to 0 at both 8 and -8, peaking at 0. In
// between the rise is not linear: day at 4 degrees is 0.58779, not 0.4.
TEST(SkyColors, FactorsRampWithTheSunElevation) {
    const struct {
        float elevation, day, twilight, sunset;
    } cases[] = {
        {20, 1, 1, 0},
        {10, 1, 1, 0},
        {9, 0.98769f, 1, 0},
        {8, 0.95106f, 1, 0},
        {4, 0.58779f, 1, 0.70711f},
        {3, 0.45399f, 1, 0.83147f},
        {1, 0.15643f, 0.70711f, 0.98079f},
        {0, 0, 0.38268f, 1},
        {-1, 0, 0, 0.98079f},
        {-5, 0, 0, 0.55557f},
        {-8, 0, 0, 0},
        {-9, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The elevation is streamed as the failure message so a bad row can be identified.
        EXPECT_NEAR(c.day, sky_dome::day_factor(c.elevation), 1e-5) << c.elevation;
        EXPECT_NEAR(c.twilight, sky_dome::twilight_factor(c.elevation), 1e-5) << c.elevation;
        EXPECT_NEAR(c.sunset, sky_dome::sunset_factor(c.elevation), 1e-5) << c.elevation;
    }
    // The upper bounds themselves are full day and full twilight.
    EXPECT_EQ(1.0f, sky_dome::day_factor(10));
    // Exact equality at the bounds, not EXPECT_NEAR, so the ramps must reach exactly 1 and 0 there
    // without rounding error.
    EXPECT_EQ(1.0f, sky_dome::twilight_factor(3));
    EXPECT_EQ(0.0f, sky_dome::day_factor(0));
    EXPECT_EQ(0.0f, sky_dome::twilight_factor(-1));
}

// Only set_sun is needed before sun_color_at; no colours are computed. High in the sky the sun
// stays white for any amount. Near the horizon, green and blue drop more as the amount grows: at 4
// degrees, green goes from 0.78787 at amount 0.3 to 0.43431 at 0.8.
TEST(SkyColors, SunColourReddensOnlyNearTheHorizon) {
    const struct {
        float sun_elevation, amount;
        color expected;
    } cases[] = {
        {20, 0.3f, color(1, 1, 1, 1)},
        {20, 0.8f, color(1, 1, 1, 1)},
        {4, 0.3f, color(1, 0.78787f, 0.57574f, 1)},
        {4, 0.8f, color(1, 0.43431f, 0.29289f, 1)},
        {0, 0.3f, color(1, 0.7f, 0.4f, 1)},
        {0, 1.2f, color(1, 0, 0, 1)},  // the filter's negative green is cut to 0
        {-4, 0.5f, color(1, 0.64645f, 0.29289f, 1)},
    };
    for (const auto& c : cases) {
        // Each row builds a fresh dome, so no state from the previous row can leak into the next.
        sky_dome dome(60.0f, 5, 5);
        dome.set_sun(color(1, 1, 1, 1), 1.0f, c.sun_elevation, 0.0f, 60.0f);
        expect_color(c.expected, dome.sun_color_at(c.amount), 1e-5,
                     "elevation " + std::to_string(c.sun_elevation) + ", a " + std::to_string(c.amount));
    }
}

// Sun at 20 degrees: the vertex nearest the sun is almost white, the zenith is the deepest blue,
// and the two horizon vertices either side of azimuth 180 share one expected colour.
TEST(SkyColors, WorldSunColoursTheDome) {
    lit_dome world(20.0f);
    const sky_dome& dome = world.dome;
    const struct {
        const char* name;
        float elevation, azimuth;
        size_t count;
        color expected;
    } cases[] = {
        {"zenith", 90, 0, 1, color(0.1066f, 0.1066f, 0.5514f, 0)},
        {"on the sun", 20, 0, 1, color(0.9713f, 0.9713f, 0.9927f, 0)},
        {"horizon towards the sun", 0, 0, 2, color(0.8555f, 0.8555f, 0.9732f, 0)},
        {"horizon opposite, left", 0, 177.534f, 1, color(0.8138f, 0.8138f, 0.9654f, 0)},
        {"horizon opposite, right", 0, 182.466f, 1, color(0.8138f, 0.8138f, 0.9654f, 0)},
    };
    for (const auto& c : cases) {
        const auto vertices = world.at(c.elevation, c.azimuth);
        ASSERT_EQ(c.count, vertices.size()) << c.name;
        for (const sky_vertex* v : vertices) expect_rgb(c.expected, v->colour, 1e-4, c.name);
    }
    // The zenith is vertex 0, and at() returns the closing vertex 870 second for the horizon at
    // azimuth 0.
    EXPECT_EQ(dome.m_vertices + 0, world.at(90, 0)[0]);
    EXPECT_EQ(dome.m_vertices + 870, world.at(0, 0)[1]);

    // Light colours are checked with their alpha: 8, 4 and 2 for sun, half-sun and haze, and
    // 1.54167 for ambient. The sun light needs 1e-7 because its rgb lies just under 1.
    expect_color(color(0.99999988f, 0.99999988f, 0.99999988f, 8), dome.m_sun_light, 1e-7, "sun light");
    expect_color(color(0.99966f, 0.99966f, 0.99966f, 4), dome.m_half_sun_light, 1e-5, "half sun light");
    expect_color(color(0.97268f, 0.97268f, 0.97268f, 2), dome.m_haze_light, 1e-5, "haze light");
    expect_color(color(0.93800f, 0.93800f, 0.97446f, 1.54167f), dome.m_ambient_light, 1e-5, "ambient light");
}

// Compared with the 20-degree sun, the horizon towards the sun gains red over green and blue, and
// the zenith's blue falls from 0.5514 to 0.4069.
TEST(SkyColors, LowSunReddensTheHorizonAndDarkensTheZenith) {
    lit_dome low(4.0f);
    for (const sky_vertex* v : low.at(0, 0))
        expect_rgb(color(0.9260f, 0.6801f, 0.6847f, 0), v->colour, 1e-4, "horizon towards the sun");
    expect_rgb(color(0.0728f, 0.0726f, 0.4069f, 0), low.dome.m_vertices[0].colour, 1e-4, "zenith");
}

TEST(SkyColors, NightWithoutSunTakesTheShortCut) {
    // With intensity 0, every vertex gets the exact same raw base colour, so ASSERT_EQ compares
    // exactly and stops at the first vertex that differs.
    lit_dome night(-5.0f, 0.0f);
    for (int i = 0; i < night.dome.m_num_vertices; ++i)
        ASSERT_EQ(color(0.0078125f, 0.0078125f, 0.0625f, 0.0625f), night.dome.m_vertices[i].colour) << i;
}

TEST(SkyColors, NightWithASunLeavesOnlyTheExposedBase) {
    lit_dome night(-5.0f, 1.0f);
    const sky_dome& dome = night.dome;
    // Both sky terms vanish and the narrow disc of the sun is below the horizon:
    // only the exposed base colour is left, alpha keeping the raw sum.
    const color base = get_exposure(color(0.0078125f, 0.0078125f, 0.0625f, 0.0625f), 2.0f);
    for (int i = 0; i < dome.m_num_vertices; ++i)
        expect_color(base, dome.m_vertices[i].colour, 1e-6, "vertex " + std::to_string(i));
}

// For a day, a low and a night sun, a second compute_colors and then update() must leave the
// vertex bytes unchanged. memcmp demands bitwise equality, which is stricter than comparing
// colours, and update() must return the ambient light that was set after the first pass.
TEST(SkyColors, RecomputingChangesNothing) {
    for (float elevation : {20.0f, 4.0f, -5.0f}) {
        lit_dome world(elevation);
        sky_dome& dome = world.dome;
        std::vector<sky_vertex> first(dome.m_vertices, dome.m_vertices + dome.m_num_vertices);
        const color ambient = dome.m_ambient_light;
        dome.compute_colors();
        EXPECT_EQ(0, std::memcmp(first.data(), dome.m_vertices, first.size() * sizeof(sky_vertex))) << elevation;
        EXPECT_EQ(ambient, dome.update()) << elevation;
        EXPECT_EQ(0, std::memcmp(first.data(), dome.m_vertices, first.size() * sizeof(sky_vertex))) << elevation;
    }
}
