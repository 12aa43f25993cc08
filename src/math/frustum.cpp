/*
 * Derives six view planes from the renderer's current projection and modelview matrices, then
 * tests points, boxes and cubes against them. extract reads the renderer and overwrites every
 * plane. The tests only read m_planes, so they reflect the matrices as of the last extract.
 */
#include "math/frustum.h"

#include "math/matrix4x4.h"
#include "render/renderer.h"

#include <cmath>

void frustum::extract(renderer* r) {
    matrix4x4 projection, modelview;
    r->get_projection_matrix(projection.m_entries);
    r->get_modelview_matrix(modelview.m_entries);
    const matrix4x4 clip = projection * modelview;
    const float* e = clip.m_entries;

    // Row k of the clip matrix is (e[k], e[4 + k], e[8 + k], e[12 + k]); each
    // plane is row 3 plus or minus row 0, 1 or 2.
    static const struct {
        int row;
        float sign;
    } k_rows[k_plane_count] = {{0, -1}, {0, 1}, {1, 1}, {1, -1}, {2, -1}, {2, 1}};
    for (int i = 0; i < k_plane_count; ++i) {
        const int k = k_rows[i].row;
        const float s = k_rows[i].sign;
        // Example: the right plane (row 0, sign -1) gets component j = e[4j + 3] - e[4j], and j =
        // 0..3 gives a, b, c, d in turn.
        for (int j = 0; j < 4; ++j) m_planes[i][j] = e[4 * j + 3] + s * e[4 * j + k];
        normalize_plane(i);
    }
}

void frustum::normalize_plane(int i) {
    float* p = m_planes[i];
    const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // A zero normal would make inv infinite and fill the plane with infinities or NaNs.
    if (len == 0.0f) return;
    const float inv = 1.0f / len;
    for (int j = 0; j < 4; ++j) p[j] *= inv;
}

bool frustum::point_inside(float x, float y, float z) const {
    for (const float* p : m_planes)
        if (p[0] * x + p[1] * y + p[2] * z + p[3] <= 0.0f) return false;
    return true;
}

bool frustum::box_inside(float min_x, float min_y, float min_z, float max_x, float max_y, float max_z) const {
    for (const float* p : m_planes) {
        bool some_corner_inside = false;
        // Corner bit 0 picks x, bit 1 picks y and bit 2 picks z, so corner 5 is (max_x, min_y,
        // max_z). The loop stops at the first corner strictly inside; a corner on the plane counts
        // as outside.
        for (int corner = 0; corner < 8 && !some_corner_inside; ++corner) {
            const float x = (corner & 1) ? max_x : min_x;
            const float y = (corner & 2) ? max_y : min_y;
            const float z = (corner & 4) ? max_z : min_z;
            some_corner_inside = p[0] * x + p[1] * y + p[2] * z + p[3] > 0.0f;
        }
        if (!some_corner_inside) return false;
    }
    return true;
}

bool frustum::cube_inside(float x, float y, float z, float half_size) const {
    return box_inside(x - half_size, y - half_size, z - half_size, x + half_size, y + half_size, z + half_size);
}
