// The program as a person starts and ends it.
#include "forest_process.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>

using namespace test_support;

namespace {

void require_display() {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "no X display; run the tests through ./test.sh, which starts Xvfb";
}

}  // namespace

TEST(Startup, RunsUntilEscapeThenExitsWithStatusZero) {
    require_display();
    const std::string dir = make_directory("run");
    forest_process forest(dir);
    ASSERT_TRUE(forest.wait_for_window()) << forest.stderr_text();
    int status = -1;
    EXPECT_FALSE(forest.wait_exit(1.0, &status)) << "forest ended on its own";
    ASSERT_TRUE(forest.xdotool("key Escape"));
    ASSERT_TRUE(forest.wait_exit(2.0, &status)) << "no exit within two seconds of Escape";
    EXPECT_EQ(0, status);
    EXPECT_EQ(0u, read_file(dir + "/log.txt").rfind("<-> NEW SESSION\n", 0)) << read_file(dir + "/log.txt");
}

TEST(Startup, WithoutADisplayExitsOneWithOneClearLine) {
    const std::string dir = make_directory("nodisplay");
    forest_process forest(dir, {"DISPLAY=", "SDL_VIDEODRIVER="});
    int status = -1;
    ASSERT_TRUE(forest.wait_exit(10.0, &status));
    EXPECT_EQ(1, status);
    const std::string err = forest.stderr_text();
    EXPECT_NE(std::string::npos, err.find("DISPLAY")) << err;
    EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << err;
    EXPECT_EQ("", forest.stdout_text()) << "nothing may be drawn on the terminal";
}
