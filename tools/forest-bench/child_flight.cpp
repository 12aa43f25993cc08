/*
 * Both sides of a flight in a process of its own: plan_flights lists the flights of one run,
 * run_child starts this program again for one of them with its options on the command line and a
 * fresh temporary file, and fly_once, in that child, flies it and writes its run_record there as
 * JSON that read_record turns back into figures. The labels made here name each flight and are the
 * keys by which its results are found again.
 */
#include "child_flight.h"

#include "bench_system.h"
#include "figure_json.h"
#include "flight_app.h"
#include "process_figures.h"

#include "base/logger.h"
#include "program/run_forest.h"
#include "program/scene.h"
#include "vegetation/model_instance.h"

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// A flight's figures as the JSON object {"values": {NAME: FIGURE, ...},
// "series": {NAME: [FIGURE, ...], ...}}, every figure as measured.
bool write_record(const std::string& path, const run_record& r) {
    json values = json::object(), series = json::object();
    // Non-finite figures go out as null through figure() and come back from figure_value as
    // infinity.
    for (const auto& [name, v] : r.values) values[name] = figure(v);
    for (const auto& [name, s] : r.series) {
        json list = json::array();
        for (double x : s) list.push_back(figure(x));
        series[name] = list;
    }
    std::ofstream out(path);
    out << json{{"values", values}, {"series", series}}.dump() << '\n';
    out.close();
    // Checked after close, so a failed final flush also fails the write.
    return bool(out);
}

// False when the file holds no such record, or one without frame times.
bool read_record(const std::string& path, run_record* r) {
    std::ifstream in(path);
    // Parsed without exceptions: malformed text gives a discarded value, and missing "values" or
    // "series" read as empty objects.
    const json record = json::parse(in, nullptr, false);
    if (record.is_discarded() || !record.is_object()) return false;
    const json values = record.value("values", json::object()), series = record.value("series", json::object());
    if (!values.is_object() || !series.is_object()) return false;
    for (const auto& [name, v] : values.items()) r->values[name] = figure_value(v);
    for (const auto& [name, s] : series.items()) {
        if (!s.is_array()) return false;
        for (const json& x : s) r->series[name].push_back(figure_value(x));
    }
    // A record without "frame_ms" counts as failed even when everything else read back.
    return !r->series["frame_ms"].empty();
}

}  // namespace

int fly_once(const options& o) {
    const std::string& mode = o.one_run;
    if (!o.log.empty()) g_log.start(o.log.c_str(), false);
    if (mode == "impostors")
        g_log.info("forest-bench: the impostors flight, %d trees, those nearer than %g units drawn as meshes",
                   o.trees.front(), o.switch_distance);
    else
        g_log.info("forest-bench: the %s flight, %d trees", mode.c_str(), o.trees.front());
    std::error_code error;
    // The asset folder becomes the working directory before the world starts; the other paths were
    // made absolute by the parent, so they still hold.
    std::filesystem::current_path(o.data, error);
    if (error) {
        std::fprintf(stderr, "forest-bench: cannot enter the asset folder %s\n", o.data.c_str());
        return 1;
    }
    forest_settings settings;
    settings.tree_count = o.trees.front();
    settings.impostor_distance_squared =
        mode == "meshes" ? FLT_MAX : float(o.switch_distance * o.switch_distance);
    // The floor flight starts up as every flight does, so that their start-up
    // figures compare; its frames then draw no trees.
    settings.draw_trees = mode != "floor";
    flight_app* a = new flight_app(o);
    int status = 0;
    if (!forest_start(a, &status, a, settings)) return 1;
    // Taken right after start-up, before the pictures are opened or any frame is flown.
    a->m_record.values["rss_world_mib"] = resident_mib();
    a->m_record.values["heap_world_mib"] = heap_in_use_mib();
    if (!a->open_pictures()) return 1;

    const auto flight_start = clock_type::now();
    // The first frame that fails ends the flight with status 1.
    for (int frame = 0; frame < o.frames; ++frame)
        if (!a->fly_frame(frame)) return 1;
    if (!a->finish_record(seconds_since(flight_start))) return 1;
    // The record leaves the app before forest_stop, and the stop's own time is added to it
    // afterwards.
    run_record r = std::move(a->m_record);
    // What Escape waits for after the frame that reads it: the world torn
    // down and the window closed.
    const auto stop_start = clock_type::now();
    forest_stop();
    r.values["stop_ms"] = seconds_since(stop_start) * 1000;
    if (!write_record(o.result, r)) {
        std::fprintf(stderr, "forest-bench: cannot write %s\n", o.result.c_str());
        return 1;
    }
    return 0;
}

std::string distance_label(double d) {
    char text[64];
    std::snprintf(text, sizeof text, "impostors at %g", d);
    return text;
}

bool run_child(const options& o, const flight_plan& plan, run_record* r) {
    const std::string result = new_temporary_file("forest-bench");
    if (result.empty()) return false;
    char distance[64];
    // %.17g hands the child the very same double; the label uses %g.
    std::snprintf(distance, sizeof distance, "%.17g", plan.distance);
    std::vector<std::string> args = {
        o.executable,     "--one-run", plan.mode,           "--result", result,  "--frames", std::to_string(o.frames),
        "--data",         o.data,      "--switch-distance", distance,   "--log", o.log,
        "--trees",        std::to_string(plan.trees)};
    if (o.quiet) args.push_back("--quiet");
    if (plan.screenshot) {
        args.insert(args.end(),
                    {"--screenshot", o.screenshot, "--screenshot-frame", std::to_string(o.screenshot_frame)});
    }
    if (!plan.frames_out.empty()) args.insert(args.end(), {"--frames-out", plan.frames_out});
    if (!plan.compare_with.empty()) args.insert(args.end(), {"--compare-with", plan.compare_with});
    if (!plan.pictures.empty()) args.insert(args.end(), {"--pictures", plan.pictures});
    const int status = run_program(args);
    const bool ok = status == 0 && read_record(result, r);
    // The temporary file is removed whether the flight succeeded or not.
    std::remove(result.c_str());
    if (!ok) std::fprintf(stderr, "forest-bench: the %s flight failed (status %d)\n", plan.label.c_str(), status);
    return ok;
}

std::string curve_label(double d) {
    // A distance within 1e-9 of the program's own is the plain impostors flight, so that point is
    // not flown twice.
    return std::fabs(d - k_program_distance) < 1e-9 ? std::string("impostors") : distance_label(d);
}

std::string forest_label(const std::string& mode, int n, const options& o) {
    // At the table's count the bare mode is the label, shared with the first loop of plan_flights;
    // otherwise, for example, "meshes, 5000 trees".
    return n == o.main_trees ? mode : mode + ", " + std::to_string(n) + " trees";
}

std::vector<flight_plan> plan_flights(const options& o) {
    std::vector<flight_plan> plans;
    for (const std::string& mode : o.modes) {
        flight_plan p;
        p.label = p.mode = mode;
        p.trees = o.main_trees;
        plans.push_back(p);
    }
    for (double d : o.distances) {
        if (curve_label(d) == "impostors") continue;
        flight_plan p;
        p.label = distance_label(d);
        p.mode = "impostors";
        p.distance = d;
        p.trees = o.main_trees;
        plans.push_back(p);
    }
    for (int n : o.trees) {
        // That count was already flown by the first loop.
        if (n == o.main_trees) continue;
        for (const std::string& mode : o.modes) {
            flight_plan p;
            p.label = forest_label(mode, n, o);
            p.mode = mode;
            p.trees = n;
            plans.push_back(p);
        }
    }
    return plans;
}
