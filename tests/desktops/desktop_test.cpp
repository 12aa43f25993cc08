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

#include <unistd.h>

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

// A pixel (the one at byte `i`) with a channel more than 16 of 255 away:
// what the stacks' pictures are held to as well.
bool pixel_off(const picture& a, const picture& b, size_t i) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(a[i + k] - b[i + k]) > 16) return true;
    return false;
}

int pixels_off(const picture& a, const picture& b) {
    int off = 0;
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) off += pixel_off(a, b, i);
    return off;
}

// The same, counted only right of column `left` and below row `top` of
// pictures `width` pixels wide: a window's part of a desktop, without the
// panel above it, whose clock changes once a minute.
int pixels_off_from(const picture& a, const picture& b, int width, int left, int top) {
    int off = 0;
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
        const size_t pixel = i / 3;
        if (int(pixel % size_t(width)) >= left && int(pixel / size_t(width)) >= top) off += pixel_off(a, b, i);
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
// and one line on standard error that names the cause, ours (whatever SDL's
// own words, such as sdl12-compat's "GLX is not supported" on an 8-bit
// screen): the same reason as the log's one error line, its last, which
// alone reaches standard output.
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
    EXPECT_EQ(1, std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("<!> ", 0) == 0; }))
        << read_file(dir + "/log.txt");
    EXPECT_EQ(log.back() + "\n", forest.stdout_text());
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
    // The pointer waits in a corner of weston's output, away from where
    // the program's window will be.
    // (xdotool's positions are given in weston's window, wherever that stands.)
    const std::string in_weston = "xdotool mousemove --window " + std::to_string(weston.id()) + " ";
    ASSERT_EQ(0, run_shell(in_weston + "5 " + std::to_string(height - 5)));
    ASSERT_TRUE(weston.settled(&empty, &width, &height));

    const std::string dir = copy_assets("wayland");
    forest_process forest(dir, {"DISPLAY=", "WAYLAND_DISPLAY=" + environment("FOREST_WAYLAND_DISPLAY")});
    ASSERT_TRUE(wait_until(k_patience, [&] { return read_file(dir + "/log.txt").find("<-> Set 800x450 at ") != std::string::npos; }))
        << forest.stderr_text();
    EXPECT_TRUE(maps_library(forest.maps(), "libwayland-client.so")) << "not on Wayland";
    EXPECT_EQ("", stack_mismatch("sdl12-compat", forest.maps(), ""));
    // The window appears with its first frame, once the world is built:
    // most of its 360,000 pixels differ from weston's empty desktop (where
    // only the panel's clock changes meanwhile).
    ASSERT_TRUE(wait_until(k_patience, [&] {
        return weston.settled(&output, &width, &height) && pixels_off(empty, output) > 100000;
    })) << "weston never showed the program's window";

    // On Wayland the pointer is the program's only once it is in the window
    // and clicked there. The pointer entering the window, far from its
    // centre, and that click turn nothing (besides the pointer's own
    // picture, which weston draws, a few hundred pixels at most; a turn
    // changes most of the window); the mouse then turns the view. The
    // keyboard then reaches the window under the pointer. (In some runs
    // weston here gives the program's window no pointer events at all, its
    // keys still: the click then hides no pointer, and all is tried again;
    // the turn is asked for only of a run where the click took the pointer.)
    // The window's top-left corner: the first row and column where most of
    // a window's width or height changed (the panel's clock changes a few).
    // Changes are counted from that corner on, so that the clock turning a
    // minute cannot pass for the pointer the click hid.
    std::vector<int> changed_in_row(height), changed_in_column(width);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = (size_t(y) * width + x) * 3;
            const bool changed = !std::equal(&output[at], &output[at] + 3, &empty[at]);
            changed_in_row[y] += changed;
            changed_in_column[x] += changed;
        }
    const int top = int(std::find_if(changed_in_row.begin(), changed_in_row.end(), [](int n) { return n > k_width / 2; }) -
                        changed_in_row.begin());
    const int left = int(std::find_if(changed_in_column.begin(), changed_in_column.end(),
                                      [](int n) { return n > k_height / 2; }) -
                         changed_in_column.begin());
    ASSERT_TRUE(left < width && top < height);
    int off_entered = 0, off_clicked = 0, off_turned = 0;
    for (int attempt = 0; attempt < 3 && off_clicked == 0; ++attempt) {
        picture outside, entered, clicked, turned;
        ASSERT_EQ(0, run_shell(in_weston + "5 " + std::to_string(height - 5)));
        ASSERT_TRUE(weston.settled(&outside, &width, &height));
        ASSERT_EQ(0, run_shell(in_weston + std::to_string(left + 100) + " " + std::to_string(top + 100)));
        ASSERT_TRUE(weston.settled(&entered, &width, &height));
        off_entered = pixels_off_from(outside, entered, width, left, top);
        EXPECT_LT(off_entered, 5000) << "the pointer's entry turned the view";
        ASSERT_EQ(0, run_shell("xdotool click 1"));
        ASSERT_TRUE(weston.settled(&clicked, &width, &height));
        off_clicked = pixels_off_from(entered, clicked, width, left, top);
        EXPECT_LT(off_clicked, 5000) << "the click turned the view";
        ASSERT_EQ(0, run_shell("xdotool mousemove_relative -- 150 0"));
        ASSERT_TRUE(weston.settled(&turned, &width, &height));
        off_turned = pixels_off_from(clicked, turned, width, left, top);
    }
    const bool pointer_reached = off_clicked > 0;  // the click hid the pointer
    if (pointer_reached) {
        EXPECT_GT(off_turned, 10000) << "the mouse does not turn the view";
    }
    int status = -1;
    ASSERT_TRUE(wait_until(k_patience, [&] { return run_shell("xdotool key Escape") == 0 && forest.wait_exit(1, &status); }))
        << "Escape did not end the program";
    EXPECT_EQ(0, status);

    picture plain;
    ASSERT_TRUE(plain_picture(x_display, &plain));
    const int off = pixels_off(plain, best_match(plain, output, width, height));
    say_seen("status " + std::to_string(status) + " after Escape; " + std::to_string(off) +
             " of 360000 pixels off the plain X window's; the pointer's entry changed " + std::to_string(off_entered) +
             " pixels of weston's output, the click " + std::to_string(off_clicked) + ", a move of the mouse " +
             std::to_string(off_turned) +
             (pointer_reached ? "" : " (weston gave the program's window no pointer events in 3 tries)"));
    EXPECT_EQ(0, off);
    if (off) write_ppm(std::string(FOREST_BINARY_DIR) + "/desktop-wayland.ppm", width, height, output);
}

