// scripts/plot-bench.py refuses what is not a bench report, or lacks what a
// figure needs, with a message that names the file and the missing piece,
// and draws nothing then.
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace test_support;

namespace {

// Built from the source path fixed at compile time, so the script is found whatever the working
// directory is.
const std::string k_script = std::string(FOREST_SOURCE_DIR) + "/scripts/plot-bench.py";

// Runs the script on the given arguments; its status, and its standard
// error in *err.
int plot(const std::vector<std::string>& arguments, std::string* err) {
    std::vector<std::string> argv{k_script};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The script runs in the working directory, so bad.json resolves there and any picture it
    // draws lands where pictures_here looks. Standard output goes to its own file, apart from the
    // error text the tests read.
    const int pid = spawn_process(argv, ".", {}, "plot-out.txt", "plot-err.txt");
    int status = -1;
    // Gives -1 when wait_for_exit reports failure within its limit of 60; *err is then left as it
    // was, and no case expects -1.
    if (!wait_for_exit(pid, 60, &status)) return -1;
    *err = read_file("plot-err.txt");
    return status;
}

// Counts the .png files in the working directory, each match adding 1. A refused report must leave
// this at 0.
size_t pictures_here() {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        n += entry.path().extension() == ".png";
    return n;
}

}  // namespace

TEST(PlotBench, RefusesWhatItCannotDrawAndSaysWhy) {
    const struct {
        const char* what;
        const char* json;
        const char* message;
    } cases[] = {
        {"not JSON", "{\"modes\": {", "cannot read bad.json"},
        {"not an object", "[1, 2]", "bad.json is not a forest-bench report (no \"modes\")"},
        {"no figure's data", "{\"modes\": {\"floor\": {\"median_ms\": 1}}}", "bad.json holds nothing to draw"},
        {"a curve point without its flight",
         "{\"modes\": {\"meshes\": {\"median_ms\": 80}}, \"switch_curve\": [{\"distance\": 30, \"diff_mean_median\": 1}]}",
         "switch_curve[0]: no flight \"impostors at 30\" in \"modes\""},
        {"a forest size without a number",
         "{\"modes\": {}, \"tree_counts\": [{\"trees\": 200, \"modes\": {\"floor\": {\"visible\": 10, \"median_ms\": "
         "\"fast\", \"p95_ms\": 1, \"peak_rss_mib\": 90}}}, {\"trees\": 400, \"modes\": {}}]}",
         "tree_counts[0] floor: \"median_ms\" is missing or not a number"},
        {"per-frame times that are not numbers",
         "{\"modes\": {}, \"per_frame\": {\"floor\": {\"frame_ms\": [1, null, 2]}}}", "bad.json holds nothing to draw"},
    };
    // Every case overwrites the same bad.json, which is why each expected message names that file.
    for (const auto& c : cases) {
        ASSERT_TRUE(write_text("bad.json", c.json)) << c.what;
        std::string err;
        EXPECT_EQ(1, plot({"bad.json"}, &err)) << c.what << "\n" << err;
        EXPECT_NE(std::string::npos, err.find(c.message)) << c.what << "\n" << err;
        EXPECT_EQ(0u, pictures_here()) << c.what;
    }
    std::string err;
    EXPECT_EQ(1, plot({"missing.json"}, &err));
    EXPECT_NE(std::string::npos, err.find("cannot read missing.json")) << err;
    // With no file at all the status is 2, a usage error, not the 1 given for an unreadable or
    // refused report.
    EXPECT_EQ(2, plot({}, &err));
    EXPECT_NE(std::string::npos, err.find("usage: scripts/plot-bench.py FILE.json...")) << err;
}
