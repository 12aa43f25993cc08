// The program as a person starts and ends it.
#include "forest_process.h"
#include "stack_facts.h"

#include "base/log_text.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>

using namespace test_support;

// Also: the program runs on the stack of SDL and driver that the test run
// was started on (scripts/with-stack.sh), not on a fallback.
TEST(Startup, RunsUntilEscapeThenExitsWithStatusZero) {
    require_display();
    const std::string dir = make_directory("run");
    forest_process forest(dir);
    ASSERT_TRUE(forest.wait_for_window()) << forest.stderr_text();
    EXPECT_EQ("", stack_mismatch(current_stack(), forest.maps(), ""));
    int status = -1;
    EXPECT_FALSE(forest.wait_exit(1.0, &status)) << "forest ended on its own";
    ASSERT_TRUE(forest.xdotool("key Escape"));
    ASSERT_TRUE(forest.wait_exit(k_patience, &status)) << "no exit after Escape";
    EXPECT_EQ(0, status);
    EXPECT_EQ(0u, read_file(dir + "/log.txt").rfind("<-> NEW SESSION\n", 0)) << read_file(dir + "/log.txt");
}

// A display number at which no X server answers.
static std::string silent_display() {
    for (int n = 79; n > 9; --n) {
        const std::string name = ":" + std::to_string(n);
        Display* x = XOpenDisplay(name.c_str());
        if (!x) return name;
        XCloseDisplay(x);
    }
    return "";
}

