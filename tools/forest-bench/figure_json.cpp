#include "figure_json.h"

#include "figure_table.h"
#include "flight.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <thread>

json figure(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

double figure_value(const json& j) {
    return j.is_number() ? j.get<double>() : std::numeric_limits<double>::infinity();
}

namespace {

using results_map = std::map<std::string, summary>;

// A figure rounded to the given decimals, or to the given significant
// digits: the file holds what the measurement can tell, not a double's 17
// digits.
json decimals(double v, int places) {
    const double scale = std::pow(10.0, places);
    return std::isfinite(v) ? json(std::round(v * scale) / scale) : json(nullptr);
}
json digits(double v, int significant) {
    if (!std::isfinite(v) || v == 0) return figure(v);
    return decimals(v, significant - 1 - int(std::floor(std::log10(std::fabs(v)))));
}

// Every figure of each mode, and the frames flown.
json modes(const results_map& results) {
    json j = json::object();
    for (const auto& [mode, s] : results) {
        json m = {{"frames", s.frames}};
        for (const auto& [name, v] : s.f) m[name] = decimals(v, 4);
        j[mode] = m;
    }
    return j;
}

// Every flight frame by frame; empty when no flight kept its frames.
json per_frame(const results_map& results) {
    json j = json::object();
    for (const auto& [mode, s] : results) {
        if (s.per_frame.empty()) continue;
        json m = json::object();
        for (const auto& [name, series] : s.per_frame) {
            json values = json::array();
            for (double v : series) values.push_back(digits(v, 5));
            m[name] = values;
        }
        j[mode] = m;
    }
    return j;
}

// The switch-distance curve, one entry per distance.
json switch_curve(const results_map& results, const options& o) {
    json j = json::array();
    for (const double d : o.distances) {
        const auto& v = results.at(curve_label(d)).f;
        json point = {{"distance", d},
                      {"time_ratio", decimals(curve_ratio(results, d, "median_ms"), 4)},
                      {"cpu_ratio", decimals(curve_ratio(results, d, "frame_cpu_ms"), 4)}};
        for (const char* name : {"diff_mean_median", "psnr_median_db", "share_over_median_pct", "popping"})
            point[name] = decimals(v.at(name), 4);
        j.push_back(point);
    }
    return j;
}

// How the cost grows with the forest: one entry per count of trees, in
// increasing order, mode by mode.
json tree_counts(const results_map& results, const options& o) {
    std::vector<int> counts = o.trees;
    std::sort(counts.begin(), counts.end());
    json j = json::array();
    for (const int trees : counts) {
        json m = json::object();
        for (const std::string& mode : o.modes) {
            const auto found = results.find(forest_label(mode, trees, o));
            if (found == results.end()) continue;
            json f = json::object();
            for (const char* name : {"median_ms", "p95_ms", "cull_us", "far", "near", "visible", "peak_rss_mib",
                                     "frame_cpu_ms", "first_frame_ms"})
                f[name] = decimals(found->second.f.at(name), 4);
            m[mode] = f;
        }
        j.push_back({{"trees", trees}, {"modes", m}});
    }
    return j;
}

// The main figures of each run, for a look at how much runs differ.
json per_run(const std::map<std::string, std::vector<summary>>& runs) {
    json j = json::object();
    for (const auto& [mode, list] : runs) {
        json a = json::array();
        for (const summary& s : list) {
            json r = json::object();
            for (const char* name : {"median_ms", "p95_ms", "first_turn_worst_ms", "frame_cpu_p95_ms",
                                     "first_turn_worst_cpu_ms", "update_us_placed", "cull_us", "first_frame_ms",
                                     "peak_rss_turn_mib", "flight_s"}) {
                const auto found = s.f.find(name);
                r[name] = decimals(found == s.f.end() ? 0.0 : found->second, 4);
            }
            a.push_back(r);
        }
        j[mode] = a;
    }
    return j;
}

// The ratios between the modes.
json ratios(const results_map& results) {
    json j = json::object();
    for (const auto& q : k_ratios)
        if (results.at(q.a).f.count(q.fa)) j[q.name] = decimals(ratio(results, q.a, q.fa, q.b, q.fb), 4);
    return j;
}

}  // namespace

bool write_json(const std::string& path, const std::map<std::string, summary>& results,
                const std::map<std::string, std::vector<summary>>& runs, const options& o) {
    // The program as it is, when it was flown; otherwise the first mode flown.
    const summary& main_mode = results.count("impostors") ? results.at("impostors") : results.begin()->second;
    json report = {{"frames", o.frames},
                   {"runs", o.runs},
                   {"trees", o.main_trees},
                   {"time_step_s", decimals(flight::k_time_step, 6)},
                   {"cpus", std::thread::hardware_concurrency()},
                   {"first_frame_ms", decimals(main_mode.f.at("first_frame_ms"), 1)},
                   {"modes", modes(results)}};
    const json frames = per_frame(results);
    if (!frames.empty()) report["per_frame"] = frames;
    if (!o.distances.empty()) report["switch_curve"] = switch_curve(results, o);
    report["tree_counts"] = tree_counts(results, o);
    report["per_run"] = per_run(runs);
    if (all_modes(results)) report["ratios"] = ratios(results);

    std::ofstream out(path);
    out << report.dump(2) << '\n';
    out.close();
    if (!out) {
        std::fprintf(stderr, "forest-bench: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
