// Entry point of every test program: each run works in a fresh temporary
// directory, so that log.txt and the files a test writes never collide with
// another test process running at the same time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    char pattern[] = "/tmp/forest-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir || chdir(dir) != 0) {
        fprintf(stderr, "cannot make a temporary working directory\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    if (chdir("/") == 0 && !std::getenv("FOREST_KEEP_TEST_DIRS")) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    return result;
}
