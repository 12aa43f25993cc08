#pragma once
// One flight in a child process of its own: the parent starts this program
// again with --one-run for each flight, and reads back the figures that the
// child writes to a file, so that start-up time and peak memory belong to
// that flight alone.
#include "bench_options.h"

#include <map>
#include <string>
#include <vector>

// Figures of one flight: per-frame series and single values, by name.
struct run_record {
    std::map<std::string, std::vector<double>> series;
    std::map<std::string, double> values;
};

// Flies o.one_run in this process and writes its figures to o.result; the
// process's exit status.
int fly_once(const options& o);

// One flight to run: a mode at a switch distance, and what it does with its pictures.
struct flight_plan {
    std::string label;  // the mode, or "impostors at D" for a point of the curve
    std::string mode;
    double distance = k_program_distance;
    int trees = k_tree_count;
    bool screenshot = false;
    std::string frames_out, compare_with, pictures;
};

// The label of a point of the switch-distance curve ("impostors at D").
std::string distance_label(double d);
// The flight that stands for switch distance d on the curve: the impostors
// mode itself at the program's distance.
std::string curve_label(double d);
// The flights of a forest of n trees: the modes themselves at the table's count.
std::string forest_label(const std::string& mode, int n, const options& o);

// The flights of one run: every mode, then the points of the curve (the
// program's own distance is the impostors mode itself), then the forests of
// other sizes, each mode at each count. Modes take turns run by run, so that
// a change in the machine's load during a long measurement weighs on every
// mode alike.
std::vector<flight_plan> plan_flights(const options& o);

// Runs the flight in a child process and reads its figures into *r; false,
// after saying so, when it failed.
bool run_child(const options& o, const flight_plan& plan, run_record* r);
