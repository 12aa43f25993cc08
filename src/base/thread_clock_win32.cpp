/*
 * Sums the thread's kernel and user times from GetThreadTimes and converts their 100 ns units to
 * nanoseconds.
 */
#include "base/thread_clock.h"

#include <windows.h>

namespace {

unsigned long long hundreds_of_ns(const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

}  // namespace

unsigned long long thread_cpu_ns() {
    FILETIME created, ended, kernel, user;
    // Answers 0 when the times cannot be read.
    if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user)) return 0;
    return (hundreds_of_ns(kernel) + hundreds_of_ns(user)) * 100ULL;
}