namespace {

// A plain window of the test's own, named "other", in the screen's
// bottom-right corner, clear of the program's window: the one a person makes
// active instead of the program's. It notes the keys it gets.
class other_window {
public:
    explicit other_window(Display* x) : m_x(x) {
        left = DisplayWidth(x, DefaultScreen(x)) - 310;
        top = DisplayHeight(x, DefaultScreen(x)) - 210;
        m_window = XCreateSimpleWindow(x, DefaultRootWindow(x), left, top, 300, 200, 0, 0, 0xffffff);
        XStoreName(x, m_window, "other");
        XSizeHints hints = {};
        hints.flags = USPosition;
        hints.x = left;
        hints.y = top;
        XSetWMNormalHints(x, m_window, &hints);
        XSelectInput(x, m_window, KeyPressMask | StructureNotifyMask);
        XMapWindow(x, m_window);
        XSync(x, False);
    }
    ~other_window() {
        XDestroyWindow(m_x, m_window);
        XSync(m_x, False);
    }
    unsigned long id() const { return m_window; }
    // The keys pressed in it so far, by name ("w", "Escape"), a key held
    // (and repeated) once.
    std::vector<std::string> keys() {
        XSync(m_x, False);
        XEvent e;
        while (XCheckWindowEvent(m_x, m_window, KeyPressMask, &e)) {
            const char* name = XKeysymToString(XLookupKeysym(&e.xkey, 0));
            if (name && (m_keys.empty() || m_keys.back() != name)) m_keys.push_back(name);
        }
        return m_keys;
    }
    int left = 0, top = 0;

private:
    Display* m_x;
    Window m_window;
    std::vector<std::string> m_keys;
};

// The camera's position that the window's title shows ("pos: x, y, z");
// empty when the title holds none.
std::string title_position(forest_process& forest) {
    const std::string title = forest.title();
    const size_t at = title.find("pos: ");
    return at == std::string::npos ? std::string() : title.substr(at);
}

// The same, once it has stayed the same for a second.
std::string settled_position(forest_process& forest) {
    std::string seen;
    wait_until(k_patience, [&] {
        const std::string first = title_position(forest);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        seen = title_position(forest);
        return !seen.empty() && seen == first;
    });
    return seen;
}

float title_fps(forest_process& forest) {
    float fps = -1;
    std::sscanf(forest.title().c_str(), "fps: %f", &fps);
    return fps;
}

// The processor time the process has used so far (all its threads), in seconds.
double cpu_seconds(int pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(')');
    if (end == std::string::npos) return -1;
    unsigned long user = 0, system = 0;
    if (std::sscanf(stat.c_str() + end + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
        return -1;
    return double(user + system) / sysconf(_SC_CLK_TCK);
}

// The processor time the process uses a second, over a few seconds.
double cpu_per_second(int pid) {
    const double before = cpu_seconds(pid);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    return (cpu_seconds(pid) - before) / 3;
}

bool log_says(const std::string& dir, const std::string& text) {
    return wait_until(k_patience, [&] { return read_file(dir + "/log.txt").find(text) != std::string::npos; });
}

std::string text_of(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

}  // namespace

// Under a window manager, another window made active takes the keyboard and
// the pointer from the program at once: a key held down stops walking, keys
// and motion meant for the other window reach it and leave the program's
// camera and view as they were, and Escape there does not end the program.
// Active again, the program turns nothing until a click takes the pointer;
// then the mouse turns it as before.
TEST(Desktop, AnotherActiveWindowTakesTheKeysAndThePointer) {
    ASSERT_EQ("window-manager", environment("FOREST_DESKTOP")) << "run through scripts/desktops-smoke.sh";
    shown_window window(environment("DISPLAY"));
    ASSERT_NE(nullptr, window.display());
    forest_process forest(copy_assets("focus"));
    ASSERT_TRUE(forest.wait_for_window()) << forest.stderr_text();
    ASSERT_TRUE(window.find(k_patience)) << forest.stderr_text();
    // Whether a window manager leaves the focus with a new window is its
    // own affair: as a person does, make the window active and click in it.
    const std::string id = std::to_string(window.id());
    ASSERT_TRUE(forest.xdotool("windowactivate --sync " + id + " mousemove --window " + id + " 400 225 click 1"));
    picture start;
    ASSERT_TRUE(window.settled(&start));
    const std::string first = settled_position(forest);

    // W held in the program walks it; the other window, made active, stops it.
    struct key_up {
        const forest_process& forest;
        ~key_up() { forest.xdotool("keyup w"); }  // however the test ends
    } release{forest};
    ASSERT_TRUE(forest.xdotool("keydown w"));
    ASSERT_TRUE(wait_until(k_patience, [&] { return title_position(forest) != first; })) << "W does not walk";
    other_window other(window.display());
    ASSERT_TRUE(forest.xdotool("windowactivate --sync " + std::to_string(other.id())));
    const std::string stopped = settled_position(forest);
    EXPECT_NE(first, stopped) << "W did not walk the program";
    ASSERT_TRUE(forest.xdotool("keyup w"));
    picture before;
    ASSERT_TRUE(window.settled(&before));

    // Keys and motion meant for the other window.
    ASSERT_TRUE(forest.xdotool("keydown w sleep 1 keyup w"));
    ASSERT_TRUE(forest.xdotool("mousemove " + std::to_string(other.left + 150) + " " + std::to_string(other.top + 100) +
                               " mousemove_relative -- 100 50 mousemove_relative -- -200 -100 mousemove 5 5 "
                               "mousemove_relative -- 50 50"));
    ASSERT_TRUE(forest.xdotool("key Escape"));
    ASSERT_TRUE(wait_until(k_patience, [&] { return other.keys().size() >= 2; }));
    int status = -1;
    EXPECT_FALSE(forest.wait_exit(2, &status)) << "Escape meant for the other window ended the program";
    const std::string after_keys = settled_position(forest);
    picture after;
    ASSERT_TRUE(window.settled(&after));
    const int off = pixels_off(before, after);
    EXPECT_EQ(stopped, after_keys) << "the camera moved with keys meant for the other window";
    EXPECT_EQ(0, off) << "the view changed with keys and motion meant for the other window";
    EXPECT_EQ((std::vector<std::string>{"w", "Escape"}), other.keys());

    // Active again: no turn from the focus coming back, nor from the click
    // that takes the pointer; the mouse turns the view again. (The window
    // manager may still take the first click for itself: a click that took
    // nothing is given again.)
    ASSERT_TRUE(forest.xdotool("windowactivate --sync " + id));
    int off_clicked = 0, off_turned = 0;
    for (int click = 0; click < 3 && off_turned == 0 && off_clicked == 0; ++click) {
        ASSERT_TRUE(forest.xdotool("mousemove --window " + id + " 600 300 click 1"));
        picture clicked, turned;
        ASSERT_TRUE(window.settled(&clicked));
        off_clicked = pixels_off(before, clicked);
        ASSERT_TRUE(forest.xdotool("mousemove_relative -- 150 0"));
        ASSERT_TRUE(window.settled(&turned));
        off_turned = pixels_off(clicked, turned);
    }
    EXPECT_EQ(0, off_clicked) << "the focus coming back or the click turned the view";
    EXPECT_GT(off_turned, 1000) << "the mouse does not turn the view after a click";

    ASSERT_TRUE(forest.xdotool("key Escape"));
    ASSERT_TRUE(forest.wait_exit(k_patience, &status)) << "Escape in the program's window did not end it";
    EXPECT_EQ(0, status);
    say_seen("W walked from " + first + " to " + stopped + " and stopped when the other window became active; "
             "the other window got \"" + text_of(other.keys()) + "\"; camera " +
             (after_keys == stopped ? "unchanged" : "at " + after_keys) + ", " + std::to_string(off) +
             " pixels changed by its keys and motion, " + std::to_string(off_clicked) +
             " by the focus coming back and the click; status " + std::to_string(status) + " after Escape");
}

// Iconified, the program waits for events instead of drawing: it uses a
// small part of the processor time it uses shown. Restored, it shows the
// view it left, turned by nothing, and the status line shows the frame
// rate it draws at. The window's close, sent while it is iconified, ends it.
TEST(Desktop, IconifiedItWaitsAndComesBackAsItWas) {
    ASSERT_EQ("window-manager", environment("FOREST_DESKTOP")) << "run through scripts/desktops-smoke.sh";
    shown_window window(environment("DISPLAY"));
    ASSERT_NE(nullptr, window.display());
    const std::string dir = copy_assets("iconify");
    forest_process forest(dir);
    ASSERT_TRUE(forest.wait_for_window()) << forest.stderr_text();
    ASSERT_TRUE(window.find(k_patience)) << forest.stderr_text();
    picture before;
    ASSERT_TRUE(window.settled(&before));
    const std::string position = settled_position(forest);
    const float fps_shown = title_fps(forest);
    const double cpu_shown = cpu_per_second(forest.pid());

    const std::string id = std::to_string(forest.window());
    ASSERT_TRUE(forest.xdotool("windowminimize --sync " + id));
    ASSERT_TRUE(log_says(dir, "<-> window put away: ")) << "the program did not see the window iconified";
    const double cpu_iconified = cpu_per_second(forest.pid());
    EXPECT_LT(cpu_iconified, cpu_shown / 10) << "iconified, it uses " << cpu_iconified << " s a second; shown "
                                              << cpu_shown;

    ASSERT_TRUE(forest.xdotool("windowactivate --sync " + id));
    ASSERT_TRUE(log_says(dir, "<-> window shown again")) << read_file(dir + "/log.txt");
    picture after;
    ASSERT_TRUE(window.settled(&after));
    const int off = pixels_off(before, after);
    EXPECT_EQ(0, off) << "the restore turned the view";
    EXPECT_EQ(position, settled_position(forest));
    // The frame rate shown again is the one drawn, not a count of the frames
    // before the window was put away (load may slow the machine meanwhile).
    float fps_restored = 0;
    EXPECT_TRUE(wait_until(k_patience, [&] { return (fps_restored = title_fps(forest)) > fps_shown / 3; }))
        << "shown " << fps_shown << " frames a second, restored " << fps_restored;

    ASSERT_TRUE(forest.xdotool("windowminimize --sync " + id));
    ASSERT_TRUE(wait_until(k_patience, [&] {
        const std::string log = read_file(dir + "/log.txt");
        return log.find("<-> window put away: ") != log.rfind("<-> window put away: ");
    }));
    ASSERT_TRUE(send_close_request(forest.window()));
    int status = -1;
    ASSERT_TRUE(forest.wait_exit(k_patience, &status)) << "the close did not end the iconified program";
    EXPECT_EQ(0, status);
    char figures[200];
    std::snprintf(figures, sizeof figures,
                  "CPU %.3f s a second shown, %.4f iconified (%.1f %%); %d pixels changed by the restore; "
                  "%.0f frames a second before, %.0f after; status %d after the close while iconified",
                  cpu_shown, cpu_iconified, 100 * cpu_iconified / cpu_shown, off, fps_shown, fps_restored, status);
    say_seen(figures);
}
