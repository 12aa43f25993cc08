// forest-bench flies a few frames in each mode and writes every figure.
#include "forest_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

using namespace test_support;

namespace {

using report_json = nlohmann::json;

// The bench's JSON file, read as JSON; a discarded value when it is not.
report_json read_report(const std::string& path) {
    std::ifstream in(path);
    return report_json::parse(in, nullptr, false);
}

// The keys of an object that it lacks, or that hold no number (a figure
// that was not finite is written as null).
std::string missing_figures(const report_json& object, std::initializer_list<const char*> keys) {
    std::string missing;
    for (const char* key : keys)
        if (!object.is_object() || !object.contains(key) || !object[key].is_number()) missing += std::string(" ") + key;
    return missing;
}

// Where a value of the report is null: a figure that came out infinite or
// not a number.
std::string nulls(const report_json& j, const std::string& where = "") {
    if (j.is_null()) return " " + where;
    std::string found;
    if (j.is_structured())
        for (const auto& [key, value] : j.items()) found += nulls(value, where + "/" + key);
    return found;
}

}  // namespace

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
    const std::string json_path = dir + "/figures.json", shot = dir + "/shot.png";
    const int pid = spawn_process({std::string(FOREST_BINARY_DIR) + "/forest-bench", "--frames", "6", "--quiet",
                                   "--json", json_path, "--screenshot", shot, "--screenshot-frame", "5", "--data", data,
                                   "--log", dir + "/bench.log"},
                                  data, {}, dir + "/out.txt", dir + "/err.txt");
    int status = -1;
    ASSERT_TRUE(wait_for_exit(pid, 120, &status)) << read_file(dir + "/err.txt");
    EXPECT_EQ(0, status) << read_file(dir + "/err.txt");
    EXPECT_EQ(program_log, read_file(data + "/log.txt")) << "forest-bench changed the program's log";
    EXPECT_NE(std::string::npos, read_file(dir + "/bench.log").find("forest-bench: the floor flight"));

    const report_json report = read_report(json_path);
    ASSERT_TRUE(report.is_object()) << read_file(json_path);
    EXPECT_EQ(6, report.value("frames", 0));
    EXPECT_EQ("", missing_figures(report, {"first_frame_ms"}));
    for (const char* mode : {"impostors", "meshes", "floor"}) {
        ASSERT_TRUE(report["modes"].contains(mode)) << mode << "\n" << report.dump(2);
        EXPECT_EQ("", missing_figures(report["modes"][mode],
                                      {"frames", "first_frame_ms", "stop_ms", "escape_ms", "median_ms", "p95_ms",
                                       "worst_ms", "first_turn_worst_ms", "update_us", "update_us_placed",
                                       "caption_us_placed", "cull_us", "triangles", "visible", "near", "far",
                                       "peak_rss_mib", "peak_rss_turn_mib", "rss_window_mib", "placed_vertex_mib",
                                       "texture_gl_mib", "heap_turn_mib", "frame_cpu_ms", "flight_s",
                                       "frame_cpu_p95_ms", "first_turn_worst_cpu_ms"}))
            << mode;
    }
    EXPECT_EQ("", missing_figures(report["ratios"], {"impostors_over_meshes_median", "impostors_over_floor_median",
                                                     "first_turn_worst_cpu_over_p95"}));
    EXPECT_EQ("", nulls(report));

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
    const std::string json_path = dir + "/compare.json", log = dir + "/bench.log";
    const int pid =
        spawn_process({std::string(FOREST_BINARY_DIR) + "/forest-bench", "--frames", "4", "--quiet", "--mode",
                       "impostors", "--distances", "30,60", "--json", json_path, "--data", data, "--log", log},
                      dir, {}, dir + "/out.txt", dir + "/err.txt");
    int status = -1;
    ASSERT_TRUE(wait_for_exit(pid, 180, &status)) << read_file(dir + "/err.txt");
    ASSERT_EQ(0, status) << read_file(dir + "/err.txt");

    const report_json report = read_report(json_path);
    ASSERT_TRUE(report.is_object()) << read_file(json_path);
    for (const char* mode : {"impostors", "impostors at 30"}) {
        EXPECT_EQ("", missing_figures(report["modes"][mode],
                                      {"diff_mean_median", "diff_mean_p95", "diff_mean_worst", "psnr_median_db",
                                       "psnr_p95_db", "psnr_worst_db", "share_over_median_pct", "popping",
                                       "popping_frame", "worst_diff_frame"}))
            << mode;
        EXPECT_EQ(4u, report["per_frame"][mode].value("extra_change", report_json::array()).size()) << mode;
    }
    EXPECT_TRUE(report["modes"].contains("meshes"));
    const report_json curve = report.value("switch_curve", report_json::array());
    ASSERT_EQ(2u, curve.size()) << report.dump(2);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(i == 0 ? 30.0 : 60.0, curve[i].value("distance", 0.0));
        EXPECT_EQ("", missing_figures(curve[i], {"time_ratio", "cpu_ratio", "diff_mean_median", "popping"}));
    }
    EXPECT_EQ("", nulls(report)) << "impostors and meshes differ: every PSNR is finite";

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
    const std::string json_path = dir + "/trees.json";
    const int pid = spawn_process({bench, "--frames", "3", "--quiet", "--mode", "impostors", "--trees", "1000,5000,200",
                                   "--json", json_path, "--log", dir + "/bench.log"},
                                  dir, {}, dir + "/out.txt", dir + "/err.txt");
    int status = -1;
    ASSERT_TRUE(wait_for_exit(pid, 120, &status)) << read_file(dir + "/err.txt");
    ASSERT_EQ(0, status) << read_file(dir + "/err.txt");

    const report_json report = read_report(json_path);
    ASSERT_TRUE(report.is_object()) << read_file(json_path);
    EXPECT_EQ(5000, report.value("trees", 0)) << "the figures table's forest";
    const report_json counts = report.value("tree_counts", report_json::array());
    ASSERT_EQ(3u, counts.size()) << report.dump(2);
    double visible[3] = {};
    int i = 0;
    for (int n : {200, 1000, 5000}) {
        const report_json& entry = counts[size_t(i)];
        EXPECT_EQ(n, entry.value("trees", 0)) << "missing or out of order";
        const report_json impostors = entry["modes"].value("impostors", report_json::object());
        EXPECT_EQ("", missing_figures(impostors, {"median_ms", "p95_ms", "cull_us", "far", "near", "visible",
                                                  "peak_rss_mib"}))
            << n;
        visible[i++] = impostors.value("visible", -1.0);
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
