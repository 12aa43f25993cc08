#include "particles/strand.h"

#include "base/logger.h"

strand::strand(particle_pool* pool, int first, int segments, float length, float width, float x, float y,
               float angle)
    : m_pool(pool), m_first(first), m_num_points(0), m_segment_length(0) {
    if (!pool || segments < 1 || segments > k_max_points - 1) {
        g_log.error("strand of %d segments refused", segments);
        return;
    }
    m_num_points = segments + 1;
    m_segment_length = length / segments;
    for (int t = 0; t < m_num_points; ++t)
        m_half_widths[t] = rotate_z(vec3(width - width / (m_num_points - 1) * t, 0, 0), angle);

    particle& root = m_pool->at(m_first);
    root.pin();
    root.place(vec3(x, y, 0));
    for (int k = 1; k < m_num_points; ++k) m_pool->at(m_first + k).place(vec3(x, y + 0.1f, k * m_segment_length));
}

void strand::apply_constraints(const vec3& collider_centre, float collider_radius) {
    const float reach = collider_radius + 0.05f;
    const float reach_squared = reach * reach;
    vec3 q(0, 0, 1);  // direction of the segment below
    for (int k = 1; k < m_num_points; ++k) {
        const vec3 p = m_pool->at(m_first + k - 1).m_position;
        particle& moving = m_pool->at(m_first + k);
        vec3 g = moving.m_position;

        if (g.z < 0) g.z = 0;

        // Close half of the length error. A point on top of its neighbour has
        // no direction to move in, so it stays.
        const vec3 u = g - p;
        const float d = length(u);
        if (d != 0) g -= u * ((d - m_segment_length) / d * 0.5f);

        // Keep the point 0.1 off the line of the segment below, on its side,
        // which gives every blade the same curl. On the line it stays.
        const vec3 segment = g - p;
        const vec3 off_line = segment - q * dot(segment, q);
        const float n = length(off_line);
        if (n != 0) g -= off_line * ((n - 0.1f) / n);

        // Push the point out to the collider's surface; straight up from its centre.
        const vec3 o = g - collider_centre;
        if (length_squared(o) < reach_squared) {
            const float distance = length(o);
            g = distance != 0 ? collider_centre + o * (reach / distance) : collider_centre + vec3(0, 0, reach);
        }

        // A segment folded back by 90 degrees or more moves 40 % of the way to
        // the straight continuation of the one below.
        const vec3 x = g - p;
        const float l = length(x);
        const vec3 direction = x / l;
        if (dot(q, direction) < 0.001) g += ((p + q * l) - g) * 0.4f;

        moving.m_position = g;
        q = direction;
    }
}

void strand::init_vertices(mesh_vertex* v) const {
    if (m_num_points < 2) return;
    const int last = m_num_points - 1;
    for (int k = 0; k < last; ++k) {
        const float s = float(k) / float(last);
        v[2 * k].normal = vec3(1, 1, 0);
        v[2 * k].s = s;
        v[2 * k].t = 0;
        v[2 * k + 1].normal = vec3(0, 1, 1);
        v[2 * k + 1].s = s;
        v[2 * k + 1].t = 1;
    }
    v[2 * last].normal = vec3(0, 1, 0);
    v[2 * last].s = 1;
    v[2 * last].t = 0.5f;
}

void strand::write_vertices(mesh_vertex* v) {
    if (m_num_points < 2) return;
    const int last = m_num_points - 1;
    for (int k = 0; k < last; ++k) {
        const vec3 q = m_pool->at(m_first + k).m_position;
        v[2 * k].position = q - m_half_widths[k];
        v[2 * k + 1].position = q + m_half_widths[k];
    }
    v[2 * last].position = m_pool->at(m_first + last).m_position;
}
