// Escape while the data folder loads: a folder of honest pictures that take
// seconds to decode (a model of nine large progressive skins) must not keep
// the program from answering. The load stops in the picture at hand, the
// log says so once, nothing after it is loaded, and the program ends with
// status 0, as after an Escape in a frame.
#include "forest_process.h"
#include "hostile_inputs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace test_support;

namespace {

const int k_skins = 9;

int count_lines_with(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A model of one small triangle a skin, each skin its own copy of one
// 2048 x 2048 arithmetic-coded progressive JPEG (a few tenths of a second
// each to decode; all of them together take almost the whole allowance).
void write_slow_folder(const std::string& dir) {
    const hostile::bytes skin = hostile::jpeg(2048, 2048, 3, hostile::jpeg_coding::arithmetic_progressive);
    std::vector<hostile::surface_shape> surfaces;
    for (int i = 0; i < k_skins; ++i) {
        const std::string name = "models/mapobjects/oak/skin" + std::to_string(i) + ".jpg";
        ASSERT_TRUE(hostile::save(dir + "/" + name, skin));
        hostile::surface_shape part = hostile::surface("part" + std::to_string(i), 3, {name});
        part.positions = {0, 0, 0, 64, 0, 0, 0, 0, 64};  // a small triangle, one unit a side
        part.corners = {0, 1, 2};
        part.triangles = 1;
        surfaces.push_back(part);
    }
    ASSERT_TRUE(hostile::save(dir + "/models/mapobjects/oak/oak3.md3", hostile::md3(surfaces)));
}

}  // namespace

TEST(LoadingQuit, EscapeWhileTheFolderLoadsStopsTheLoadAndEndsTheProgram) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "no X display; run the tests through ./test.sh, which starts Xvfb";
    const std::string dir = copy_assets("slow-skins");
    write_slow_folder(dir);
    ASSERT_EQ(0, run_shell("xdotool mousemove 400 225"));
    forest_process forest(dir);
    const std::string log = dir + "/log.txt";
    // Escape once the second skin is being decoded: seven more would follow.
    ASSERT_TRUE(wait_until(k_patience, [&] { return read_file(log).find("loading models/mapobjects/oak/skin1.jpg") !=
                                            std::string::npos; }))
        << read_file(log);
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(forest.xdotool("key Escape"));
    int status = -1;
    ASSERT_TRUE(forest.wait_exit(k_patience, &status)) << "no exit after Escape";
    const double answered = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    std::printf("Escape while loading answered in %.2f s\n", answered);
    EXPECT_EQ(0, status) << forest.stderr_text();

    const std::string text = read_file(log);
    EXPECT_EQ(1, count_lines_with(text, "<-> loading stopped: quit requested")) << text;
    EXPECT_EQ(0, count_lines_with(text, "<!> ")) << text;
    EXPECT_LT(count_lines_with(text, "loaded successfully"), 1 + k_skins) << text;
    EXPECT_EQ(std::string::npos, text.find("skin" + std::to_string(k_skins - 1) + ".jpg loaded successfully"))
        << text;
    // Nothing after the line: no picture loaded, no frame drawn.
    const std::string after = text.substr(text.find("loading stopped"));
    EXPECT_EQ(std::string::npos, after.find("loaded")) << after;
    EXPECT_EQ(std::string::npos, after.find("binded")) << after;
}
