// The real program on desktops other than the tests' plain Xvfb, which
// scripts/desktops-smoke.sh sets up and names in FOREST_DESKTOP: a
// compositing window manager on a 16-bit screen, X servers that cannot give
// an OpenGL window, Wayland. Each test prints one "seen: " line with what
// it saw. Not among the tests ctest runs: each needs its desktop.
#include "forest_process.h"
#include "stack_facts.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace test_support;

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// An 800 x 450 picture as the screen shows it, RGB, top row first.
using picture = std::vector<uint8_t>;
const int k_width = 800, k_height = 450;

// What the screen shows of the area at (x, y) of the root window, whatever
// the screen's depth: a compositor's picture, not the window's own pixels.
bool screen_area(Display* x, int left, int top, int width, int height, picture* rgb) {
    XImage* image = XGetImage(x, DefaultRootWindow(x), left, top, width, height, AllPlanes, ZPixmap);
    if (!image) return false;
    const Visual* v = DefaultVisual(x, DefaultScreen(x));
    const unsigned long masks[3] = {v->red_mask, v->green_mask, v->blue_mask};
    rgb->resize(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width; ++i) {
            const unsigned long p = XGetPixel(image, i, y);
            for (int k = 0; k < 3; ++k) {
                const unsigned long mask = masks[k];
                const unsigned long value = (p & mask) >> __builtin_ctzl(mask);
                (*rgb)[(size_t(y) * width + i) * 3 + k] = uint8_t(value * 255 / (mask >> __builtin_ctzl(mask)));
            }
        }
    XDestroyImage(image);
    return true;
}

// A window on a display, found by the start of its title, and the picture
// the screen shows of it once it has stopped changing.
class shown_window {
public:
    explicit shown_window(const std::string& display) : m_x(open_x_display(display)) {}
    ~shown_window() {
        if (m_x) XCloseDisplay(m_x);
    }
    bool find(double timeout, const std::string& title = "fps: ") {
        return m_x && wait_until(timeout, [&] {
                   XSync(m_x, False);
                   // weston's window names itself in UTF-8 alone: its class is searched too.
                   m_window = find_window_under(m_x, DefaultRootWindow(m_x), title, true);
                   return m_window != 0;
               });
    }
    // The whole window's picture, its size in *width and *height, once it
    // has held still for a second (several frames on a busy machine) and is
    // more than one colour (a window not drawn yet is one). Where the window
    // stands is asked again every time: a window manager may move it.
    bool settled(picture* shown, int* width, int* height) {
        auto look = [&](picture* p) {
            XWindowAttributes a;
            int left = 0, top = 0;
            Window child;
            if (!XGetWindowAttributes(m_x, m_window, &a) ||
                !XTranslateCoordinates(m_x, m_window, DefaultRootWindow(m_x), 0, 0, &left, &top, &child))
                return false;
            *width = a.width;
            *height = a.height;
            return screen_area(m_x, left, top, a.width, a.height, p);
        };
        picture first, second;
        return wait_until(k_patience, [&] {
            if (!look(&first)) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (!look(&second) || second != first) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (!look(shown) || *shown != second) return false;
            for (size_t i = 3; i < shown->size(); i += 3)
                if (!std::equal(shown->begin() + i, shown->begin() + i + 3, shown->begin())) return true;
            return false;
        });
    }
    bool settled(picture* shown) {
        int width = 0, height = 0;
        return settled(shown, &width, &height) && width == k_width && height == k_height;
    }
    Display* display() const { return m_x; }
    unsigned long id() const { return m_window; }
    int depth() const {
        XWindowAttributes a;
        return XGetWindowAttributes(m_x, m_window, &a) ? a.depth : 0;
    }

private:
    Display* m_x;
    Window m_window = 0;
};

// Pixels with a channel more than 16 of 255 away: what the stacks' pictures
// are held to as well.
int pixels_off(const picture& a, const picture& b) {
    int off = 0;
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
        for (int k = 0; k < 3; ++k)
            if (std::abs(a[i + k] - b[i + k]) > 16) {
                ++off;
                break;
            }
    return off;
}

void say_seen(const std::string& what) {
    std::printf("seen: %s on %s: %s\n", environment("FOREST_DESKTOP").c_str(), current_stack().c_str(), what.c_str());
    std::fflush(stdout);
}

// The program's picture on the display of that name (DISPLAY for the
// program, a plain X window), then Escape.
bool plain_picture(const std::string& display, picture* shown) {
    forest_process forest(copy_assets("plain"), {"DISPLAY=" + display});
    shown_window window(display);
    if (!window.find(k_patience) || !window.settled(shown)) return false;
    run_shell("DISPLAY='" + display + "' xdotool key Escape");
    int status = -1;
    return forest.wait_exit(k_patience, &status) && status == 0;
}

