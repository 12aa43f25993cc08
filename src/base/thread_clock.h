#pragma once
// The processor time the calling thread has used, in nanoseconds: what its
// work has really cost, however busy the machine is with other work.
// (thread_clock_posix.cpp: the thread's CPU-time clock; thread_clock_win32.cpp:
// GetThreadTimes, which counts in steps of the system's clock tick.)
unsigned long long thread_cpu_ns();
