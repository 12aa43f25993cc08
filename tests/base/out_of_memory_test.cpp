// The two rules for a failed allocation: a plain new ends the program with
// one line and status 1; a checked one (new (std::nothrow)) is refused and
// the program goes on. Each case runs in a process of its own with the
// handler installed; the allocation really fails (it asks for 4 EiB).
#include "base/out_of_memory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// Keeps the compiler from leaving out an allocation whose result is not used.
void* volatile g_kept;

// More than any machine holds, so that malloc itself refuses it.
volatile std::size_t g_too_much = std::size_t(1) << 62;

// AddressSanitizer's operator new reports a failure itself and never
// throws: there the case throws what the C++ library's operator new throws.
void plain_new() {
#ifdef __SANITIZE_ADDRESS__
    throw std::bad_alloc();
#else
    g_kept = new char[g_too_much];
#endif
}

void checked_new() {
    g_kept = new (std::nothrow) char[g_too_much];
    std::fprintf(stderr, "%s\n", g_kept ? "allocated" : "refused, going on");
}

void other_failure() { throw std::logic_error("not memory"); }

}  // namespace

TEST(OutOfMemory, APlainNewEndsTheProgramAndACheckedOneIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Under AddressSanitizer a failed nothrow allocation is a report of its
    // own unless the allocator may return null; elsewhere this changes
    // nothing.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":allocator_may_return_null=1").c_str(), 1);
    const struct {
        const char* name;
        std::function<void()> action;
        std::function<bool(int)> ends;
        const char* standard_error;
    } cases[] = {
        {"plain new", plain_new, testing::ExitedWithCode(1), "^forest: out of memory\n$"},
        {"new (std::nothrow)", checked_new, testing::ExitedWithCode(0), "refused, going on\n$"},
        // Any other reason to end keeps the library's handling.
        {"another exception", other_failure, testing::KilledBySignal(SIGABRT),
         "terminate called after throwing an instance of 'std::logic_error'"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                end_program_when_out_of_memory();
                // As in the program, no exception is caught on the way up
                // (the death test itself would catch it).
                [&]() noexcept { c.action(); }();
                std::exit(0);
            },
            c.ends, c.standard_error)
            << c.name;
    }
    if (asan)
        setenv("ASAN_OPTIONS", asan, 1);
    else
        unsetenv("ASAN_OPTIONS");
}