struct reason_case {
    const char* desktop;
    std::vector<std::string> environment;  // for the program, beside the run's
    std::string reason;                    // how the line after "forest: cannot start: " starts
};

std::vector<reason_case> reason_cases() {
    const std::string at = "at display \"" + environment("DISPLAY") + "\"";
    return {
        {"depth-8", {}, "no visual with the colour asked for (8/8/8/8 RGBA: 8 bits each of red, green, blue and "
                        "alpha, double-buffered) on the X screen " + at + ", whose depth is 8 bits"},
        {"no-glx", {}, "no OpenGL on the X server " + at + ": it does not offer GLX"},
        {"indirect-refused", {"LIBGL_ALWAYS_INDIRECT=1"},
         "the X server " + at + " refused the OpenGL context (BadValue (integer parameter out of range for "
                                "operation) on X_GLXCreateContext); LIBGL_ALWAYS_INDIRECT asks for an indirect "
                                "context, which X servers refuse unless started with +iglx"},
        {"indirect-mute", {"LIBGL_ALWAYS_INDIRECT=1"},
         "the OpenGL context answers nothing (it gives no GL version string); LIBGL_ALWAYS_INDIRECT asks for an "
         "indirect context"},
        {"wayland", {"DISPLAY=", "WAYLAND_DISPLAY=" + environment("FOREST_WAYLAND_DISPLAY")},
         "no X display: this SDL 1.2 (classic SDL) needs an X server, such as Xwayland, and DISPLAY is not set"},
    };
}

}  // namespace

// Where no OpenGL window can be had, the program ends at once with status 1
// and one line on standard error that names the cause, the same reason as
// the log's last line (an error line).
TEST(Desktop, WithoutAWindowTheReasonNamesTheCause) {
    const std::string desktop = environment("FOREST_DESKTOP");
    const std::vector<reason_case> cases = reason_cases();
    const auto c = std::find_if(cases.begin(), cases.end(), [&](const reason_case& r) { return desktop == r.desktop; });
    ASSERT_NE(cases.end(), c) << "FOREST_DESKTOP \"" << desktop << "\" is not a desktop without a window; "
                              << "run the desktops through scripts/desktops-smoke.sh";
    const std::string dir = copy_assets("reason");
    forest_process forest(dir, c->environment);
    int status = -1;
    ASSERT_TRUE(forest.wait_exit(k_patience, &status)) << "still running: " << forest.stderr_text();
    const std::string err = forest.stderr_text();
    say_seen("status " + std::to_string(status) + ", " + err.substr(0, err.find('\n')));
    EXPECT_EQ(1, status);
    const std::string line = "forest: cannot start: " + c->reason;
    EXPECT_EQ(0u, err.rfind(line, 0)) << err;
    EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << err;
    const std::vector<std::string> log = read_lines(dir + "/log.txt");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("<!> forest cannot start: " + err.substr(22, err.size() - 23), log.back());
}

// A compositing window manager shows the window as its alpha says: the
// picture must be the one a plain window shows, the ground opaque.
TEST(Desktop, UnderACompositorTheWindowShowsThePlainWindowsPicture) {
    ASSERT_EQ("compositor", environment("FOREST_DESKTOP")) << "run through scripts/desktops-smoke.sh";
    const std::string plain_display = environment("FOREST_PLAIN_DISPLAY");
    ASSERT_NE("", plain_display);
    picture plain, composited;
    ASSERT_TRUE(plain_picture(plain_display, &plain));

    shown_window window(environment("DISPLAY"));
    ASSERT_NE(nullptr, window.display());
    const Atom compositing = XInternAtom(window.display(), "_NET_WM_CM_S0", False);
    ASSERT_TRUE(wait_until(k_patience, [&] { return XGetSelectionOwner(window.display(), compositing) != None; }))
        << "no compositing manager on the display";
    forest_process forest(copy_assets("composited"));
    ASSERT_TRUE(window.find(k_patience)) << forest.stderr_text();
    EXPECT_EQ(32, window.depth()) << "the window is not the ARGB one whose alpha the compositor takes at its word";
    ASSERT_TRUE(window.settled(&composited));
    // Resized, the window beyond the picture is opaque too: black on
    // classic SDL, the ground's dark green on sdl12-compat, not the desktop.
    ASSERT_TRUE(forest.xdotool("windowsize " + std::to_string(window.id()) + " 1000 600"));
    picture resized;
    int width = 0, height = 0;
    ASSERT_TRUE(wait_until(k_patience, [&] { return window.settled(&resized, &width, &height) && width == 1000; }));
    int light = 0;
    for (int y = 0; y < height; ++y)
        for (int x = k_width; x < width; ++x) {
            const uint8_t* p = &resized[(size_t(y) * width + x) * 3];
            light += std::max({p[0], p[1], p[2]}) > 30;
        }
    EXPECT_EQ(0, light) << "pixels of the resized window beyond the picture show something lighter than its dark ground";

    ASSERT_TRUE(forest.xdotool("key Escape"));
    int status = -1;
    ASSERT_TRUE(forest.wait_exit(k_patience, &status));
    EXPECT_EQ(0, status);
    const int off = pixels_off(plain, composited);
    say_seen("status " + std::to_string(status) + " after Escape; " + std::to_string(off) +
             " of 360000 pixels off the plain window's; resized, " + std::to_string(light) +
             " pixels beyond the picture lighter than the ground");
    EXPECT_EQ(0, off);
    if (off) write_ppm(std::string(FOREST_BINARY_DIR) + "/desktop-composited.ppm", k_width, k_height, composited);
}

