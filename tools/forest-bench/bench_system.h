#pragma once
// What forest-bench asks of the system beyond the C++ library: one file per
// system, bench_system_posix.cpp (Linux's /proc and glibc) and
// bench_system_win32.cpp.
#include <string>
#include <vector>

// The path of this program's executable; argv0 when it cannot be told.
std::string own_executable(const char* argv0);

// Runs the program args[0] with the arguments args[1...] and waits for its
// end; its exit status, or -1 when it could not start or did not end by
// itself (a signal).
int run_program(const std::vector<std::string>& args);

// A new empty file of the system's temporary folder, made by this process
// alone, its name starting with stem; empty when none can be made.
std::string new_temporary_file(const char* stem);

// CPU time of the whole process, every thread.
double process_cpu_seconds();
// Seconds since this process started, from the system's record of its start
// (Linux counts it in clock ticks of 10 ms).
double seconds_since_process_start();
// The process's resident memory now, and its peak, in MiB.
double resident_mib();
double peak_resident_mib();
// Every block the C library's heap has handed out and not taken back, ours
// and the libraries'.
double heap_in_use_mib();
