#include "figure_json.h"

#include "figure_table.h"
#include "flight.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// JSON has no infinity (the PSNR of identical pictures): null stands for it.
void print_json_number(std::FILE* f, double v, const char* format = "%.4f") {
    if (std::isfinite(v))
        std::fprintf(f, format, v);
    else
        std::fputs("null", f);
}

using results_map = std::map<std::string, summary>;

// Every figure of each mode, and the frames flown.
void write_modes(std::FILE* f, const results_map& results) {
    std::fprintf(f, "  \"modes\": {");
    bool first = true;
    for (const auto& [mode, s] : results) {
        std::fprintf(f, "%s\n    \"%s\": {\"frames\": %d", first ? "" : ",", mode.c_str(), s.frames);
        for (const auto& [name, v] : s.f) {
            std::fprintf(f, ", \"%s\": ", name.c_str());
            print_json_number(f, v);
        }
        std::fprintf(f, "}");
        first = false;
    }
    std::fprintf(f, "\n  }");
}

// Every flight frame by frame; nothing when no flight kept its frames.
void write_per_frame(std::FILE* f, const results_map& results) {
    bool any_series = false;
    for (const auto& [mode, s] : results) {
        if (s.per_frame.empty()) continue;
        std::fprintf(f, "%s\n    \"%s\": {", any_series ? "," : ",\n  \"per_frame\": {", mode.c_str());
        bool first_series = true;
        for (const auto& [name, series] : s.per_frame) {
            std::fprintf(f, "%s\n      \"%s\": [", first_series ? "" : ",", name.c_str());
            for (size_t i = 0; i < series.size(); ++i) {
                if (i) std::fputs(", ", f);
                print_json_number(f, series[i], "%.5g");
            }
            std::fprintf(f, "]");
            first_series = false;
        }
        std::fprintf(f, "\n    }");
        any_series = true;
    }
    if (any_series) std::fprintf(f, "\n  }");
}

// The switch-distance curve, one entry per distance.
void write_switch_curve(std::FILE* f, const results_map& results, const options& o) {
    std::fprintf(f, ",\n  \"switch_curve\": [");
    for (size_t i = 0; i < o.distances.size(); ++i) {
        const double d = o.distances[i];
        const auto& v = results.at(curve_label(d)).f;
        std::fprintf(f, "%s\n    {\"distance\": %g, \"time_ratio\": %.4f, \"cpu_ratio\": %.4f", i ? "," : "", d,
                     curve_ratio(results, d, "median_ms"), curve_ratio(results, d, "frame_cpu_ms"));
        for (const char* name : {"diff_mean_median", "psnr_median_db", "share_over_median_pct", "popping"}) {
            std::fprintf(f, ", \"%s\": ", name);
            print_json_number(f, v.at(name));
        }
        std::fprintf(f, "}");
    }
    std::fprintf(f, "\n  ]");
}

// The figures of one forest size, mode by mode.
void write_tree_count(std::FILE* f, const results_map& results, int trees, const options& o) {
    bool first_mode = true;
    for (const std::string& mode : o.modes) {
        const auto found = results.find(forest_label(mode, trees, o));
        if (found == results.end()) continue;
        std::fprintf(f, "%s\"%s\": {", first_mode ? "" : ", ", mode.c_str());
        bool first_figure = true;
        for (const char* name : {"median_ms", "p95_ms", "cull_us", "far", "near", "visible", "peak_rss_mib",
                                 "frame_cpu_ms", "first_frame_ms"}) {
            std::fprintf(f, "%s\"%s\": ", first_figure ? "" : ", ", name);
            print_json_number(f, found->second.f.at(name));
            first_figure = false;
        }
        std::fprintf(f, "}");
        first_mode = false;
    }
}

// How the cost grows with the forest: one entry per count of trees.
void write_tree_counts(std::FILE* f, const results_map& results, const options& o) {
    std::vector<int> counts = o.trees;
    std::sort(counts.begin(), counts.end());
    std::fprintf(f, ",\n  \"tree_counts\": [");
    for (size_t i = 0; i < counts.size(); ++i) {
        std::fprintf(f, "%s\n    {\"trees\": %d, \"modes\": {", i ? "," : "", counts[i]);
        write_tree_count(f, results, counts[i], o);
        std::fprintf(f, "}}");
    }
    std::fprintf(f, "\n  ]");
}

// The main figures of each run, for a look at how much runs differ.
void write_per_run(std::FILE* f, const std::map<std::string, std::vector<summary>>& runs) {
    std::fprintf(f, ",\n  \"per_run\": {");
    bool first = true;
    for (const auto& [mode, list] : runs) {
        std::fprintf(f, "%s\n    \"%s\": [", first ? "" : ",", mode.c_str());
        for (size_t i = 0; i < list.size(); ++i) {
            const auto& v = list[i].f;
            std::fprintf(f, "%s{\"median_ms\": %.4f, \"p95_ms\": %.4f, \"first_turn_worst_ms\": %.4f, "
                         "\"frame_cpu_p95_ms\": %.4f, \"first_turn_worst_cpu_ms\": %.4f, "
                         "\"update_us_placed\": %.2f, \"cull_us\": %.2f, \"first_frame_ms\": %.1f, "
                         "\"peak_rss_turn_mib\": %.2f, \"flight_s\": %.2f}",
                         i ? ", " : "", v.at("median_ms"), v.at("p95_ms"), v.at("first_turn_worst_ms"),
                         v.at("frame_cpu_p95_ms"), v.at("first_turn_worst_cpu_ms"),
                         v.at("update_us_placed"), v.at("cull_us"), v.at("first_frame_ms"),
                         v.count("peak_rss_turn_mib") ? v.at("peak_rss_turn_mib") : 0.0, v.at("flight_s"));
        }
        std::fprintf(f, "]");
        first = false;
    }
    std::fprintf(f, "\n  }");
}

// The ratios between the modes, when all three were flown.
void write_ratios(std::FILE* f, const results_map& results) {
    std::fprintf(f, ",\n  \"ratios\": {");
    bool first_ratio = true;
    for (const auto& q : k_ratios) {
        if (!results.at(q.a).f.count(q.fa)) continue;
        std::fprintf(f, "%s\"%s\": %.4f", first_ratio ? "" : ", ", q.name, ratio(results, q.a, q.fa, q.b, q.fb));
        first_ratio = false;
    }
    std::fprintf(f, "}");
}

}  // namespace

void write_json(const std::string& path, const std::map<std::string, summary>& results,
                const std::map<std::string, std::vector<summary>>& runs, const options& o) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "forest-bench: cannot write %s\n", path.c_str());
        return;
    }
    std::fprintf(f, "{\n  \"frames\": %d,\n  \"runs\": %d,\n  \"trees\": %d,\n  \"time_step_s\": %g,\n  \"cpus\": %ld,\n",
                 o.frames, o.runs, o.main_trees, double(flight::k_time_step), sysconf(_SC_NPROCESSORS_ONLN));
    // The program as it is, when it was flown; otherwise the first mode flown.
    const summary& main_mode = results.count("impostors") ? results.at("impostors") : results.begin()->second;
    std::fprintf(f, "  \"first_frame_ms\": %.1f,\n", main_mode.f.at("first_frame_ms"));
    write_modes(f, results);
    write_per_frame(f, results);
    if (!o.distances.empty()) write_switch_curve(f, results, o);
    write_tree_counts(f, results, o);
    write_per_run(f, runs);
    if (all_modes(results)) write_ratios(f, results);
    std::fprintf(f, "\n}\n");
    std::fclose(f);
}
