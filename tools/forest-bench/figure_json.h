#pragma once
// All the figures as one JSON object: every mode's figures, the compared
// flights frame by frame, the switch-distance curve, one entry per count of
// trees, the main figures of each run and the ratios.
#include "bench_options.h"
#include "flight_summary.h"

#include <map>
#include <string>
#include <vector>

void write_json(const std::string& path, const std::map<std::string, summary>& results,
                const std::map<std::string, std::vector<summary>>& runs, const options& o);
