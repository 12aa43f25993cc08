#pragma once
// What the figures of one flight come to (medians, percentiles, the worst
// frames), and of several runs of it.
#include "child_flight.h"

#include <map>
#include <string>
#include <vector>

// The figures of one flight (or, for several runs, the median of each).
struct summary {
    std::map<std::string, double> f;
    int frames = 0;
    // Figures frame by frame: the frame times (for several runs, each
    // frame's median) and a compared flight's picture figures (from its
    // first run).
    std::map<std::string, std::vector<double>> per_frame;
    // The frame times of the first turn.
    std::vector<double> turn_ms;
};

double median(std::vector<double> v);
// Nearest-rank percentile.
double percentile(std::vector<double> v, double p);

summary summarise(run_record& r);
// The median of each figure over the runs.
summary median_of(const std::vector<summary>& runs);
