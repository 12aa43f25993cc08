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

// Under the sanitizer build, LeakSanitizer reads this list at exit. Xlib keeps
// a few strings from opening the display until the process ends; they are
// the X library's, not ours, and must not fail the OpenGL tests. Every leak
// from our own code is still reported.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libX11.so\n"; }
