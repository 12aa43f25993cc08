// forest-bench flies a few frames in each mode and writes every figure.
#include "forest_process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

using namespace test_support;

// Started, as run.sh starts it, inside a folder of assets that holds the
// program's log.txt: the bench and its flights (child processes started in
// the same folder) log elsewhere and leave that log.txt as it was.
TEST(BenchSmoke, AFewFramesInEachModeGiveACompleteJsonReport) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "no X display; run the tests through ./test.sh, which starts Xvfb";
    const std::string dir = make_directory("bench");
    const std::string data = copy_assets("bench-data");
    const std::string program_log = "<-> NEW SESSION\n<-> what the program wrote\n";
    ASSERT_TRUE(write_text(data + "/log.txt", program_log));
    const std::string json = dir + "/figures.json", shot = dir + "/shot.png";
    const int pid = spawn_process({std::string(FOREST_BINARY_DIR) + "/forest-bench", "--frames", "6", "--quiet",
                                   "--json", json, "--screenshot", shot, "--screenshot-frame", "5", "--data", data,
                                   "--log", dir + "/bench.log"},
                                  data, {}, dir + "/out.txt", dir + "/err.txt");
    int status = -1;
    ASSERT_TRUE(wait_for_exit(pid, 120, &status)) << read_file(dir + "/err.txt");
    EXPECT_EQ(0, status) << read_file(dir + "/err.txt");
    EXPECT_EQ(program_log, read_file(data + "/log.txt")) << "forest-bench changed the program's log";
    EXPECT_NE(std::string::npos, read_file(dir + "/bench.log").find("forest-bench: the floor flight"));

    const std::string report = read_file(json);
    for (const char* mode : {"\"impostors\": {", "\"meshes\": {", "\"floor\": {"})
        EXPECT_NE(std::string::npos, report.find(mode)) << mode << "\n" << report;
    for (const char* key :
         {"\"frames\": 6", "\"first_frame_ms\"", "\"median_ms\"", "\"p95_ms\"", "\"worst_ms\"", "\"first_turn_worst_ms\"",
          "\"update_us\"", "\"update_us_placed\"", "\"caption_us_placed\"", "\"cull_us\"", "\"triangles\"",
          "\"visible\"", "\"near\"", "\"far\"", "\"peak_rss_mib\"", "\"peak_rss_turn_mib\"", "\"rss_window_mib\"",
          "\"placed_vertex_mib\"", "\"texture_gl_mib\"", "\"heap_turn_mib\"", "\"frame_cpu_ms\"", "\"flight_s\"",
          "\"frame_cpu_p95_ms\"", "\"first_turn_worst_cpu_ms\"",
          "\"ratios\"", "\"impostors_over_meshes_median\"", "\"impostors_over_floor_median\"",
          "\"first_turn_worst_cpu_over_p95\""})
        EXPECT_NE(std::string::npos, report.find(key)) << key << "\n" << report;
    EXPECT_EQ(std::string::npos, report.find("nan")) << report;

    const std::string png = read_file(shot);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), png.substr(0, 8));
    // The table on standard output names every figure.
    EXPECT_NE(std::string::npos, read_file(dir + "/out.txt").find("frame time, median (ms)"));
}

// --compare and --distances on a short flight: the picture figures of every
// compared flight, the curve, the pictures next to the JSON, and a log of the
// bench's own that leaves the asset folder's log.txt alone.
TEST(BenchSmoke, ComparedFlightsGiveThePictureFiguresTheCurveAndThePictures) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "no X display; run the tests through ./test.sh, which starts Xvfb";
    const std::string dir = make_directory("bench-compare");
    const std::string data = copy_assets("bench-compare-data");
    const std::string json = dir + "/compare.json", log = dir + "/bench.log";
    const int pid =
        spawn_process({std::string(FOREST_BINARY_DIR) + "/forest-bench", "--frames", "4", "--quiet", "--mode",
                       "impostors", "--distances", "30,60", "--json", json, "--data", data, "--log", log},
                      dir, {}, dir + "/out.txt", dir + "/err.txt");
    int status = -1;
    ASSERT_TRUE(wait_for_exit(pid, 180, &status)) << read_file(dir + "/err.txt");
    ASSERT_EQ(0, status) << read_file(dir + "/err.txt");

    const std::string report = read_file(json);
    for (const char* key :
         {"\"impostors\": {", "\"meshes\": {", "\"impostors at 30\": {", "\"diff_mean_median\"", "\"diff_mean_p95\"",
          "\"diff_mean_worst\"", "\"psnr_median_db\"", "\"psnr_p95_db\"", "\"psnr_worst_db\"",
          "\"share_over_median_pct\"", "\"popping\"", "\"popping_frame\"", "\"worst_diff_frame\"",
          "\"per_frame\"", "\"extra_change\"", "\"switch_curve\"",
          "{\"distance\": 30,", "{\"distance\": 60,", "\"time_ratio\""})
        EXPECT_NE(std::string::npos, report.find(key)) << key << "\n" << report;
    for (const char* bad : {"nan", "inf"}) EXPECT_EQ(std::string::npos, report.find(bad)) << report;

    // Pictures of the program's distance, next to the JSON.
    for (const char* name :
         {"worst-impostors", "worst-meshes", "worst-difference", "popping-before", "popping-after"}) {
        const std::string png = read_file(dir + "/compare-" + name + ".png");
        ASSERT_GT(png.size(), 8u) << name;
        EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), png.substr(0, 8)) << name;
    }
    const std::string table = read_file(dir + "/out.txt");
    for (const char* text : {"difference to meshes, median (0-255)", "PSNR to meshes, median (dB)", "time ratio"})
        EXPECT_NE(std::string::npos, table.find(text)) << text << "\n" << table;

    // Every flight (meshes, impostors, impostors at 30) added its session to
    // the bench's log; the asset folder got no log.txt.
    const std::string text = read_file(log);
    size_t sessions = 0;
    for (size_t at = text.find("NEW SESSION"); at != std::string::npos; at = text.find("NEW SESSION", at + 1))
        ++sessions;
    EXPECT_EQ(4u, sessions) << text;  // the bench's own start and three flights
    struct stat st;
    EXPECT_NE(0, stat((data + "/log.txt").c_str(), &st)) << "forest-bench wrote a log.txt in the asset folder";
}

