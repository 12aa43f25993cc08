#include "platform/camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Elevation of the viewing direction above the horizon, in radians.
float view_elevation(const camera& c) {
    const vec3 d = c.m_target - c.m_position;
    return std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y));
}

camera scene_camera() {
    camera c;
    c.place(8, -1, 1.75f, 0, -1, 1.75f, 0, 0, 1);
    return c;
}

}  // namespace

// Mouse steps as handle_input turns them into mouse_look calls (0.002 radians
// a pixel; moving down looks down), with the view's real elevation after each.
// A step that would cross the one-radian limit turns the view up to the limit
// and no further, and g_pitch follows the real view exactly.
TEST(Camera, PitchStopsAtTheLimitAndTheAccumulatedPitchIsTheRealOne) {
    struct step {
        const char* name;
        int right_px, down_px;
        float elevation;  // radians above the horizon after the step
    };
    const step steps[] = {
        {"up 250", 0, -250, 0.5f},
        {"up 225", 0, -225, 0.95f},
        {"up 50 reaches the upper limit", 0, -50, 1.0f},
        {"up 100 more stays at the limit", 0, -100, 1.0f},
        {"down 250 from the limit", 0, 250, 0.5f},
        {"down 400", 0, 400, -0.3f},
        {"down 400 reaches the lower limit", 0, 400, -1.0f},
        {"down 30 more stays at the limit", 30, 30, -1.0f},
        // From the look-down limit: up 215, sharply down 224, six times.
        {"1: up 215", 0, -215, -0.57f},
        {"1: down 224", 0, 224, -1.0f},
        {"2: up 215", 0, -215, -0.57f},
        {"2: down 224", 0, 224, -1.0f},
        {"3: up 215", 0, -215, -0.57f},
        {"3: down 224", 0, 224, -1.0f},
        {"4: up 215", 0, -215, -0.57f},
        {"4: down 224", 0, 224, -1.0f},
        {"5: up 215", 0, -215, -0.57f},
        {"5: down 224", 0, 224, -1.0f},
        {"6: up 215", 0, -215, -0.57f},
        {"6: down 224", 0, 224, -1.0f},
        {"up 449", 0, -449, -0.102f},
        {"up 449 again", 0, -449, 0.796f},
        {"up 449 and left 300 crosses the upper limit", -300, -449, 1.0f},
    };
    g_pitch = 0;
    camera c = scene_camera();
    float heading = 0;  // azimuth turned so far, from the start's -x
    for (const step& s : steps) {
        c.mouse_look(-s.right_px * 0.002f, -s.down_px * 0.002f);
        heading += -s.right_px * 0.002f;
        EXPECT_NEAR(s.elevation, view_elevation(c), 1e-4) << s.name;
        EXPECT_NEAR(-view_elevation(c), g_pitch, 1e-4) << s.name;
        // The view still faces the way the mouse turned it, not backwards.
        const vec3 d = c.m_target - c.m_position;
        const vec3 facing(-std::cos(heading), -std::sin(heading), 0);
        EXPECT_GT(d.x * facing.x + d.y * facing.y, 0.0f) << s.name;
        EXPECT_NEAR(0.0f, d.x * facing.y - d.y * facing.x, 1e-3) << s.name;
        EXPECT_NEAR(8.0f, length(d), 1e-3) << s.name;
    }
    g_pitch = 0;
}

TEST(Camera, MoveWithTargetOnThePositionDoesNothing) {
    camera c;
    c.place(1, 2, 3, 1, 2, 3, 0, 0, 1);
    c.move(10);
    EXPECT_EQ(vec3(1, 2, 3), c.m_position);
    EXPECT_EQ(vec3(1, 2, 3), c.m_target);
}

TEST(Camera, EveryOperationKeepsTheEyeTargetDistance) {
    g_pitch = 0;
    camera c = scene_camera();
    c.move(3.5f);
    c.strafe(-2);
    c.mouse_look(0.3f, 0.2f);
    c.rotate(1.1f, 0, 0, 1);
    c.move(-7);
    c.strafe(4);
    c.move_to(vec3(3, 4, 1.75f));
    EXPECT_NEAR(8.0f, length(c.m_target - c.m_position), 1e-4);
    EXPECT_EQ(vec3(3, 4, 1.75f), c.m_position);
    g_pitch = 0;
}

TEST(Camera, StrafeMovesSidewaysAtFullSpeedInBothDirections) {
    g_pitch = 0;
    struct {
        float yaw;  // turn before strafing
        float step;
        vec3 expected_offset;  // of the eye
    } cases[] = {
        // Looking along -x (the scene's start): right-hand side is +y.
        {0, 2, vec3(0, 2, 0)},
        {0, -2, vec3(0, -2, 0)},
        // Turned left by 90 degrees: looking along -y, right is -x.
        {float(M_PI / 2), 3, vec3(-3, 0, 0)},
    };
    for (const auto& k : cases) {
        camera c = scene_camera();
        c.mouse_look(k.yaw, 0);
        const vec3 before = c.m_position;
        const vec3 view = c.m_target - c.m_position;
        c.strafe(k.step);
        const vec3 moved = c.m_position - before;
        EXPECT_NEAR(k.expected_offset.x, moved.x, 1e-5);
        EXPECT_NEAR(k.expected_offset.y, moved.y, 1e-5);
        EXPECT_EQ(0.0f, moved.z);
        const vec3 view_after = c.m_target - c.m_position;
        EXPECT_NEAR(0, length(view_after - view), 1e-5);  // direction unchanged
    }
    g_pitch = 0;
}
