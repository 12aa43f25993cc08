#pragma once

class renderer;

// The six clipping planes of the current view in world coordinates, in the
// order right, left, bottom, top, far, near. A plane (a, b, c, d) gives a
// point the signed distance a x + b y + c z + d, positive on the inner side;
// after extract the normals have unit length, so distances are world units.
//
// The tests are conservative: something is rejected only when it lies wholly
// behind one plane. Each visits the planes in order and stops at the first
// that rejects.
struct frustum {
    enum { k_right, k_left, k_bottom, k_top, k_far, k_near, k_plane_count };

    // Zero until the first extract: every distance is then 0, so a sphere
    // with a positive radius is visible and nothing is rejected by mistake.
    float m_planes[k_plane_count][4] = {};

    // Reads the renderer's projection and modelview matrices and takes the
    // planes from their product (projection on the left).
    void extract(renderer* r);
    // Scales plane i to a unit normal; a plane with a zero normal is left as it is.
    void normalize_plane(int i);

    // The per-tree test: 1.0 when no plane has the centre at a distance of -radius or less, else 0.0.
    float sphere_visible(float x, float y, float z, float radius) const {
        for (const float* p : m_planes)
            if (p[0] * x + p[1] * y + p[2] * z + p[3] <= -radius) return 0.0f;
        return 1.0f;
    }
    bool sphere_inside(float x, float y, float z, float radius) const { return sphere_visible(x, y, z, radius) != 0; }
    // A point exactly on a plane is outside.
    bool point_inside(float x, float y, float z) const;
    // Visible unless, for some plane, none of the eight corners is strictly on the inner side.
    bool cube_inside(float x, float y, float z, float half_size) const;
    bool box_inside(float min_x, float min_y, float min_z, float max_x, float max_y, float max_z) const;
};
