#pragma once
// The bench's JSON, written and read with nlohmann::json: the file of all
// the figures (--json) and the record each flight's child process hands to
// its parent. JSON has no infinity (the PSNR of two equal pictures): null
// stands for it.
#include "bench_options.h"
#include "flight_summary.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

// Objects keep their keys in the order they were written.
using json = nlohmann::ordered_json;

// A figure as JSON: the number, or null when it is not finite.
json figure(double v);
// A figure read back: the number, or infinity for null.
double figure_value(const json& j);

// All the figures as one JSON object: every mode's figures, the compared
// flights frame by frame, the switch-distance curve, one entry per count of
// trees, the main figures of each run and the ratios. False, after saying
// why, when the file cannot be written.
bool write_json(const std::string& path, const std::map<std::string, summary>& results,
                const std::map<std::string, std::vector<summary>>& runs, const options& o);
