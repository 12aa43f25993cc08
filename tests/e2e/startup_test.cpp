// The program as a person starts and ends it.
#include "forest_process.h"
#include "stack_facts.h"

#include "base/log_text.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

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

// A start that cannot open a window ends at once with status 1, one line on
// standard error saying why (after SDL's own line, when SDL's video could not
// start), and the same reason as the log's last line (an error line, which
// standard output echoes; nothing else reaches the terminal: no text-mode
// video driver draws on it).
TEST(Startup, WithoutADisplayOrVideoModeExitsOneSayingWhyOnStandardErrorAndInTheLog) {
    const std::string silent = silent_display();
    ASSERT_NE("", silent) << "every display from :10 to :79 answers";
    const struct {
        const char* name;
        std::vector<std::string> environment;
        bool sdl_line;       // SDL's "Failed initializing SDL Video : ..." comes first
        std::string reason;  // how the reason starts ...
        std::string ending;  // ... and ends
    } cases[] = {
        {"no-display", {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, false, "no display: DISPLAY is not set.",
         "./run.sh, which starts a private Xvfb when there is no display."},
        // SDL's dummy driver starts but has no OpenGL video mode.
        {"no-video-mode", {"SDL_VIDEODRIVER=dummy"}, false, "the OpenGL window could not be opened (",
         "; asked for depth buffers of 32, 24 and 16 bits)"},
        {"no-server", {"DISPLAY=" + silent, "SDL_VIDEODRIVER="}, true,
         "no X server answered at the display \"" + silent + "\" that DISPLAY names", ""},
        // The display's name, escaped: it cannot clear the terminal.
        {"no-server-escaped", {"DISPLAY=" + silent + "\x1b[2J", "SDL_VIDEODRIVER="}, true,
         "no X server answered at the display \"" + silent + "\\x1b[2J\" that DISPLAY names", ""},
    };
    for (const auto& c : cases) {
        const std::string dir = make_directory(c.name);
        forest_process forest(dir, c.environment);
        int status = -1;
        ASSERT_TRUE(forest.wait_exit(k_patience, &status)) << c.name;
        EXPECT_EQ(1, status) << c.name;
        std::string err = forest.stderr_text();
        EXPECT_EQ(c.sdl_line ? 2 : 1, std::count(err.begin(), err.end(), '\n')) << c.name << ": " << err;
        if (c.sdl_line) {
            EXPECT_EQ(0u, err.rfind("Failed initializing SDL Video : ", 0)) << c.name << ": " << err;
            err = err.substr(err.find('\n') + 1);
        }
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
        const std::string out = forest.stdout_text();
        EXPECT_NE(std::string::npos, out.find(last_line)) << c.name << ": " << out;
        for (size_t at = 0; at < out.size(); at = out.find('\n', at) + 1)
            EXPECT_EQ(0u, out.compare(at, 4, "<!> ")) << c.name << ": only echoed log errors: " << out;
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