// --trees: the same flight over forests of other sizes; the JSON has one
// entry per count, in increasing order, and the table shows them all.
TEST(BenchSmoke, TreeCountsGiveOneEntryEachAndBadCountsAreRefused) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "no X display; run the tests through ./test.sh, which starts Xvfb";
    const std::string dir = make_directory("bench-trees");
    const std::string bench = std::string(FOREST_BINARY_DIR) + "/forest-bench";
    const std::string json = dir + "/trees.json";
    const int pid = spawn_process({bench, "--frames", "3", "--quiet", "--mode", "impostors", "--trees", "1000,5000,200",
                                   "--json", json, "--log", dir + "/bench.log"},
                                  dir, {}, dir + "/out.txt", dir + "/err.txt");
    int status = -1;
    ASSERT_TRUE(wait_for_exit(pid, 120, &status)) << read_file(dir + "/err.txt");
    ASSERT_EQ(0, status) << read_file(dir + "/err.txt");

    const std::string report = read_file(json);
    EXPECT_NE(std::string::npos, report.find("\"trees\": 5000,")) << "the figures table's forest\n" << report;
    size_t at = report.find("\"tree_counts\"");
    ASSERT_NE(std::string::npos, at) << report;
    double visible[3] = {};
    int i = 0;
    for (int n : {200, 1000, 5000}) {
        at = report.find("{\"trees\": " + std::to_string(n) + ", \"modes\": {\"impostors\": {", at);
        ASSERT_NE(std::string::npos, at) << n << " missing or out of order\n" << report;
        for (const char* key : {"\"median_ms\"", "\"p95_ms\"", "\"cull_us\"", "\"far\"", "\"near\"",
                                "\"peak_rss_mib\""})
            EXPECT_NE(std::string::npos, report.find(key, at)) << n << " " << key;
        const size_t v = report.find("\"visible\": ", at);
        ASSERT_NE(std::string::npos, v);
        visible[i++] = std::atof(report.c_str() + v + 11);
    }
    EXPECT_LE(visible[0], 200);
    EXPECT_LT(visible[0], visible[1]) << "more trees in view in a denser forest";
    EXPECT_LT(visible[1], visible[2]);
    const std::string table = read_file(dir + "/out.txt");
    EXPECT_NE(std::string::npos, table.find("forest size")) << table;
    EXPECT_NE(std::string::npos, table.find("5000 trees, each figure")) << table;

    for (const char* bad : {"100001", "-1", "1,,2", "12x", "", ","}) {
        const int p = spawn_process({bench, "--trees", bad}, dir, {}, dir + "/bad-out.txt", dir + "/bad-err.txt");
        ASSERT_TRUE(wait_for_exit(p, 10, &status)) << bad;
        EXPECT_EQ(2, status) << bad;
        EXPECT_NE(std::string::npos, read_file(dir + "/bad-err.txt").find("--trees needs")) << bad;
    }
}

// Every micro-benchmark runs through once without an error of its own: a
// benchmark whose work fails (a picture its loader refuses, say) reports the
// error and measures nothing, and Google Benchmark still ends with status 0.
TEST(BenchSmoke, EveryMicroBenchmarkRunsWithoutAnError) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "no X display; run the tests through ./test.sh, which starts Xvfb";
    const std::string dir = make_directory("microbench");
    const int pid = spawn_process({std::string(FOREST_BINARY_DIR) + "/forest-microbench",
                                   "--benchmark_min_time=0.001"},
                                  dir, {}, dir + "/out.txt", dir + "/err.txt");
    int status = -1;
    ASSERT_TRUE(wait_for_exit(pid, 120, &status)) << read_file(dir + "/err.txt");
    EXPECT_EQ(0, status) << read_file(dir + "/err.txt");
    const std::string out = read_file(dir + "/out.txt");
    for (const char* name : {"BM_FrustumSphereVisible5000", "BM_ImageLoadJpg", "BM_ImageDecodePcx",
                             "BM_ImageLibjpegBare"})
        EXPECT_NE(std::string::npos, out.find(name)) << name << " did not run\n" << out;
    EXPECT_EQ(std::string::npos, out.find("ERROR OCCURRED")) << out;
}
