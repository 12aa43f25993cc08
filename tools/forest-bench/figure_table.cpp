/*
 * Prints the bench's figures as fixed-width tables on standard output. print_table walks k_rows in
 * order and prints each figure that at least one of the given modes has. It then prints either
 * every k_ratios entry, when impostors, meshes and floor were all flown, or a fixed set of ratios
 * within the impostors flight, when only that one was. print_curve prints one line per switch
 * distance in the options, each set against the meshes flight. print_forests prints one line per
 * count of trees and mode. Flights and figures are looked up with map::at, so one that is required
 * but absent throws std::out_of_range.
 */
#include "figure_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// One printed figure: key looks the value up in a summary's f map, label fills the 38-wide first
// column, and format prints the value 12 wide so that it lines up under the mode names.
struct table_row {
    const char* key;
    const char* label;
    const char* format;
};

// The order here is the order of the rows; a label that starts with two spaces is read as a
// breakdown of the row above it.
const table_row k_rows[] = {
    {"median_ms", "frame time, median (ms)", "%12.2f"},
    {"p95_ms", "frame time, p95 (ms)", "%12.2f"},
    {"worst_ms", "frame time, worst (ms)", "%12.2f"},
    {"first_turn_worst_ms", "worst frame of the first turn (ms)", "%12.2f"},
    {"first_turn_steady_worst_ms", "  frame by frame median of the runs (ms)", "%12.2f"},
    {"update_us", "update_scene CPU, median (us)", "%12.1f"},
    {"update_us_placed", "update_scene CPU, trees placed (us)", "%12.1f"},
    {"caption_us_placed", "  of which set_caption (us)", "%12.1f"},
    {"cull_us", "culling the trees CPU (us)", "%12.1f"},
    {"triangles", "triangles per frame, median", "%12.0f"},
    {"visible", "trees visible, median", "%12.0f"},
    {"near", "near trees (meshes), median", "%12.0f"},
    {"far", "far trees (billboards), median", "%12.0f"},
    {"first_frame_ms", "first frame after process start (ms)", "%12.0f"},
    {"stop_ms", "teardown after the last frame (ms)", "%12.1f"},
    {"escape_ms", "Escape answered within (ms)", "%12.1f"},
    {"rss_window_mib", "resident, window open (MiB)", "%12.1f"},
    {"rss_world_mib", "resident, world built (MiB)", "%12.1f"},
    {"peak_rss_turn_mib", "peak resident after the turn (MiB)", "%12.1f"},
    {"placed_vertex_mib", "  world-space tree copies (MiB)", "%12.1f"},
    {"texture_main_mib", "  pictures in our memory (MiB)", "%12.2f"},
    {"texture_gl_mib", "  pictures in Mesa's memory (MiB)", "%12.2f"},
    {"heap_turn_mib", "  malloc heap in use (MiB)", "%12.1f"},
    {"peak_rss_mib", "peak resident, whole flight (MiB)", "%12.1f"},
    {"closest_approach", "closest approach to a tree", "%12.2f"},
    {"frame_cpu_ms", "frame CPU, all threads, median (ms)", "%12.2f"},
    {"frame_cpu_p95_ms", "frame CPU, all threads, p95 (ms)", "%12.2f"},
    {"first_turn_worst_cpu_ms", "  worst frame of the first turn (ms)", "%12.2f"},
    {"flight_s", "whole flight, wall clock (s)", "%12.1f"},
    {"diff_mean_median", "difference to meshes, median (0-255)", "%12.3f"},
    {"diff_mean_p95", "difference to meshes, p95 (0-255)", "%12.3f"},
    {"diff_mean_worst", "difference to meshes, worst (0-255)", "%12.3f"},
    {"worst_diff_frame", "  worst at frame", "%12.0f"},
    {"psnr_median_db", "PSNR to meshes, median (dB)", "%12.2f"},
    {"psnr_p95_db", "PSNR to meshes, 95% of frames (dB)", "%12.2f"},
    {"psnr_worst_db", "PSNR to meshes, worst (dB)", "%12.2f"},
    {"share_over_median_pct", "pixels off by > 16, median (%)", "%12.2f"},
    {"share_over_p95_pct", "pixels off by > 16, p95 (%)", "%12.2f"},
    {"share_over_worst_pct", "pixels off by > 16, worst (%)", "%12.2f"},
    {"popping", "popping: largest extra change", "%12.3f"},
    {"popping_frame", "  at frame", "%12.0f"},
};

}  // namespace

double ratio(const std::map<std::string, summary>& results, const char* a, const char* fa, const char* b,
             const char* fb) {
    return results.at(a).f.at(fa) / results.at(b).f.at(fb);
}

// count on a std::map is 0 or 1, so the result is true only when all three keys are present.
bool all_modes(const std::map<std::string, summary>& results) {
    return results.count("impostors") && results.count("meshes") && results.count("floor");
}

