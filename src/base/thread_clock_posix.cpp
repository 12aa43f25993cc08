/*
 * Folds the thread CPU-time clock's seconds and nanoseconds into one nanosecond count.
 */
#include "base/thread_clock.h"

#include <ctime>

unsigned long long thread_cpu_ns() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<unsigned long long>(t.tv_sec) * 1000000000ULL + static_cast<unsigned long long>(t.tv_nsec);
}
