#include "flight_summary.h"

#include "flight.h"

#include <algorithm>

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * (v.size() - 1) + 0.5));
    return v[i];
}

namespace {

// The picture figures of a compared flight, over all its frames. For PSNR
// the bad end is the low one: its "p95" is the value that 95 % of the frames
// reach. Popping is the change at the frame that the comparison chose.
void summarise_comparison(run_record& r, summary* s) {
    std::vector<double> diff, psnr, share;
    for (size_t i = 0; i < r.series["diff_mean"].size(); ++i) {
        diff.push_back(r.series["diff_mean"][i]);
        psnr.push_back(r.series["psnr_db"][i]);
        share.push_back(r.series["share_over"][i] * 100);
    }
    s->f["diff_mean_median"] = median(diff);
    s->f["diff_mean_p95"] = percentile(diff, 0.95);
    s->f["diff_mean_worst"] = *std::max_element(diff.begin(), diff.end());
    s->f["psnr_median_db"] = median(psnr);
    s->f["psnr_p95_db"] = percentile(psnr, 0.05);
    s->f["psnr_worst_db"] = *std::min_element(psnr.begin(), psnr.end());
    s->f["share_over_median_pct"] = median(share);
    s->f["share_over_p95_pct"] = percentile(share, 0.95);
    s->f["share_over_worst_pct"] = *std::max_element(share.begin(), share.end());
    const double popping_frame = r.values.count("popping_frame") ? r.values["popping_frame"] : -1;
    s->f["popping"] = popping_frame >= 0 ? r.series["extra_change"][size_t(popping_frame)] : 0;
    for (const char* name : {"diff_mean", "psnr_db", "share_over", "extra_change"}) s->per_frame[name] = r.series[name];
}

}  // namespace

summary summarise(run_record& r) {
    summary s;
    const std::vector<double>& ms = r.series["frame_ms"];
    s.frames = int(ms.size());
    s.f["median_ms"] = median(ms);
    s.f["p95_ms"] = percentile(ms, 0.95);
    s.f["worst_ms"] = *std::max_element(ms.begin(), ms.end());
    const size_t turn = std::min(ms.size(), size_t(flight::k_turn_frames));
    s.f["first_turn_worst_ms"] = *std::max_element(ms.begin(), ms.begin() + turn);
    s.turn_ms.assign(ms.begin(), ms.begin() + turn);
    s.per_frame["frame_ms"] = ms;
    s.f["update_us"] = median(r.series["update_us"]);
    // Once the trees in view have their world-space copies: the turn's second
    // half looks at views the first frames already placed.
    std::vector<double> placed, placed_caption;
    for (size_t i = flight::k_turn_frames / 2 + 1; i < turn; ++i) {
        placed.push_back(r.series["update_us"][i]);
        placed_caption.push_back(r.series["caption_us"][i]);
    }
    s.f["update_us_placed"] = placed.empty() ? s.f["update_us"] : median(placed);
    s.f["caption_us_placed"] = placed.empty() ? median(r.series["caption_us"]) : median(placed_caption);
    s.f["cull_us"] = median(r.series["cull_us"]);
    s.f["triangles"] = median(r.series["triangles"]);
    s.f["visible"] = median(r.series["visible"]);
    s.f["near"] = median(r.series["near"]);
    s.f["far"] = median(r.series["far"]);
    s.f["frame_cpu_ms"] = median(r.series["frame_cpu_ms"]);
    const std::vector<double>& cpu = r.series["frame_cpu_ms"];
    s.f["frame_cpu_p95_ms"] = percentile(cpu, 0.95);
    s.f["first_turn_worst_cpu_ms"] = *std::max_element(cpu.begin(), cpu.begin() + std::min(cpu.size(), turn));
    if (!r.series["diff_mean"].empty()) summarise_comparison(r, &s);
    for (const auto& [name, v] : r.values) s.f[name] = v;
    // Escape is read as a frame starts, which is drawn to its end before the
    // loop stops: at worst the rest of the frame it came in, the next frame
    // and the teardown (the process's own exit aside).
    if (r.values.count("stop_ms")) s.f["escape_ms"] = 2 * s.f["worst_ms"] + r.values["stop_ms"];
    return s;
}

summary median_of(const std::vector<summary>& runs) {
    summary s;
    s.frames = runs.front().frames;
    s.per_frame = runs.front().per_frame;
    // Frame times frame by frame: each frame's median over the runs, so that
    // a stall of one run does not stand for the flight.
    std::vector<double>& ms = s.per_frame["frame_ms"];
    for (size_t i = 0; i < ms.size(); ++i) {
        std::vector<double> v;
        for (const summary& r : runs)
            if (r.per_frame.count("frame_ms") && i < r.per_frame.at("frame_ms").size())
                v.push_back(r.per_frame.at("frame_ms")[i]);
        ms[i] = median(v);
    }
    for (const auto& entry : runs.front().f) {
        std::vector<double> v;
        for (const summary& r : runs)
            if (r.f.count(entry.first)) v.push_back(r.f.at(entry.first));
        s.f[entry.first] = median(v);
    }
    // A hitch comes back in every run at the same frame; a frame that the
    // machine held up, in one run only. So, from several runs, also the
    // worst of the turn's frames each taken as its median over the runs.
    if (runs.size() >= 2) {
        double worst = 0;
        for (size_t i = 0; i < runs.front().turn_ms.size(); ++i) {
            std::vector<double> v;
            for (const summary& r : runs)
                if (i < r.turn_ms.size()) v.push_back(r.turn_ms[i]);
            worst = std::max(worst, median(v));
        }
        s.f["first_turn_steady_worst_ms"] = worst;
    }
    return s;
}