// A start that cannot open a window ends at once with status 1 and one line
// on standard error saying why, ours (SDL's words, where they tell anything,
// inside it), and the same reason as the log's one error line (which
// standard output echoes; nothing else reaches the terminal: no text-mode
// video driver draws on it).
TEST(Startup, WithoutADisplayOrVideoModeExitsOneSayingWhyOnStandardErrorAndInTheLog) {
    const std::string silent = silent_display();
    ASSERT_NE("", silent) << "every display from :10 to :79 answers";
    const struct {
        const char* name;
        std::vector<std::string> environment;
        std::string reason;  // how the reason starts ...
        std::string ending;  // ... and ends
    } cases[] = {
        {"no-display", {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, "no display: DISPLAY is not set.",
         "./run.sh, which starts a private Xvfb when there is no display."},
        // SDL's dummy driver starts but has no OpenGL video mode.
        {"no-video-mode", {"SDL_VIDEODRIVER=dummy"}, "the OpenGL window could not be opened (",
         "; asked for depth buffers of 32, 24 and 16 bits)"},
        {"no-server", {"DISPLAY=" + silent, "SDL_VIDEODRIVER="},
         "no X server answered at the display \"" + silent + "\" that DISPLAY names", ""},
        // The display's name, escaped: it cannot clear the terminal.
        {"no-server-escaped", {"DISPLAY=" + silent + "\x1b[2J", "SDL_VIDEODRIVER="},
         "no X server answered at the display \"" + silent + "\\x1b[2J\" that DISPLAY names", ""},
    };
    for (const auto& c : cases) {
        const std::string dir = make_directory(c.name);
        forest_process forest(dir, c.environment);
        int status = -1;
        ASSERT_TRUE(forest.wait_exit(k_patience, &status)) << c.name;
        EXPECT_EQ(1, status) << c.name;
        const std::string err = forest.stderr_text();
        EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << c.name << ": " << err;
        EXPECT_EQ(0u, err.rfind("forest: cannot start: " + c.reason, 0)) << c.name << ": " << err;
        const std::string ending = (c.ending.empty() ? c.reason : c.ending) + "\n";
        EXPECT_TRUE(err.size() >= ending.size() && err.compare(err.size() - ending.size(), ending.size(), ending) == 0)
            << c.name << ": " << err;
        EXPECT_EQ(std::string::npos, err.find('\x1b')) << c.name << ": the display's name reached the terminal raw";

        const std::string log = read_file(dir + "/log.txt");
        const size_t last = log.rfind('\n', log.size() - 2) + 1;
        const std::string last_line = log.substr(last);
        EXPECT_EQ(0u, last_line.rfind("<!> forest cannot start: " + c.reason, 0)) << c.name << ": " << log;
        EXPECT_EQ(err.substr(err.find(c.reason)), last_line.substr(last_line.find(c.reason)))
            << c.name << ": the same reason in both";
        EXPECT_EQ(log.find("<!> "), last) << c.name << ": the log's first error is ours: " << log;
        EXPECT_EQ(last_line, forest.stdout_text()) << c.name << ": standard output echoes that error alone";
    }
}

// Options are not taken: whatever is given is named once on standard error,
// its control characters escaped, and the program runs as always.
TEST(Startup, ArgumentsAreNamedAsIgnoredOnceAndTheProgramRunsAsAlways) {
    require_display();
    const std::string dir = copy_assets("arguments");
    forest_process forest(dir, {}, forest_binary(), {"--help", "two words", "bell\x07\x1b[2J"});
    ASSERT_TRUE(forest.wait_for_window()) << forest.stderr_text();
    ASSERT_TRUE(forest.xdotool("key Escape"));
    int status = -1;
    ASSERT_TRUE(forest.wait_exit(k_patience, &status));
    EXPECT_EQ(0, status);
    EXPECT_EQ("forest: takes no options; ignored: \"--help\" \"two words\" \"bell\\x07\\x1b[2J\"\n",
              forest.stderr_text());
}

// Started away from its assets (the model and the ground picture both
// missing), the program runs on with the sky alone and says on standard error
// where it should have been started; with either asset present it says nothing.
TEST(Startup, WithNeitherAssetItNamesTheFolderToStartIn) {
    require_display();
    struct {
        const char* name;
        std::vector<const char*> assets;  // folders copied from build/data
        bool hint;
    } cases[] = {
        {"empty", {}, true},
        {"picture only", {"textures"}, false},
        {"model only", {"models"}, false},
        {"all", {"models", "textures"}, false},
        // A folder whose name would clear the terminal and set its title.
        {"named \x1b]0;pwned\x07\x1b[2J\xe2\x80\xae", {}, true},
    };
    for (const auto& c : cases) {
        const std::string dir = make_directory(std::string("hint-") + c.name);
        for (const char* sub : c.assets)
            std::filesystem::copy(build_data_directory() + "/" + sub, dir + "/" + sub,
                                  std::filesystem::copy_options::recursive);
        forest_process forest(dir);
        ASSERT_TRUE(forest.wait_for_window()) << c.name << ": " << forest.stderr_text();
        ASSERT_TRUE(forest.xdotool("key Escape"));
        int status = -1;
        ASSERT_TRUE(forest.wait_exit(k_patience, &status)) << c.name;
        EXPECT_EQ(0, status) << c.name;
        const std::string err = forest.stderr_text();
        if (c.hint) {
            EXPECT_NE(std::string::npos, err.find(" is in " + escape_text(dir) + ";")) << err;
            EXPECT_EQ(std::string::npos, err.find('\x1b')) << "the folder's name reached the terminal raw";
            EXPECT_NE(std::string::npos, err.find("(build/data), or use ./run.sh\n")) << err;
            EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << err;
        } else {
            EXPECT_EQ("", err) << c.name;
        }
    }
}

namespace startup_test {

// Waits until the process's standard error holds text.
bool says(const forest_process& forest, const std::string& text) {
    return wait_until(k_patience, [&] { return forest.stderr_text().find(text) != std::string::npos; });
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace startup_test

// SIGTERM (a shutdown, kill), SIGINT (Ctrl+C in the terminal) and SIGHUP
// (the terminal closed) end the program as closing its window does: status
// 0, the log naming the signal. Also while the window is hidden, when the
// program waits for the window's events instead of drawing: the signal
// wakes it. (Started without assets, the program runs at once.)
TEST(Startup, QuitSignalsEndItAsClosingTheWindowDoes) {
    require_display();
    const struct {
        int signal;
        const char* name;
        bool hidden;
    } cases[] = {{SIGTERM, "SIGTERM", false}, {SIGINT, "SIGINT", false}, {SIGHUP, "SIGHUP", false},
                 {SIGHUP, "SIGHUP", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.hidden ? ", hidden" : ""));
        const std::string dir = make_directory(std::string("signal-") + c.name);
        forest_process forest(dir);
        ASSERT_TRUE(forest.wait_for_window()) << forest.stderr_text();
        ASSERT_TRUE(startup_test::says(forest, "neither models")) << "no frames yet: " << forest.stderr_text();
        if (c.hidden) {
            ASSERT_TRUE(forest.xdotool("windowunmap " + std::to_string(forest.window())));
            ASSERT_TRUE(wait_until(k_patience, [&] {
                return read_file(dir + "/log.txt").find("<-> window put away: ") != std::string::npos;
            })) << "the hidden window is still drawn";
        }
        ASSERT_EQ(0, kill(forest.pid(), c.signal));
        int status = -1;
        ASSERT_TRUE(forest.wait_exit(k_patience, &status)) << "still running, or ended by the signal itself";
        EXPECT_EQ(0, status);
        EXPECT_EQ(1, startup_test::count(read_file(dir + "/log.txt"), std::string("\n<-> quit requested by ") +
                                                                         c.name + "\n"))
            << read_file(dir + "/log.txt");
    }
}

// A second copy started in the folder of a running one runs without a log
// and says so; the first one's log keeps every line it wrote, under its one
// "NEW SESSION", and nothing of the second's.
TEST(Startup, ASecondCopyInTheSameFolderLeavesTheFirstOnesLogAlone) {
    require_display();
    const std::string dir = make_directory("two-copies");
    forest_process first(dir);
    ASSERT_TRUE(first.wait_for_window()) << first.stderr_text();
    ASSERT_TRUE(startup_test::says(first, "neither models"));
    const std::string before = read_file(dir + "/log.txt");
    ASSERT_NE(std::string::npos, before.find("<-> Set 800x450 at ")) << before;

    forest_process second(dir);
    ASSERT_TRUE(startup_test::says(second, "neither models")) << "the second copy did not run: " << second.stderr_text();
    EXPECT_EQ("forest: the log log.txt is in use by another forest in this folder (" + escape_text(dir) +
                  "); running without a log\n",
              second.stderr_text().substr(0, second.stderr_text().find('\n') + 1));
    ASSERT_EQ(0, kill(second.pid(), SIGTERM));
    ASSERT_EQ(0, kill(first.pid(), SIGTERM));
    int status = -1;
    ASSERT_TRUE(second.wait_exit(k_patience, &status));
    EXPECT_EQ(0, status);
    ASSERT_TRUE(first.wait_exit(k_patience, &status));
    EXPECT_EQ(0, status);

    const std::string log = read_file(dir + "/log.txt");
    EXPECT_EQ(0u, log.rfind(before, 0)) << "the first copy's lines are not all there: " << log;
    EXPECT_EQ(1, startup_test::count(log, "NEW SESSION")) << log;
    EXPECT_EQ(1, startup_test::count(log, "<-> Set 800x450 at ")) << log;
    EXPECT_EQ(1, startup_test::count(log, "<-> quit requested by SIGTERM")) << "the first copy's own: " << log;
}

namespace startup_test {

// Waits up to timeout seconds for the display's next event.
bool next_event(Display* x, double timeout, XEvent* e) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (!XPending(x)) {
        const double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd p = {ConnectionNumber(x), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left * 1000) + 1);
    }
    XNextEvent(x, e);
    return true;
}

}  // namespace startup_test

