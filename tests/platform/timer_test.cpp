#include "platform/app.h"
#include "platform/camera.h"
#include "render/renderer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An application whose clock plays back a script of readings.
class scripted_app : public app {
public:
    explicit scripted_app(std::vector<float> readings) : m_readings(std::move(readings)) {}
    bool init() override { return true; }
    void swap_buffers() override {}
    void handle_input(camera*) override {}
    void poll_events() override {}
    float get_time() override { return m_readings.at(m_next++); }

    std::vector<float> m_readings;
    size_t m_next = 0;
};

}  // namespace

TEST(Timer, FirstFrameDeltaIsTheWholeTimeSinceTheClockStarted) {
    scripted_app a({2.5f});
    a.update_timer();
    EXPECT_FLOAT_EQ(2.5f, a.m_delta_time);
    EXPECT_FLOAT_EQ(2.5f, a.m_last_time);
    // More than a second passed before the first frame: that frame alone is counted.
    EXPECT_FLOAT_EQ(1.0f, a.get_fps());
    EXPECT_FLOAT_EQ(0.0f, a.m_frame_count);
}

TEST(Timer, FramesPerSecondUpdatesOnlyAfterStrictlyMoreThanOneSecond) {
    scripted_app a({0.25f, 0.5f, 0.75f, 1.0f, 1.25f});
    const float fps_after[] = {1, 1, 1, 1, 5};
    const float delta_after[] = {0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
    for (int i = 0; i < 5; ++i) {
        a.update_timer();
        EXPECT_FLOAT_EQ(fps_after[i], a.get_fps()) << "frame " << i;
        EXPECT_FLOAT_EQ(delta_after[i], a.m_delta_time) << "frame " << i;
    }
    // Exactly 1.0 s after 0 (frame 3) did not count; 1.25 s did, with all five frames.
    EXPECT_FLOAT_EQ(1.25f, a.m_last_fps_time);
    EXPECT_FLOAT_EQ(0.0f, a.m_frame_count);
}

TEST(Timer, InitRendererWithoutRendererComplainsOnStandardError) {
    scripted_app a({});
    testing::internal::CaptureStderr();
    a.init_renderer();
    EXPECT_EQ("Renderer not defined!!\n", testing::internal::GetCapturedStderr());
}

// Time spent waiting (a window put away) is no frame's: the frame after the
// wait steps by its own time, and the frames per second are counted afresh
// from the wait's end, never from frames before it (a count of 2 shown as
// "fps: 2" after a ten-second wait would be no frame rate at all). Times in
// eighths of a second, exact in floats: 8 frames a second.
TEST(Timer, TimeWaitedIsNeitherAFrameNorPartOfTheFrameCount) {
    std::vector<float> readings;
    for (int i = 1; i <= 10; ++i) readings.push_back(0.125f * i);
    readings.push_back(11.5f);  // the wait ends
    for (int i = 1; i <= 10; ++i) readings.push_back(11.5f + 0.125f * i);
    scripted_app a(readings);
    for (int i = 0; i < 10; ++i) a.update_timer();
    EXPECT_FLOAT_EQ(9.0f, a.get_fps()) << "9 frames in the first 1.125 s";
    a.skip_time_waited();
    for (int i = 0; i < 10; ++i) {
        a.update_timer();
        EXPECT_FLOAT_EQ(0.125f, a.m_delta_time) << "frame " << i << " after the wait";
        EXPECT_GE(a.get_fps(), 8.0f) << "frame " << i << " after the wait";
    }
    EXPECT_FLOAT_EQ(9.0f, a.get_fps()) << "9 frames in the 1.125 s after the wait";
}
