#pragma once
// What a measuring tool may change for one run of the program, given to
// forest_start as one record. The program runs with the defaults, which are
// its design; nothing else changes them.
#include "vegetation/model_instance.h"

// The trees the program scatters over its square.
constexpr int k_tree_count = 5000;

struct forest_settings {
    // The trees setup_scene scatters over the square and every loop over
    // trees runs over (0 or more): another count shows how the cost grows.
    int tree_count = k_tree_count;
    // The squared distance from the camera at which a tree turns from its
    // meshes to a billboard: a larger one draws more trees as meshes.
    float impostor_distance_squared = k_impostor_distance_squared;
    // Whether the frames draw the trees; without them a frame is clear, sky
    // and swap only, the least a frame can cost. Start-up, which prepares
    // the first frame, draws them either way.
    bool draw_trees = true;
};
