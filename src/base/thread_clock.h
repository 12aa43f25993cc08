#pragma once
// The processor time the calling thread has used, in nanoseconds: what its
// work has really cost, however busy the machine is with other work.
#include <ctime>

inline unsigned long long thread_cpu_ns() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<unsigned long long>(t.tv_sec) * 1000000000ULL + static_cast<unsigned long long>(t.tv_nsec);
}
