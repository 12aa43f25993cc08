#include "base/logger.h"
#include "platform/camera.h"
#include "platform/sdl_app.h"
#include "stack_facts.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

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

// Puts SDL's pointer at (x, y) and waits until it stays there: the events
// that the window's opening queued (the pointer's entry, with its position)
// may still be on their way and move it back.
bool pointer_to(int x, int y) {
    return wait_until(k_patience, [&] {
        SDL_WarpMouse(static_cast<Uint16>(x), static_cast<Uint16>(y));
        SDL_Delay(20);
        SDL_PumpEvents();
        int mx = -1, my = -1;
        SDL_GetMouseState(&mx, &my);
        return mx == x && my == y;
    });
}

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

// The window is made by the stack the test run was started on (not by a
// fallback to another SDL or driver), with the depth buffer that stack's
// driver grants; a depth buffer other than the 32 bits asked for is named in
// the log, the one asked for is not.
TEST_F(SdlAppTest, RunsOnItsStackWithTheDepthBufferItsDriverGrants) {
    const std::string stack = current_stack();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ("", stack_mismatch(stack, read_file("/proc/self/maps"), renderer));
    GLint depth = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EXPECT_EQ(stack_depth_bits(stack), depth) << stack;
    const std::string log = read_log();
    if (depth == 32)
        EXPECT_EQ(std::string::npos, log.find("Depth buffer")) << log;
    else
        EXPECT_NE(std::string::npos, log.find("\n<-> Depth buffer of " + std::to_string(depth) +
                                              " bits (no OpenGL video mode with a 32-bit depth buffer could be had)\n"))
            << log;
}

// Where the driver has no video mode with the 32-bit depth buffer asked for
// (no driver here has one with an 8-bit stencil buffer as well), the window
// still opens, with what asking for 24 bits (or else 16) gets, and the log
// says which.
TEST(SdlAppDepth, WithoutTheDepthBufferAskedForTheWindowOpensWithAShallowerOneAndSaysSo) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "no X display; run the tests through ./test.sh, which starts Xvfb";
    clear_log();
    sdl_app app;
    app.m_stencil_bits = 8;
    ASSERT_TRUE(app.init()) << app.m_init_failure;
    GLint depth = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EXPECT_GE(depth, 16);
    EXPECT_LT(depth, 32);
    GLint stencil = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_EQ(8, stencil);
    const std::string log = read_log();
    EXPECT_NE(std::string::npos, log.find("<-> Set 800x450 at ")) << log;
    EXPECT_NE(std::string::npos, log.find("\n<-> Depth buffer of " + std::to_string(depth) +
                                          " bits (no OpenGL video mode with a 32-bit depth buffer could be had)\n"))
        << log;
    EXPECT_EQ(std::string::npos, log.find("<!>")) << log;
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

// The clock against the process's own: a busy machine may keep the test
// waiting longer than it asked, never shorter.
TEST_F(SdlAppTest, ClockCountsSecondsFromTheTimerStart) {
    const auto before = std::chrono::steady_clock::now();
    const float a = app->get_time();
    SDL_Delay(50);
    const float b = app->get_time();
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_GE(b - a, 0.045f);
    EXPECT_LE(b - a, waited + 0.002);
}

// Where the pointer rests when the first frame reads it says nothing about
// the user's wish: the first input step only centres it. From then on its
// offset from the window centre turns the view (0.002 radians a pixel).
TEST_F(SdlAppTest, FirstInputStepCentresThePointerLaterStepsTurnTheView) {
    g_pitch = 0;
    camera c;
    c.place(8, -1, 1.75f, 0, -1, 1.75f, 0, 0, 1);
    app->m_delta_time = 0;  // no walking, whatever keys the display holds

    ASSERT_TRUE(pointer_to(512, 384));
    app->handle_input(&c);
    EXPECT_EQ(vec3(0, -1, 1.75f), c.get_target()) << "the first step turned the view";
    EXPECT_EQ(0.0f, g_pitch);
    int mx = -1, my = -1;
    ASSERT_TRUE(wait_until(k_patience, [&] {
        SDL_PumpEvents();
        SDL_GetMouseState(&mx, &my);
        return mx == 400 && my == 225;
    })) << "the pointer was not put back at the window centre: " << mx << ", " << my;

    // 100 pixels right and 50 down: turned right by 0.2 radians, looking 0.1 down.
    ASSERT_TRUE(pointer_to(500, 275));
    app->handle_input(&c);
    const vec3 d = c.get_target() - c.get_position();
    EXPECT_NEAR(0.1f, g_pitch, 1e-6);
    EXPECT_NEAR(-0.1f, std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y)), 1e-4);
    EXPECT_NEAR(-0.2f, std::atan2(-d.y, -d.x), 1e-4) << "turned right: towards +y from -x";
    g_pitch = 0;
}

