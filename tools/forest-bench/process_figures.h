#pragma once
// Figures of the process: its clocks, its memory (see bench_system.h), and
// what the scene's pictures and tree copies hold.
#include "bench_system.h"

#include <chrono>

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t);
double thread_cpu_seconds();

// Main-memory pixel copies that our textures keep (skins, ground, pictures).
double texture_main_mib();
// What Mesa keeps for the same textures: 4 bytes a texel plus a third for
// the smaller mipmap levels.
double texture_gl_mib();
// The world-space vertex copies of the trees that hold them.
double placed_vertex_mib();