void print_table(const std::map<std::string, summary>& results, const std::vector<std::string>& modes) {
    // The header row: "figure" padded to 38 characters, then each mode name right-aligned in 12.
    std::printf("\n%-38s", "figure");
    for (const auto& m : modes) std::printf("%12s", m.c_str());
    std::printf("\n");
    // Rows that no flight has (the picture figures of a run without
    // --compare, the closest approach of a short flight) are left out.
    for (const table_row& row : k_rows) {
        // results.at(m) requires every listed mode to have a summary, even for a row that it
        // lacks.
        auto has_row = [&](const std::string& m) { return results.at(m).f.count(row.key) > 0; };
        if (std::none_of(modes.begin(), modes.end(), has_row)) continue;
        std::printf("%-38s", row.label);
        for (const auto& m : modes) {
            const auto& f = results.at(m).f;
            // A mode without this figure gets "-" in its cell, so the later columns keep their
            // place.
            if (f.count(row.key))
                std::printf(row.format, f.at(row.key));
            else
                std::printf("%12s", "-");
        }
        std::printf("\n");
    }
    // With all three modes, each ratio is printed only when flight a has figure fa; this leaves
    // out, for example, first_turn_steady_worst_ms when it was not figured.
    if (all_modes(results)) {
        std::printf("\n");
        for (const auto& q : k_ratios)
            if (results.at(q.a).f.count(q.fa))
                std::printf("%-38s%12.3f\n", q.name, ratio(results, q.a, q.fa, q.b, q.fb));
    } else if (results.count("impostors")) {
        std::printf("\n%-38s%12.3f\n", "impostors_p95_over_median",
                    ratio(results, "impostors", "p95_ms", "impostors", "median_ms"));
        std::printf("%-38s%12.3f\n", "first_turn_worst_over_p95",
                    ratio(results, "impostors", "first_turn_worst_ms", "impostors", "p95_ms"));
        std::printf("%-38s%12.3f\n", "first_turn_worst_cpu_over_p95",
                    ratio(results, "impostors", "first_turn_worst_cpu_ms", "impostors", "frame_cpu_p95_ms"));
        // The steady worst of the turn is the only one of these ratios that is checked before it
        // is printed.
        if (results.at("impostors").f.count("first_turn_steady_worst_ms"))
            std::printf("%-38s%12.3f\n", "first_turn_steady_worst_over_p95",
                        ratio(results, "impostors", "first_turn_steady_worst_ms", "impostors", "p95_ms"));
    }
}

// For example, a median of 6 ms at distance d against 12 ms for meshes gives 0.5. Both the
// distance's flight and meshes must be in results.
double curve_ratio(const std::map<std::string, summary>& results, double d, const char* figure) {
    return results.at(curve_label(d)).f.at(figure) / results.at("meshes").f.at(figure);
}

void print_curve(const std::map<std::string, summary>& results, const options& o) {
    // Nothing is printed, not even the heading, when no switch distances were given.
    if (o.distances.empty()) return;
    std::printf("\nswitch distance (impostors against meshes; picture figures are medians over the frames)\n");
    std::printf("%10s%12s%12s%12s%12s%12s%12s\n", "distance", "time ratio", "CPU ratio", "mean diff", "PSNR (dB)",
                "> 16 (%)", "popping");
    for (double d : o.distances) {
        // The distance's flight must carry the picture figures and popping, which exist only for a
        // compared flight, otherwise at() throws.
        const auto& f = results.at(curve_label(d)).f;
        std::printf("%10g%12.3f%12.3f%12.3f%12.2f%12.2f%12.3f\n", d, curve_ratio(results, d, "median_ms"),
                    curve_ratio(results, d, "frame_cpu_ms"), f.at("diff_mean_median"), f.at("psnr_median_db"),
                    f.at("share_over_median_pct"), f.at("popping"));
    }
}

namespace {

// What grows with the forest, per count and mode.
const table_row k_forest_columns[] = {
    {"median_ms", "median (ms)", "%12.2f"},  {"p95_ms", "p95 (ms)", "%12.2f"},
    {"cull_us", "cull (us)", "%12.1f"},      {"far", "billboards", "%12.0f"},
    {"near", "near trees", "%12.0f"},        {"peak_rss_mib", "peak (MiB)", "%12.1f"},
};

}  // namespace

void print_forests(const std::map<std::string, summary>& results, const options& o) {
    // A single count of trees has nothing to compare, so the table is printed only for two counts
    // or more.
    if (o.trees.size() < 2) return;
    // The counts are sorted on a copy so that the options stay untouched; trees 4000,1000 print as
    // 1000 rows, then 4000 rows.
    std::vector<int> counts = o.trees;
    std::sort(counts.begin(), counts.end());
    std::printf("\nforest size (frame time median and p95, culling CPU, billboards and near trees drawn per frame\n"
                "(medians), peak resident memory of the flight)\n");
    std::printf("%10s  %-10s", "trees", "mode");
    for (const table_row& c : k_forest_columns) std::printf("%12s", c.label);
    std::printf("\n");
    for (int n : counts) {
        for (const std::string& mode : o.modes) {
            // A mode without a flight at this count is skipped, but a flight that is found must
            // have all six column figures.
            const auto found = results.find(forest_label(mode, n, o));
            if (found == results.end()) continue;
            std::printf("%10d  %-10s", n, mode.c_str());
            for (const table_row& c : k_forest_columns) std::printf(c.format, found->second.f.at(c.key));
            std::printf("\n");
        }
    }
}
