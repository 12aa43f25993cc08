// forest-bench: flies the real scene along a fixed path and measures it.
// Every flight runs in a fresh process (this program started again with
// --one-run), so that start-up time and peak memory belong to that flight
// alone. See --help for the options and README.md for what each figure means.
#include "bench_options.h"
#include "bench_system.h"
#include "child_flight.h"
#include "figure_json.h"
#include "figure_table.h"
#include "flight_summary.h"

#include "base/logger.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The program's log.txt stays the program's: the flights log to the file
// that --log names (forest-bench.log beside this program by default). This
// runs before any constructor of default priority, so before g_log's, which
// then writes nothing.
__attribute__((constructor(101))) static void leave_log_txt_alone() { logger::set_initial_path(nullptr); }

int main(int argc, char** argv) {
    options o;
    if (!parse(argc, argv, &o)) return 2;
    if (!o.one_run.empty()) return fly_once(o);

    if (!settle(&o, argv[0])) return 2;
    // Emptied once here; every flight adds its session.
    g_log.start(o.log.c_str());

    // A comparison needs both flights: the meshes flight goes first and
    // leaves its pictures in a file for the others.
    std::string frames_file;
    if (o.compare) {
        frames_file = new_temporary_file("forest-bench-frames");
        if (frames_file.empty()) {
            std::fprintf(stderr, "forest-bench: cannot make a file for the pictures in the temporary folder\n");
            return 1;
        }
    }
    // Every flight in a child process, run by run; pictures are compared in
    // the first run only, as they are the same in every run.
    const std::vector<flight_plan> plans = plan_flights(o);
    std::map<std::string, std::vector<summary>> runs;
    bool shot_taken = false;
    for (int run = 0; run < o.runs; ++run) {
        for (flight_plan plan : plans) {
            if (!o.quiet) std::fprintf(stderr, "%s flight, run %d of %d\n", plan.label.c_str(), run + 1, o.runs);
            plan.screenshot = plan.label == "impostors" && !shot_taken && !o.screenshot.empty();
            if (run == 0 && o.compare && plan.trees == o.main_trees) {
                if (plan.mode == "meshes") plan.frames_out = frames_file;
                if (plan.mode == "impostors") plan.compare_with = frames_file;
                if (plan.label == "impostors") plan.pictures = o.pictures;
            }
            run_record r;
            if (!run_child(o, plan, &r)) {
                if (!frames_file.empty()) std::remove(frames_file.c_str());
                return 1;
            }
            shot_taken = shot_taken || plan.screenshot;
            runs[plan.label].push_back(summarise(r));
        }
        if (run == 0 && !frames_file.empty()) std::remove(frames_file.c_str());
    }
    std::map<std::string, summary> results;
    for (const auto& [mode, list] : runs) results[mode] = median_of(list);

    std::vector<std::string> shown;
    for (const char* m : {"impostors", "meshes", "floor"})
        if (results.count(m)) shown.push_back(m);
    std::printf("forest-bench: %d frames per flight, %d run(s) per mode, %d trees, each figure the median of the runs\n",
                o.frames, o.runs, o.main_trees);
    print_table(results, shown);
    print_curve(results, o);
    print_forests(results, o);
    if (o.compare && o.frames > 2)
        std::printf("\npictures of the worst frame and the popping pair: %s-worst-*.png, %s-popping-*.png\n",
                    o.pictures.c_str(), o.pictures.c_str());
    if (!o.json.empty() && !write_json(o.json, results, runs, o)) return 1;
    return 0;
}
