#pragma once
// The figures as tables on standard output: the modes side by side with the
// ratios between them, the switch-distance curve, and how the cost grows
// with the forest.
#include "bench_options.h"
#include "flight_summary.h"

#include <map>
#include <string>
#include <vector>

// A ratio of two figures, a of flight a over fb of flight b.
struct figure_ratio {
    const char* name;
    const char* a;
    const char* fa;
    const char* b;
    const char* fb;
};

inline const figure_ratio k_ratios[] = {
    {"impostors_over_meshes_median", "impostors", "median_ms", "meshes", "median_ms"},
    {"impostors_over_meshes_p95", "impostors", "p95_ms", "meshes", "p95_ms"},
    {"impostors_over_floor_median", "impostors", "median_ms", "floor", "median_ms"},
    {"impostors_p95_over_median", "impostors", "p95_ms", "impostors", "median_ms"},
    {"first_turn_worst_over_p95", "impostors", "first_turn_worst_ms", "impostors", "p95_ms"},
    {"first_turn_worst_cpu_over_p95", "impostors", "first_turn_worst_cpu_ms", "impostors", "frame_cpu_p95_ms"},
    {"first_turn_steady_worst_over_p95", "impostors", "first_turn_steady_worst_ms", "impostors", "p95_ms"},
};

double ratio(const std::map<std::string, summary>& results, const char* a, const char* fa, const char* b,
             const char* fb);
// True when impostors, meshes and floor were all flown.
bool all_modes(const std::map<std::string, summary>& results);
void print_table(const std::map<std::string, summary>& results, const std::vector<std::string>& modes);

// The figure of the flight at distance d over the meshes flight's.
double curve_ratio(const std::map<std::string, summary>& results, double d, const char* figure);
void print_curve(const std::map<std::string, summary>& results, const options& o);

void print_forests(const std::map<std::string, summary>& results, const options& o);
