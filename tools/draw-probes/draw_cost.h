#pragma once
// What one near view of a loaded model costs to draw, measured on what
// reaches a renderer: the triangles of the meshes a tree queues, the pixels
// they cover and the length of their longest edges on the program's screen
// (450 pixels high, 45 degree field of view), beside the most that the
// loader's limits allow for the same view. fuzz_md3 and the vegetation tests
// use it, so that a model cheap to store and costly to draw is a finding
// whatever the loader itself computes.
#include "platform/camera.h"
#include "render/renderer.h"
#include "vegetation/md3_loader.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"
#include "vegetation/tree_pool.h"

#include <cmath>
#include <memory>

namespace draw_cost {

struct view_cost {
    long long triangles = 0;
    double pixels = 0;       // covered, every triangle counted (not clipped to the screen)
    double edge_pixels = 0;  // the triangles' longest edges on the screen, added up
    // The most a model within the loader's limits can give in the same view.
    double max_pixels = 0;
    double max_edge_pixels = 0;
    double distance = 0;  // from the camera to the model's centre
};

// Pixels per unit of the image plane at distance 1: 225 / tan(22.5 degrees).
constexpr double k_pixels_per_unit = 543.1891;

// One tree issued by a pool with model as its prototype, centred on the
// origin and seen from 3 bounding radii away (at least 1 unit; a model within
// the limits is then well inside the near distance), drawn into r; measures
// the meshes it queued and empties the queue.
//
// The bounds: every vertex lies within the bounding sphere, so every point
// of a triangle is at least d - r in front of the camera, and at most the
// angle t off the view axis with sin t = r / d. A triangle of area A then
// covers at most A / (cos t (d - r)^2) of the image plane (its area times
// the distance of its plane from the eye, over the product of its corners'
// depths), and an edge of length e spans at most e (1 + 1 / cos t) / (d - r)
// of it; added up, the depth and extent limits bound both.
inline view_cost measure_near_view(model_instance& model, renderer& r) {
    view_cost cost;
    const double radius = model.m_radius;
    const double d = std::fmax(3 * radius, 1.0);
    cost.distance = d;
    const double f = k_pixels_per_unit;
    const double pi = 3.14159265358979323846;
    const double cos_t = std::sqrt(1 - (radius / d) * (radius / d));
    cost.max_pixels = k_md3_max_depth * pi * radius * radius / (cos_t * (d - radius) * (d - radius)) * f * f;
    cost.max_edge_pixels = k_md3_max_extent * radius * (1 + 1 / cos_t) / (d - radius) * f;

    tree_pool pool;
    pool.m_model = &model;
    std::unique_ptr<model_instance> tree(pool.acquire(0, 0, 0, 0, 0));
    camera c;
    c.place(static_cast<float>(-d), 0, 0, 0, 0, 0, 0, 0, 1);
    tree->update(0);
    const int first = r.m_mesh_queue->m_count;
    tree->draw(&r, &c);
    for (int q = first; q < r.m_mesh_queue->m_count; ++q) {
        const md3_mesh* m = (*r.m_mesh_queue)[q];
        cost.triangles += m->m_index_count / 3;
        for (int t = 0; t + 2 < m->m_index_count; t += 3) {
            // Camera space: x along the view (+x), y to the left, z up.
            double u[3], v[3];
            bool behind = false;
            for (int k = 0; k < 3; ++k) {
                const vec3& p = m->m_placed_vertices[m->m_indices[t + k]].position;
                const double z = p.x + d;
                behind = behind || !(z > 0);
                u[k] = p.y / z;
                v[k] = p.z / z;
            }
            if (behind) {
                cost.pixels = cost.edge_pixels = HUGE_VAL;
                continue;
            }
            cost.pixels += 0.5 * std::fabs((u[1] - u[0]) * (v[2] - v[0]) - (u[2] - u[0]) * (v[1] - v[0])) * f * f;
            double longest = 0;
            for (int k = 0; k < 3; ++k)
                longest = std::fmax(longest, std::hypot(u[(k + 1) % 3] - u[k], v[(k + 1) % 3] - v[k]));
            cost.edge_pixels += longest * f;
        }
    }
    r.m_mesh_queue->m_count = first;
    return cost;
}

}  // namespace draw_cost
