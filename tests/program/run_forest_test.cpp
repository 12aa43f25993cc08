// The program's three steps as a measuring tool drives them: start-up, one
// frame at a time, teardown, with a watch between the steps. Each case runs
// in a process of its own (the teardown destroys the application, which
// shuts SDL down), with a real OpenGL renderer and world.
#include "platform/camera.h"
#include "platform/sdl_app.h"
#include "program/run_forest.h"
#include "program/scene.h"
#include "render/renderer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <ostream>
#include <regex>
#include <string>

using namespace test_support;

namespace {

// Whether a death test's standard error holds a line that the ECMAScript
// regular expression matches (GoogleTest's own expressions know neither
// groups nor alternatives on Windows; a line there ends in CR LF).
class holds_line : public testing::MatcherInterface<const std::string&> {
public:
    explicit holds_line(const std::string& pattern) : m_pattern(pattern), m_line(pattern + "\r?\n") {}
    bool MatchAndExplain(const std::string& text, testing::MatchResultListener*) const override {
        return std::regex_search(text, m_line);
    }
    void DescribeTo(std::ostream* out) const override { *out << "holds a line matching " << m_pattern; }

private:
    std::string m_pattern;
    std::regex m_line;
};

// What the application and the watch saw, in order.
std::string g_steps;

void step(const std::string& what) { g_steps += (g_steps.empty() ? "" : " ") + what; }

// The program's application with a window the test opened: every platform
// step is written down instead of reaching SDL.
class step_app : public sdl_app {
public:
    explicit step_app(bool window) : m_window(window) {}
    ~step_app() override { step("app-destroyed"); }

    bool init() override {
        step("init");
        std::string why;
        if (m_window && open_gl_window(&why)) return true;
        m_init_failure = "no window in this test";
        return false;
    }
    void set_caption(const char*) override { step("caption"); }
    void swap_buffers() override { step("swap"); }
    void handle_input(camera*) override { step("input"); }
    void poll_events() override { step("events"); }
    float get_time() override {
        step("time");
        return 0;
    }

private:
    bool m_window;
};

class step_watch : public forest_watch {
public:
    void window_ready() override {
        step(g_renderer && g_renderer->m_viewport_width == 800 && !g_trees ? "ready:renderer-set,no-world"
                                                                          : "ready:wrong-moment");
    }
    void scene_updated() override { step("updated"); }
    void scene_drawn() override { step("drawn"); }
};

// Starts, flies two frames when started, stops; prints what happened on
// standard error for the parent to match, and ends the process.
void drive_program(bool window) {
    step_watch watch;
    int status = -1;
    const bool started = forest_start(new step_app(window), &status, &watch);
    step(started ? "started" : "not-started:status-" + std::to_string(status));
    if (started) {
        for (int frame = 0; frame < 2; ++frame) forest_frame(&watch);
        forest_stop();
        step(g_app ? "app-kept" : "stopped");
    }
    std::fprintf(stderr, "steps: %s\n", g_steps.c_str());
    // Without the checks at exit: the driver that SDL_Quit unloaded leaves
    // blocks that LeakSanitizer cannot place. The sanitizer flight checks
    // these three steps for leaks with the driver kept loaded.
    std::_Exit(0);
}

// What a plain new throws when it finds no memory.
void fail_allocation() { throw std::bad_alloc(); }

}  // namespace

TEST(ForestSteps, TheWatchSeesStartUpAndEveryFrameInTheProgramsOrder) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "no X display; run the tests through ./test.sh, which starts Xvfb";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* frame = "time events caption input updated drawn swap";
    const struct {
        bool window;
        std::string steps;
    } cases[] = {
        // While the data folder loads, the title tells what is loaded and
        // the window's events are read, at least once (the missing files
        // here load in no time).
        {true, std::string("init ready:renderer-set,no-world caption (events |caption )*events (events |caption )*"
                           "started ") + frame + " " + frame + " app-destroyed stopped"},
        // No window: the watch sees nothing, the application is destroyed,
        // and main's status is 1.
        {false, "init app-destroyed not-started:status-1"},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(drive_program(c.window), testing::ExitedWithCode(0),
                    testing::MakeMatcher(new holds_line("steps: " + c.steps)))
            << "window " << c.window;
}

// From start-up on, a plain new that fails ends the program with one line
// (here after a start without a window, whose first step installs the
// rule): what the failing new throws reaches no handler of the program's.
TEST(ForestSteps, AFailedPlainNewEndsTheProgramFromStartUpOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int status = -1;
            forest_start(new step_app(false), &status);
            [&]() noexcept { fail_allocation(); }();
            std::exit(0);
        },
        testing::ExitedWithCode(1), "forest: out of memory\n$");
}
