// The pointer as a person gets it back from the real program and gives it
// again: Ctrl or Alt lets it go, a click in the window takes it back.
#include "forest_process.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace test_support;

namespace pointer_test {

// The test's own connection to the display of the test run.
Display* display() {
    static Display* d = XOpenDisplay(nullptr);
    return d;
}

struct point {
    int x, y;
};

point pointer_position() {
    Window root, child;
    int x = -1, y = -1, wx, wy;
    unsigned int mask;
    XQueryPointer(display(), DefaultRootWindow(display()), &root, &child, &x, &y, &wx, &wy, &mask);
    return {x, y};
}

// The window's top-left corner on the screen.
point window_origin(unsigned long window) {
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display(), window, DefaultRootWindow(display()), 0, 0, &x, &y, &child);
    return {x, y};
}

// Whether the cursor the screen shows has a visible pixel: a hidden cursor
// is a blank one.
bool cursor_shown() {
    XFixesCursorImage* image = XFixesGetCursorImage(display());
    if (!image) return false;
    bool shown = false;
    for (int i = 0; i < image->width * image->height && !shown; ++i) shown = (image->pixels[i] >> 24) != 0;
    XFree(image);
    return shown;
}

bool xdotool(const std::string& arguments) { return run_shell("xdotool " + arguments) == 0; }

}  // namespace pointer_test

// Ctrl and Alt (as a person tries them, and as Ctrl+Alt or Alt+Tab begin)
// let the pointer go: shown, free to leave the window, and moving over the
// window turns nothing. A click in the window takes it back, hidden again,
// without turning the view; from then on the mouse turns it. Escape still
// quits.
TEST(Pointer, CtrlOrAltLetsThePointerGoAndAClickTakesItBack) {
    using namespace pointer_test;
    require_display();
    ASSERT_NE(nullptr, display());
    ASSERT_TRUE(xdotool("mousemove 400 225"));
    forest_process forest(copy_assets("pointer"));
    ASSERT_TRUE(forest.wait_for_window()) << forest.stderr_text();
    const point origin = window_origin(forest.window());
    // Level with the window centre: the confined moves there turn the view
    // without tipping it towards the ground, where turning would change nothing.
    const point outside{origin.x + 900, origin.y + 225};
    std::vector<uint8_t> picture;
    // The picture once it has stopped changing for a second, time for
    // several frames on a busy machine: every frame after the last move has
    // been drawn.
    auto settled_picture = [&] {
        std::vector<uint8_t> a, b, c;
        int w = 0, h = 0;
        wait_until(k_patience, [&] {
            grab_window_rgb(forest.window(), &w, &h, &a);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            grab_window_rgb(forest.window(), &w, &h, &b);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            grab_window_rgb(forest.window(), &w, &h, &c);
            return a == b && b == c;
        });
        return c;
    };

    for (const char* key : {"ctrl", "alt"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(wait_until(k_patience, [] { return !cursor_shown(); })) << "the pointer is hidden while the window has it";
        ASSERT_TRUE(xdotool("mousemove " + std::to_string(outside.x) + " " + std::to_string(outside.y)));
        const point confined = pointer_position();
        EXPECT_TRUE(confined.x < origin.x + 800 && confined.y < origin.y + 450)
            << "a taken pointer stays in the window: " << confined.x << ", " << confined.y;
        picture = settled_picture();

        ASSERT_TRUE(xdotool(std::string("key ") + key));
        ASSERT_TRUE(wait_until(k_patience, [] { return cursor_shown(); })) << "the pointer is shown once let go";
        ASSERT_TRUE(xdotool("mousemove " + std::to_string(outside.x) + " " + std::to_string(outside.y)));
        const point free = pointer_position();
        EXPECT_TRUE(free.x == outside.x && free.y == outside.y)
            << "a free pointer leaves the window: " << free.x << ", " << free.y;
        // Across the window and back: the view does not turn.
        const point inside{origin.x + 100, origin.y + 100};
        ASSERT_TRUE(xdotool("mousemove " + std::to_string(inside.x) + " " + std::to_string(inside.y)));
        ASSERT_TRUE(xdotool("mousemove_relative -- 500 250"));
        EXPECT_TRUE(cursor_shown());
        EXPECT_EQ(picture, settled_picture()) << "the view turned with a free pointer";

        // The click takes the pointer back and only centres it.
        ASSERT_TRUE(xdotool("mousemove " + std::to_string(inside.x) + " " + std::to_string(inside.y) + " click 1"));
        ASSERT_TRUE(wait_until(k_patience, [] { return !cursor_shown(); })) << "a click takes the pointer back";
        EXPECT_EQ(picture, settled_picture()) << "the click turned the view";
        ASSERT_TRUE(xdotool("mousemove_relative -- 200 0"));
        EXPECT_TRUE(wait_until(k_patience, [&] { return settled_picture() != picture; })) << "the mouse turns the view again";
    }

    ASSERT_TRUE(xdotool("key Escape"));
    int status = -1;
    ASSERT_TRUE(forest.wait_exit(k_patience, &status)) << "no exit after Escape";
    EXPECT_EQ(0, status);
}
