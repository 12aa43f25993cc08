// Entry point of every test program: each run works in a fresh temporary
// directory, so that log.txt and the files a test writes never collide with
// another test process running at the same time.
#include "base/logger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

// A new directory of the system's temporary folder ("/tmp/forest-test-..."),
// made by this process alone (create_directory fails on one that exists).
std::filesystem::path make_own_directory() {
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) return {};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "forest-test-%08x", static_cast<unsigned>(random()));
        const std::filesystem::path dir = temporary / name;
        if (std::filesystem::create_directory(dir, error)) return dir;
    }
    return {};
}

}  // namespace

// The log (g_log) starts in that directory, not in the one the program was
// started in, which test programs running side by side share: a log's lock
// is one process's. This runs before g_log is constructed (see logger.h).
__attribute__((constructor(101))) static void start_the_log_later() { logger::set_initial_path(nullptr); }

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const std::filesystem::path dir = make_own_directory();
    std::error_code error;
    if (dir.empty() || (std::filesystem::current_path(dir, error), error)) {
        std::fprintf(stderr, "cannot make a temporary working directory\n");
        return 1;
    }
    logger::set_initial_path("log.txt");
    g_log.start("log.txt");
    const int result = RUN_ALL_TESTS();
    std::filesystem::current_path(dir.root_path(), error);
    if (!error && !std::getenv("FOREST_KEEP_TEST_DIRS")) std::filesystem::remove_all(dir, error);
    return result;
}

// Under the sanitizer build, LeakSanitizer reads this list at exit. Xlib keeps
// a few strings from opening the display until the process ends; they are
// the X library's, not ours, and must not fail the OpenGL tests. Every leak
// from our own code is still reported.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libX11.so\n"; }

// Under the sanitizer build, AddressSanitizer does not track the blocks of
// thread-local storage that glibc allocates for libraries loaded at run time
// (Mesa's driver and LLVM). For a block that starts 16 bytes past a page
// boundary, the runtime of our compiler (GCC 12) reads the 16 bytes before
// it as the block header of an older glibc, which this glibc does not write,
// and takes garbage for the block's bounds; LeakSanitizer's tracer then reads
// an unmapped address at exit and a test that passed fails ("Tracer caught
// signal 11", "LeakSanitizer has encountered a fatal error"). Where the
// block lies depends on the environment's size, so a test can fail nearly
// always under CTest and never when started by hand. The blocks stay
// reachable through glibc's thread data, and our code keeps nothing in
// thread-local storage: every leak of ours is still reported.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
