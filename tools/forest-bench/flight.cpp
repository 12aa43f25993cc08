#include "flight.h"

#include "platform/camera.h"
#include "program/scene.h"
#include "vegetation/model_instance.h"

#include <cmath>

// The distance on the ground plane; the height difference (z) is ignored.
static float horizontal_distance(const camera* c, float x, float y) {
    return std::hypot(x - c->m_position.x, y - c->m_position.y);
}

// The nearest tree within 45 degrees of the view and more than 10 units away.
void flight::choose_tree(const camera* c) {
    // The view is flattened onto the ground before it is normalised, so a camera looking up or
    // down still compares directions in x and y.
    const vec3 view = get_normalized(vec3(c->m_target.x - c->m_position.x, c->m_target.y - c->m_position.y, 0));
    float best = 1e30f;
    for (int i = 0; i < scene_settings().tree_count && g_trees; ++i) {
        const vec3 p = g_trees[i]->m_position;
        const vec3 to = vec3(p.x - c->m_position.x, p.y - c->m_position.y, 0);
        const float d = length(to);
        // cos(45°) ≈ 0.707: a tree whose direction's dot product with the view is below that lies
        // more than 45 degrees off the view.
        if (d < 10.0f || d >= best || dot(get_normalized(to), view) < std::cos(float(M_PI) / 4)) continue;
        best = d;
        m_tree_x = p.x;
        m_tree_y = p.y;
        m_has_tree = true;
    }
}

void flight::steer(int frame, camera* c, float step) {
    if (frame < k_turn_frames) {
        // 2π/120 per frame, so the camera has turned exactly once around after the 120 turn
        // frames.
        c->mouse_look(2 * float(M_PI) / k_turn_frames, 0);
        return;
    }
    if (frame < k_turn_frames + k_walk_frames) {
        c->move(step);
        return;
    }
    // k counts the approach frames from 0; the tree is chosen on the first of them only, so frames
    // must come in order.
    const int k = frame - k_turn_frames - k_walk_frames;
    if (k == 0) choose_tree(c);
    // Without a tree, the camera looks around by one degree a frame.
    if (!m_has_tree) {
        c->mouse_look(float(M_PI) / 180, 0);
        return;
    }
    const float d = horizontal_distance(c, m_tree_x, m_tree_y);
    if (k < 10) {
        // Turn towards the tree in ten equal parts of the remaining angle.
        const float view = std::atan2(c->m_target.y - c->m_position.y, c->m_target.x - c->m_position.x);
        const float wanted = std::atan2(m_tree_y - c->m_position.y, m_tree_x - c->m_position.x);
        // remainder wraps the angle into [-π, π], so the turn takes the short way round. Because
        // the remaining angle is measured again each frame, r/(10-k) gives equal parts: 90° gives
        // 9° at k=0, then 81°/9 = 9° again.
        float turn = std::remainder(wanted - view, 2 * float(M_PI));
        c->mouse_look(turn / (10 - k), 0);
    } else if (d > k_stop_distance) {
        // fmin keeps the last step from overshooting: at d = 4 with a step of 1.5, it moves 1 and
        // stops at 3.
        c->move(std::fmin(step, d - k_stop_distance));
    } else {
        c->mouse_look(float(M_PI) / 180, 0);
    }
    // This is measured after the frame's move, so it holds the distance the frame ended at.
    m_closest_approach = horizontal_distance(c, m_tree_x, m_tree_y);
}
