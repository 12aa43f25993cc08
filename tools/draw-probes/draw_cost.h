#pragma once
// What near views of a loaded model cost to draw, measured on what reaches a
// renderer: the triangles of the meshes a tree queues, the pixels they cover
// and the length of their longest edges on the program's screen (450 pixels
// high, 45 degree field of view), seen from several sides, beside the most
// that the loader's limits allow for the same view. fuzz_md3 and the
// vegetation tests use it, so that a model cheap to store and costly to draw
// is a finding whatever the loader itself computes.
#include "math/vec3.h"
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
    double pixels = 0;       // covered, every triangle and layer counted (not clipped to the screen)
    double edge_pixels = 0;  // the triangles' longest edges on the screen, added up
    // The most a model within the loader's limits can give in the same view.
    double max_pixels = 0;
    double max_edge_pixels = 0;
    double distance = 0;  // from the camera to the model's centre
};

// Pixels per unit of the image plane at distance 1: 225 / tan(22.5 degrees).
constexpr double k_pixels_per_unit = 543.1891;

// The sides the views look from: along the three axes both ways, and along
// the four diagonals of the cube.
const vec3 k_view_directions[] = {vec3(1, 0, 0), vec3(-1, 0, 0),  vec3(0, 1, 0),  vec3(0, -1, 0), vec3(0, 0, 1),
                                  vec3(0, 0, -1), vec3(1, 1, 1),  vec3(1, -1, 1), vec3(-1, 1, 1), vec3(-1, -1, 1)};

// One tree issued by a pool with model as its prototype, centred on the
// origin and seen along `direction` from 3 bounding radii away (at least 1
// unit; a model within the limits is then well inside the near distance),
// drawn into r; measures the meshes it queued and empties the queue.
//
// The bounds: with the camera at distance d along the view v from the
// centre, every vertex lies within the bounding sphere of radius r, so every
// corner is at least d - r in front of the camera and a triangle's plane at
// most d |n . v| + r from the eye. A triangle of area A covers A times the
// distance of its plane from the eye over the product of its corners'
// depths of the image plane: at most A (d |n . v| + r) / (d - r)^3. Added
// up, the view area limit bounds the sum of A |n . v|, and the sum of A by
// twice that (the sum of A |n . v| averages A / 2 over all directions). An
// edge of length e spans at most e (1 + 1 / cos t) / (d - r) of the image
// plane, t the angle off the view axis with sin t = r / d; the extent limit
// bounds their sum.
inline view_cost measure_near_view(model_instance& model, renderer& r, const vec3& direction) {
    view_cost cost;
    const double radius = model.m_radius;
    const double d = std::fmax(3 * radius, 1.0);
    cost.distance = d;
    const double f = k_pixels_per_unit;
    const double cos_t = std::sqrt(1 - (radius / d) * (radius / d));
    const double dr = d - radius;
    cost.max_pixels = k_md3_max_view_area * (d + 2 * radius) / (dr * dr * dr) * f * f;
    cost.max_edge_pixels = k_md3_max_extent * radius * (1 + 1 / cos_t) / dr * f;

    // The view v, and two directions across it on the screen.
    vec3 v = direction;
    normalize(v);
    vec3 across = std::fabs(v.z) < 0.9f ? cross(v, vec3(0, 0, 1)) : cross(v, vec3(1, 0, 0));
    normalize(across);
    const vec3 up = cross(across, v);

    tree_pool pool;
    pool.m_model = &model;
    std::unique_ptr<model_instance> tree(pool.acquire(0, 0, 0, 0, 0));
    camera c;
    const vec3 eye = v * static_cast<float>(-d);
    c.place(eye.x, eye.y, eye.z, 0, 0, 0, up.x, up.y, up.z);
    tree->update(0);
    const int first = r.m_mesh_queue->m_count;
    tree->draw(&r, &c);
    for (int q = first; q < r.m_mesh_queue->m_count; ++q) {
        const md3_mesh* m = (*r.m_mesh_queue)[q];
        cost.triangles += m->m_index_count / 3;
        for (int t = 0; t + 2 < m->m_index_count; t += 3) {
            double u[3], w[3];
            bool behind = false;
            for (int k = 0; k < 3; ++k) {
                const vec3 p = m->m_placed_vertices[m->m_indices[t + k]].position - eye;
                const double z = dot(p, v);
                behind = behind || !(z > 0);
                u[k] = dot(p, across) / z;
                w[k] = dot(p, up) / z;
            }
            if (behind) {
                cost.pixels = cost.edge_pixels = HUGE_VAL;
                continue;
            }
            cost.pixels += 0.5 * std::fabs((u[1] - u[0]) * (w[2] - w[0]) - (u[2] - u[0]) * (w[1] - w[0])) * f * f;
            double longest = 0;
            for (int k = 0; k < 3; ++k)
                longest = std::fmax(longest, std::hypot(u[(k + 1) % 3] - u[k], w[(k + 1) % 3] - w[k]));
            cost.edge_pixels += longest * f;
        }
    }
    r.m_mesh_queue->m_count = first;
    return cost;
}

}  // namespace draw_cost