// A held key walks the camera at its speed for the frame's time, whatever
// the machine's load: the keys are set in SDL's key state, not pressed.
TEST_F(SdlAppTest, HeldKeysWalkAtTheCameraSpeedForTheFrameTime) {
    const struct {
        SDLKey key;
        float dx, dy;  // looking along -x: forwards is -x, the right-hand side +y
    } cases[] = {{SDLK_w, -7.5f, 0}, {SDLK_UP, -7.5f, 0},   {SDLK_s, 7.5f, 0}, {SDLK_DOWN, 7.5f, 0},
                 {SDLK_d, 0, 7.5f},  {SDLK_RIGHT, 0, 7.5f}, {SDLK_a, 0, -7.5f}, {SDLK_LEFT, 0, -7.5f}};
    ASSERT_TRUE(pointer_to(400, 225));  // at the window centre: no turn
    Uint8* keys = SDL_GetKeyState(nullptr);
    for (const auto& c : cases) {
        camera cam;
        cam.place(8, -1, 1.75f, 0, -1, 1.75f, 0, 0, 1);
        app->m_delta_time = 0.5f;  // 7.5 units at 15 units a second
        keys[c.key] = 1;
        app->handle_input(&cam);
        keys[c.key] = 0;
        const vec3 p = cam.get_position();
        EXPECT_NEAR(8 + c.dx, p.x, 1e-4) << SDL_GetKeyName(c.key);
        EXPECT_NEAR(-1 + c.dy, p.y, 1e-4) << SDL_GetKeyName(c.key);
    }
    app->m_delta_time = 0;
}

namespace {

SDL_Event active_event(Uint8 state, bool gain) {
    SDL_Event e{};
    e.type = SDL_ACTIVEEVENT;
    e.active.type = SDL_ACTIVEEVENT;
    e.active.state = state;
    e.active.gain = gain ? 1 : 0;
    return e;
}

bool input_grabbed() { return SDL_WM_GrabInput(SDL_GRAB_QUERY) == SDL_GRAB_ON; }
bool cursor_hidden() { return SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE; }

// Where the camera is and looks after one input step with W held for half
// a second and the pointer 100 pixels right of the window centre.
struct step_result {
    bool walked, turned;
};
step_result input_step(sdl_app* app) {
    camera c;
    c.place(8, -1, 1.75f, 0, -1, 1.75f, 0, 0, 1);
    const float pitch = g_pitch;
    app->m_delta_time = 0.5f;
    Uint8* keys = SDL_GetKeyState(nullptr);
    keys[SDLK_w] = 1;
    app->handle_input(&c);
    keys[SDLK_w] = 0;
    app->m_delta_time = 0;
    g_pitch = pitch;
    const vec3 d = c.get_target() - c.get_position();
    return {c.get_position().x != 8.0f, std::fabs(d.y) > 1e-4f};
}

}  // namespace

// Moves the X server's keyboard focus: away from every window (None), or
// back to where the pointer is (PointerRoot, as on a display without a
// window manager); waits until the server has done it.
void set_x_focus(bool away) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(1, SDL_GetWMInfo(&info));
    info.info.x11.lock_func();
    XSetInputFocus(info.info.x11.display, away ? None : PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(info.info.x11.display, False);
    info.info.x11.unlock_func();
}

