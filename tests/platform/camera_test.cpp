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

TEST(Camera, PitchLimitDropsTheWholePitchOfACallThatWouldCrossIt) {
    g_pitch = 0;
    camera c = scene_camera();
    c.mouse_look(0, 0.5f);
    c.mouse_look(0, 0.45f);
    EXPECT_NEAR(0.95f, view_elevation(c), 1e-5);
    EXPECT_NEAR(-0.95f, g_pitch, 1e-6);

    c.mouse_look(0.2f, 0.1f);  // would reach 1.05: pitch dropped, yaw kept
    EXPECT_FLOAT_EQ(-1.0f, g_pitch);
    EXPECT_NEAR(0.95f, view_elevation(c), 1e-5);

    c.mouse_look(0, -0.5f);
    EXPECT_FLOAT_EQ(-0.5f, g_pitch);
    EXPECT_NEAR(0.45f, view_elevation(c), 1e-5);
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
