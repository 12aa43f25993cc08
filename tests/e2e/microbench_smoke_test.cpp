// forest-microbench, run once through: built only with Google Benchmark,
// so this file is compiled only when the micro-benchmarks are.
#include "forest_process.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace test_support;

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
