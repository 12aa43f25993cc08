// forest-bench flies a few frames in each mode and writes every figure.
#include "forest_process.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace test_support;

TEST(BenchSmoke, AFewFramesInEachModeGiveACompleteJsonReport) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "no X display; run the tests through ./test.sh, which starts Xvfb";
    const std::string dir = make_directory("bench");
    const std::string json = dir + "/figures.json", shot = dir + "/shot.png";
    const int pid = spawn_process({std::string(FOREST_BINARY_DIR) + "/forest-bench", "--frames", "6", "--quiet",
                                   "--json", json, "--screenshot", shot, "--screenshot-frame", "5"},
                                  dir, {}, dir + "/out.txt", dir + "/err.txt");
    int status = -1;
    ASSERT_TRUE(wait_for_exit(pid, 120, &status)) << read_file(dir + "/err.txt");
    EXPECT_EQ(0, status) << read_file(dir + "/err.txt");

    const std::string report = read_file(json);
    for (const char* mode : {"\"impostors\": {", "\"meshes\": {", "\"floor\": {"})
        EXPECT_NE(std::string::npos, report.find(mode)) << mode << "\n" << report;
    for (const char* key :
         {"\"frames\": 6", "\"first_frame_ms\"", "\"median_ms\"", "\"p95_ms\"", "\"worst_ms\"", "\"first_turn_worst_ms\"",
          "\"update_us\"", "\"update_us_placed\"", "\"caption_us_placed\"", "\"cull_us\"", "\"triangles\"",
          "\"visible\"", "\"near\"", "\"far\"", "\"peak_rss_mib\"", "\"peak_rss_turn_mib\"", "\"rss_window_mib\"",
          "\"placed_vertex_mib\"", "\"texture_gl_mib\"", "\"heap_turn_mib\"",
          "\"ratios\"", "\"impostors_over_meshes_median\"", "\"impostors_over_floor_median\""})
        EXPECT_NE(std::string::npos, report.find(key)) << key << "\n" << report;
    EXPECT_EQ(std::string::npos, report.find("nan")) << report;

    const std::string png = read_file(shot);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), png.substr(0, 8));
    // The table on standard output names every figure.
    EXPECT_NE(std::string::npos, read_file(dir + "/out.txt").find("frame time, median (ms)"));
}