namespace {

// The 800 x 450 part of a larger picture (width x height) that looks most
// like the plain picture: where a compositor drew the window.
picture best_match(const picture& plain, const picture& larger, int width, int height) {
    auto at = [](const picture& p, int w, int x, int y) { return &p[(size_t(y) * w + x) * 3]; };
    int best = -1, best_x = 0, best_y = 0;
    for (int y = 0; y + k_height <= height; ++y)
        for (int x = 0; x + k_width <= width; ++x) {
            int same = 0;
            for (int sy = 5; sy < k_height; sy += 45)
                for (int sx = 5; sx < k_width; sx += 80)
                    same += std::equal(at(plain, k_width, sx, sy), at(plain, k_width, sx, sy) + 3,
                                       at(larger, width, x + sx, y + sy));
            if (same > best) {
                best = same;
                best_x = x;
                best_y = y;
            }
        }
    picture part;
    for (int y = 0; y < k_height && best >= 0; ++y)
        part.insert(part.end(), at(larger, width, best_x, best_y + y), at(larger, width, best_x + k_width, best_y + y));
    return part;
}

}  // namespace

// With WAYLAND_DISPLAY set and no DISPLAY, sdl12-compat's SDL 2 draws on
// Wayland itself: the picture weston shows is the one a plain X window
// shows, and Escape, which weston hands to the window, ends the program with
// status 0. (The plain window comes second: after a program has had the X
// server's keyboard, weston's clients here get no more keys.)
TEST(Desktop, OnWaylandWithoutAnXDisplaySdl2DrawsThePlainPicture) {
    ASSERT_EQ("wayland", environment("FOREST_DESKTOP")) << "run through scripts/desktops-smoke.sh";
    ASSERT_EQ("sdl12-compat", current_stack()) << "classic SDL 1.2 draws on X alone";
    const std::string x_display = environment("DISPLAY");  // the X server weston's output is a window of
    shown_window weston(x_display);
    ASSERT_TRUE(weston.find(k_patience, "Weston Compositor"));
    picture empty, output;
    int width = 0, height = 0;
    ASSERT_TRUE(weston.settled(&empty, &width, &height));
    ASSERT_TRUE(width >= k_width && height >= k_height) << width << " x " << height;

    const std::string dir = copy_assets("wayland");
    forest_process forest(dir, {"DISPLAY=", "WAYLAND_DISPLAY=" + environment("FOREST_WAYLAND_DISPLAY")});
    ASSERT_TRUE(wait_until(k_patience, [&] { return read_file(dir + "/log.txt").find("<-> Set 800x450 at ") != std::string::npos; }))
        << forest.stderr_text();
    EXPECT_TRUE(maps_library(forest.maps(), "libwayland-client.so")) << "not on Wayland";
    EXPECT_EQ("", stack_mismatch("sdl12-compat", forest.maps(), ""));
    // The window appears with its first frame, once the world is built.
    ASSERT_TRUE(wait_until(k_patience, [&] { return weston.settled(&output, &width, &height) && output != empty; }))
        << "weston never showed the program's window";

    // The keyboard reaches weston's window under the pointer.
    ASSERT_EQ(0, run_shell("xdotool mousemove " + std::to_string(width / 2) + " " + std::to_string(height / 2)));
    int status = -1;
    ASSERT_TRUE(wait_until(k_patience, [&] { return run_shell("xdotool key Escape") == 0 && forest.wait_exit(1, &status); }))
        << "Escape did not end the program";
    EXPECT_EQ(0, status);

    picture plain;
    ASSERT_TRUE(plain_picture(x_display, &plain));
    const int off = pixels_off(plain, best_match(plain, output, width, height));
    say_seen("status " + std::to_string(status) + " after Escape; " + std::to_string(off) +
             " of 360000 pixels off the plain X window's");
    EXPECT_EQ(0, off);
    if (off) write_ppm(std::string(FOREST_BINARY_DIR) + "/desktop-wayland.ppm", width, height, output);
}
