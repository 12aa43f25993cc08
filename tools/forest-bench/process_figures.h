#pragma once
// Figures of the process: its clocks, its memory, and what the scene's
// pictures and tree copies hold.
#include <chrono>

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t);
double thread_cpu_seconds();
// CPU time of the whole process, every thread.
double process_cpu_seconds();
// Seconds since this process started (exec of forest-bench), from the
// kernel's record of its start; the kernel counts in clock ticks (10 ms).
double seconds_since_process_start();
// A line of /proc/self/status, such as "VmRSS:", in MiB.
double status_mib(const char* key);
// Every block malloc has handed out and not taken back, ours and the libraries'.
double heap_in_use_mib();

// Main-memory pixel copies that our textures keep (skins, ground, pictures).
double texture_main_mib();
// What Mesa keeps for the same textures: 4 bytes a texel plus a third for
// the smaller mipmap levels.
double texture_gl_mib();
// The world-space vertex copies of the trees that hold them.
double placed_vertex_mib();