// When the window loses the keyboard's focus (another window was made
// active), or is put away, the pointer is let go at once (shown, not
// grabbed) and held keys walk no more: they are the other window's. The
// focus coming back gives the keys back; the pointer comes back with a
// click, as after Ctrl. A loss that SDL reports while the X server still
// gives the window the focus (classic SDL reports the focus changes that
// keyboard grabs make and undo) changes nothing.
TEST_F(SdlAppTest, LosingTheFocusLetsThePointerAndTheKeysGo) {
    const struct {
        const char* name;
        Uint8 lost;
        bool x_focus_away, lets_go;
    } cases[] = {
        {"focus lost", SDL_APPINPUTFOCUS, true, true},
        {"iconified", SDL_APPACTIVE | SDL_APPINPUTFOCUS, true, true},
        {"a grab's focus change", SDL_APPINPUTFOCUS, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pointer_to(400, 225));
        app->take_pointer();
        app->poll_events();
        camera still;
        app->handle_input(&still);  // only centres the pointer
        ASSERT_TRUE(input_grabbed() && cursor_hidden());

        if (c.x_focus_away) set_x_focus(true);
        SDL_Event e = active_event(c.lost, false);
        ASSERT_EQ(0, SDL_PushEvent(&e));
        app->poll_events();
        EXPECT_EQ(!c.lets_go, app->m_pointer_taken);
        EXPECT_EQ(!c.lets_go, input_grabbed()) << "grabbed";
        EXPECT_EQ(!c.lets_go, cursor_hidden()) << "hidden";
        ASSERT_TRUE(pointer_to(400, 225));
        const step_result away = input_step(app);
        EXPECT_EQ(!c.lets_go, away.walked) << "a held key walked";

        if (c.x_focus_away) set_x_focus(false);
        e = active_event(c.lost, true);
        ASSERT_EQ(0, SDL_PushEvent(&e));
        app->poll_events();
        EXPECT_EQ(!c.lets_go, app->m_pointer_taken) << "the focus alone does not take the pointer";
        const step_result back = input_step(app);
        EXPECT_TRUE(back.walked);
        EXPECT_FALSE(back.turned);
        EXPECT_FALSE(app->get_quit());
    }
}

// The pointer entering the window turns nothing: where it entered is no
// motion of the user's. Motion after that turns the view.
TEST_F(SdlAppTest, ThePointerEnteringTheWindowTurnsNothing) {
    app->poll_events();
    ASSERT_TRUE(pointer_to(400, 225));
    camera still;
    app->handle_input(&still);
    SDL_Event e = active_event(SDL_APPMOUSEFOCUS, true);
    ASSERT_EQ(0, SDL_PushEvent(&e));
    app->poll_events();
    ASSERT_TRUE(pointer_to(500, 225));
    EXPECT_FALSE(input_step(app).turned) << "where the pointer entered turned the view";
    ASSERT_TRUE(pointer_to(500, 225));
    EXPECT_TRUE(input_step(app).turned) << "motion after the entry turns it";
}

// Put away, the window shows no frames: the swap that presents one then
// waits until the window is shown again, or a quit is asked for, and the
// wait is no frame's time. The events come from another thread here, as
// the window system's would, while the test waits in the swap.
TEST_F(SdlAppTest, PutAwayTheSwapWaitsUntilTheWindowIsShownOrAQuit) {
    struct {
        const char* name;
        SDL_Event ends_the_wait;
        bool quits;
    } cases[] = {
        {"shown again", active_event(SDL_APPACTIVE, true), false},
        {"closed", SDL_Event{SDL_QUIT}, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->m_quit = false;
        SDL_Event e = active_event(SDL_APPACTIVE | SDL_APPINPUTFOCUS, false);
        ASSERT_EQ(0, SDL_PushEvent(&e));
        app->poll_events();
        ASSERT_FALSE(app->m_shown);
        app->update_timer();
        const auto start = std::chrono::steady_clock::now();
        std::thread window_system([&] {
            SDL_Delay(300);
            SDL_PushEvent(&c.ends_the_wait);
        });
        app->swap_buffers();
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        window_system.join();
        EXPECT_GE(waited, 0.29) << "the swap did not wait";
        EXPECT_EQ(c.quits, app->get_quit());
        EXPECT_EQ(!c.quits, app->m_shown);
        app->update_timer();
        EXPECT_LT(app->m_delta_time, 0.2f) << "the wait was counted as a frame";
    }
    app->m_quit = false;
}
