#include "core/logger.h"
#include "platform/sdl_app.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>

using namespace test_support;

namespace {

class SdlAppTest : public testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        ASSERT_TRUE(display && *display) << "no X display; run the tests through ./test.sh, which starts Xvfb";
        clear_log();
        app = new sdl_app();
        ASSERT_TRUE(app->init()) << app->m_init_failure;
    }
    void TearDown() override { delete app; }

    sdl_app* app = nullptr;
};

SDL_Event key_event(Uint8 type, SDLKey key) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    return e;
}

}  // namespace

TEST_F(SdlAppTest, OpensAnOpenGLWindowWithAlphaAndDepth) {
    ASSERT_NE(nullptr, app->m_screen);
    EXPECT_EQ(800, app->m_screen->w);
    EXPECT_EQ(450, app->m_screen->h);
    EXPECT_TRUE(app->m_screen->flags & SDL_OPENGL);
    GLint alpha = 0, depth = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EXPECT_EQ(8, alpha);
    EXPECT_GE(depth, 24);
    int granted_alpha = 0;
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &granted_alpha);
    EXPECT_EQ(8, granted_alpha);
    // The flags asked for: OpenGL, resizable, hardware palette, plus what the driver grants.
    EXPECT_EQ(0x20000012u, app->m_video_flags & 0x20000012u);
    const std::string line = "<-> Set 800x450 at " + std::to_string(app->m_screen->format->BitsPerPixel) +
                             " bits-per-pixel mode";
    EXPECT_NE(std::string::npos, read_log().find(line + "\n")) << read_log();
}

TEST_F(SdlAppTest, EscapeKeyDownAndQuitEndTheLoopOtherEventsDoNot) {
    struct {
        const char* name;
        std::vector<SDL_Event> events;
        bool quits;
    } cases[] = {
        {"nothing", {}, false},
        {"escape up", {key_event(SDL_KEYUP, SDLK_ESCAPE)}, false},
        {"other key down", {key_event(SDL_KEYDOWN, SDLK_w)}, false},
        {"escape down", {key_event(SDL_KEYDOWN, SDLK_ESCAPE)}, true},
        {"quit", {SDL_Event{SDL_QUIT}}, true},
        {"quit then more", {SDL_Event{SDL_QUIT}, key_event(SDL_KEYDOWN, SDLK_a), key_event(SDL_KEYUP, SDLK_a)}, true},
    };
    for (auto& c : cases) {
        app->m_quit = false;
        app->poll_events();  // drop whatever the window system queued
        for (SDL_Event& e : c.events) ASSERT_EQ(0, SDL_PushEvent(&e)) << c.name;
        app->poll_events();
        EXPECT_EQ(c.quits, app->get_quit()) << c.name;
        SDL_Event left;
        EXPECT_EQ(0, SDL_PollEvent(&left)) << c.name << ": the queue must be drained";
    }
}

TEST_F(SdlAppTest, CaptionBecomesTheWindowAndIconTitle) {
    app->set_caption("fps: 1.000000, triangles: 0");
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    EXPECT_STREQ("fps: 1.000000, triangles: 0", title);
    EXPECT_STREQ("fps: 1.000000, triangles: 0", icon);
    EXPECT_EQ("fps: 1.000000, triangles: 0", sdl_window_title_from_x());
}

TEST_F(SdlAppTest, ClockCountsSecondsFromTheTimerStart) {
    const float a = app->get_time();
    SDL_Delay(50);
    const float b = app->get_time();
    EXPECT_GE(b - a, 0.045f);
    EXPECT_LT(b - a, 1.0f);
}
