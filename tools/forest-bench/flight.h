#pragma once

class camera;

// The benchmark's fixed flight, the same on every run:
//   1. a full 360-degree turn on the spot at the start (3 degrees a frame);
//   2. a straight walk of 300 units from the start along the view (-x);
//   3. a turn towards the nearest tree ahead and a walk up to 3 units from it,
//      then a slow look around.
// Every frame advances the clock by a fixed step, so walking speed x step
// is the distance of one frame.
class flight {
public:
    static constexpr int k_turn_frames = 120;
    static constexpr int k_walk_frames = 200;
    static constexpr int k_approach_frames = 100;
    static constexpr int k_frames = k_turn_frames + k_walk_frames + k_approach_frames;
    static constexpr float k_time_step = 0.1f;  // seconds per frame: 1.5 units at 15 units/s
    static constexpr float k_stop_distance = 3.0f;

    // Moves the camera for one frame; step is the walking distance of a frame.
    void steer(int frame, camera* c, float step);

    // Distance from the camera to the tree it approached (0 before phase 3).
    float m_closest_approach = 0;

private:
    // Picks the tree to approach; m_has_tree says whether there is one.
    void choose_tree(const camera* c);

    float m_tree_x = 0, m_tree_y = 0;
    bool m_has_tree = false;
};
