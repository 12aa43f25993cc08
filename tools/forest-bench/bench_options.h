#pragma once
// The options of forest-bench, as its command line gives them (see --help).
#include "flight.h"

#include "program/scene.h"
#include "vegetation/model_instance.h"

#include <cmath>
#include <string>
#include <vector>

// The switch distance of the program (60 units).
inline const double k_program_distance = std::sqrt(double(k_impostor_distance_squared));

struct options {
    std::vector<std::string> modes{"impostors", "meshes", "floor"};
    int frames = flight::k_frames;
    int runs = 1;
    std::string json, screenshot, data, log;
    std::string executable;  // this program, which each flight runs again
    int screenshot_frame = 200;
    bool quiet = false;
    bool compare = false;
    std::vector<double> distances;
    // The forests to fly (counts of trees), and the one of the figures table.
    std::vector<int> trees{k_tree_count};
    int main_trees = k_tree_count;
    // One flight in this process: its mode and switch distance, and what it
    // does with its pictures.
    std::string one_run, result;
    double switch_distance = k_program_distance;
    std::string frames_out, compare_with, pictures;
};

// Reads the command line into *o. Prints the usage and ends the process for
// --help; false, after saying why on standard error, for what it cannot take.
bool parse(int argc, char** argv, options* o);

// A path made absolute against the working directory.
std::string absolute(const std::string& path);

// Settles what the parent of the flights needs: absolute paths, the asset
// folder and the log beside this program unless given, the modes a
// comparison needs (meshes first), and where the compared flight's pictures
// go (o->pictures, next to the JSON). False, after saying why, when the
// options contradict each other.
bool settle(options* o, const char* argv0);