// A window is named from the moment it appears (a task bar lists it by its
// name), not from its first frame: when the X server maps it, the name is
// there. Each new top-level window is looked at with the server grabbed
// (its name so far, and its name's changes from then on), so the order of
// its naming and its mapping is the server's own, however late the test
// looks.
TEST(Startup, TheWindowHasItsNameWhenItAppears) {
    require_display();
    Display* x = open_x_display("");
    ASSERT_NE(nullptr, x);
    const Window root = DefaultRootWindow(x);
    XSelectInput(x, root, SubstructureNotifyMask);
    XSync(x, False);
    const Atom wm_name = XInternAtom(x, "WM_NAME", False);
    forest_process forest(make_directory("named"));
    std::map<Window, bool> named;  // the top-level windows made so far
    std::string name;
    XEvent e;
    bool mapped = false;
    while (!mapped && startup_test::next_event(x, k_patience, &e)) {
        if (e.type == CreateNotify && e.xcreatewindow.parent == root) {
            const Window w = e.xcreatewindow.window;
            XGrabServer(x);
            XSelectInput(x, w, PropertyChangeMask);
            char* fetched = nullptr;
            named[w] = XFetchName(x, w, &fetched) && fetched && *fetched;
            if (fetched) XFree(fetched);
            XUngrabServer(x);
            XSync(x, False);
        } else if (e.type == PropertyNotify && e.xproperty.atom == wm_name && e.xproperty.state == PropertyNewValue) {
            named[e.xproperty.window] = true;
        } else if (e.type == MapNotify && e.xmap.event == root && named.count(e.xmap.window)) {
            mapped = true;
            EXPECT_TRUE(named[e.xmap.window]) << "the window was mapped without a name";
            char* fetched = nullptr;
            if (XFetchName(x, e.xmap.window, &fetched) && fetched) name = fetched;
            if (fetched) XFree(fetched);
        }
    }
    XCloseDisplay(x);
    ASSERT_TRUE(mapped) << "no window was mapped: " << forest.stderr_text();
    EXPECT_TRUE(name.rfind("forest", 0) == 0 || name.rfind("fps: ", 0) == 0) << name;
    ASSERT_EQ(0, kill(forest.pid(), SIGTERM));
    int status = -1;
    EXPECT_TRUE(forest.wait_exit(k_patience, &status));
}
