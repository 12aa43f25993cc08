/*
 * Tests a frustum built from the projection and modelview matrices that extract reads through a
 * renderer, here a null renderer that hands back two fixed matrices. Each plane is four numbers a,
 * b, c, d, and a point counts as inside where a x + b y + c z + d is above zero for all six. The
 * tests check the planes of the identity view and of a real perspective camera, then check that
 * the point, sphere, box and cube tests agree with those planes and with each other, including the
 * edge cases of points on a plane, spheres touching a plane and a plane with no normal.
 */
#include "math/frustum.h"
#include "math/matrix4x4.h"
#include "null_renderer.h"
#include "render/renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

// A renderer that draws nothing and reports two fixed matrices.
class fixed_matrix_renderer : public null_renderer {
public:
    // Keeps copies of both matrices, so the renderer does not depend on the caller's matrices
    // staying alive.
    fixed_matrix_renderer(const matrix4x4& projection, const matrix4x4& modelview)
        : m_projection(projection), m_modelview(modelview) {}

    // Copies the entries in m_entries order, the same order both getters use, so extract sees each
    // matrix as it was built.
    void get_projection_matrix(float out[16]) override {
        for (int i = 0; i < 16; ++i) out[i] = m_projection.m_entries[i];
    }
    void get_modelview_matrix(float out[16]) override {
        for (int i = 0; i < 16; ++i) out[i] = m_modelview.m_entries[i];
    }

    matrix4x4 m_projection, m_modelview;
};

// The viewing transform of a camera at eye looking at centre (as gluLookAt builds it).
matrix4x4 look_at(const vec3& eye, const vec3& centre, const vec3& up) {
    // f is the view direction, s points right and u is the up direction recomputed square to both.
    // The last four arguments move the eye to the origin, and -f in the third place of each axis
    // makes the camera look down minus z.
    const vec3 f = get_normalized(centre - eye);
    const vec3 s = get_normalized(cross(f, up));
    const vec3 u = cross(s, f);
    return matrix4x4(s.x, u.x, -f.x, 0, s.y, u.y, -f.y, 0, s.z, u.z, -f.z, 0, -dot(s, eye), -dot(u, eye), dot(f, eye),
                     1);
}

// The value is a true distance only when the plane's normal has length 1, which the perspective
// test checks for every plane.
float distance(const frustum& f, int plane, const vec3& p) {
    const float* q = f.m_planes[plane];
    return q[0] * p.x + q[1] * p.y + q[2] * p.z + q[3];
}

// extract gets both matrices from the renderer, so this yields the frustum of exactly the matrices
// given.
frustum extracted(const matrix4x4& projection, const matrix4x4& modelview) {
    fixed_matrix_renderer r(projection, modelview);
    frustum f;
    f.extract(&r);
    return f;
}

}  // namespace

// With identity matrices the volume is the cube from -1 to 1 on each axis, and the planes come in
// the order right, left, bottom, top, far, near: the first, -1, 0, 0, 1, keeps 1 - x above zero,
// that is x below 1.
TEST(Frustum, IdentityMatricesGiveTheUnitCube) {
    const frustum f = extracted(matrix4x4(), matrix4x4());
    const float want[6][4] = {{-1, 0, 0, 1}, {1, 0, 0, 1},  {0, 1, 0, 1},
                              {0, -1, 0, 1}, {0, 0, -1, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(want[i][j], f.m_planes[i][j]) << "plane " << i << ", component " << j;

    struct {
        const char* name;
        vec3 centre;
        float radius;
        bool visible;
    } spheres[] = {
        {"centre", vec3(0, 0, 0), 0.1f, true},
        {"touches the right plane from outside", vec3(1.5f, 0, 0), 0.5f, false},
        {"straddles the right plane", vec3(1.5f, 0, 0), 0.6f, true},
        {"touches the near plane from inside", vec3(0, 0, -0.5f), 0.5f, true},
        {"beyond the top plane", vec3(0, 3, 0), 1.5f, false},
        {"beyond the far plane", vec3(0, 0, 2), 0.99f, false},
        {"encloses the cube", vec3(0, 0, 0), 100, true},
    };
    for (const auto& s : spheres) {
        // sphere_visible answers 1 or 0 as a float. A sphere whose distance from a plane is
        // exactly minus its radius is rejected: centre x 1.5 lies 0.5 outside the right plane, so
        // radius 0.5 is out and 0.6 is in.
        EXPECT_EQ(s.visible ? 1.0f : 0.0f, f.sphere_visible(s.centre.x, s.centre.y, s.centre.z, s.radius)) << s.name;
        EXPECT_EQ(s.visible, f.sphere_inside(s.centre.x, s.centre.y, s.centre.z, s.radius)) << s.name;
    }

    struct {
        const char* name;
        vec3 p;
        bool inside;
    } points[] = {
        {"origin", vec3(0, 0, 0), true},
        {"on the right plane", vec3(1, 0, 0), false},
        {"on the near plane", vec3(0, 0, -1), false},
        {"just inside a corner", vec3(0.99f, -0.99f, 0.99f), true},
        {"left of the cube", vec3(-1.01f, 0, 0), false},
    };
    // A point lying exactly on a plane counts as outside, since its distance is 0, not above it.
    for (const auto& p : points) EXPECT_EQ(p.inside, f.point_inside(p.p.x, p.p.y, p.p.z)) << p.name;

    struct {
        const char* name;
        vec3 min, max;
        bool inside;
    } boxes[] = {
        {"around the whole cube", vec3(-2, -2, -2), vec3(2, 2, 2), true},
        {"inside", vec3(-0.5f, -0.5f, -0.5f), vec3(0.5f, 0.5f, 0.5f), true},
        {"crossing the bottom plane", vec3(-0.5f, -3, -0.5f), vec3(0.5f, -0.5f, 0.5f), true},
        {"touching the right plane from outside", vec3(1, -0.5f, -0.5f), vec3(2, 0.5f, 0.5f), false},
        {"beyond the far plane", vec3(-5, -5, 1.5f), vec3(5, 5, 3), false},
    };
    // A box crossing a plane is kept and one only touching from outside is not. The cube test runs
    // only on boxes with equal sides and takes half the side, so the box from -2 to 2 becomes a
    // cube at 0 with half size 2.
    for (const auto& b : boxes) {
        EXPECT_EQ(b.inside, f.box_inside(b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z)) << b.name;
        const vec3 c = (b.min + b.max) * 0.5f;
        if (b.max.x - b.min.x == b.max.y - b.min.y && b.max.y - b.min.y == b.max.z - b.min.z) {
            EXPECT_EQ(b.inside, f.cube_inside(c.x, c.y, c.z, 0.5f * (b.max.x - b.min.x))) << b.name << " as cube";
        }
    }
}

TEST(Frustum, PlanesFromAPerspectiveAndLookAtClassifyTheCameraSurroundings) {
    // An eye 1.75 above the ground looking level along (-2, 1, 0), with a 45 degree view, 16:9
    // aspect, near 0.5 and far 10000.
    const vec3 eye(120, -40, 1.75f);
    const vec3 forward = get_normalized(vec3(-2, 1, 0));  // level, towards -x and a little +y
    const vec3 up(0, 0, 1);
    const vec3 right = cross(forward, up);
    matrix4x4 projection;
    projection.set_perspective(45, 16.0f / 9.0f, 0.5f, 10000);
    const frustum f = extracted(projection, look_at(eye, eye + forward * 10, up));

    // Each plane's normal has length 1, so the distances below are in world units.
    for (int i = 0; i < 6; ++i) {
        const float* p = f.m_planes[i];
        EXPECT_NEAR(1.0f, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1e-6f) << "plane " << i;
    }
    // The side planes pass through the eye; near and far are level distances along the view.
    for (int i : {frustum::k_right, frustum::k_left, frustum::k_bottom, frustum::k_top})
        EXPECT_NEAR(0.0f, distance(f, i, eye), 1e-3f) << "plane " << i;
    // A point 30 ahead is 30 - 0.5 = 29.5 past the near plane and 10000 - 30 = 9970 short of the
    // far one.
    EXPECT_NEAR(29.5f, distance(f, frustum::k_near, eye + forward * 30), 1e-3f);
    // The far plane comes from the difference of two rows that agree to about
    // 1e-4, so in floats it is good to about a thousandth of its distance.
    EXPECT_NEAR(9970.0f, distance(f, frustum::k_far, eye + forward * 30), 20.0f);

    // Horizontally the view spans atan(tan(22.5 degrees) * 16/9), about 36.4 degrees, each side.
    auto at = [&](float ahead, float to_right, float above) { return eye + forward * ahead + right * to_right + up * above; };
    // Vertically the view spans 22.5 degrees each side: 10 ahead that is about 4.1 up or down, so
    // a point 8 above lies outside; 20 to the right of 10 ahead is about 63 degrees out, beyond
    // the 36.4 allowed.
    struct {
        const char* name;
        vec3 p;
        bool inside;
        int rejecting_plane;  // the plane with the point behind it, or -1
    } points[] = {
        {"straight ahead", at(50, 0, 0), true, -1},
        {"ahead, a little right and up", at(20, 10, 5), true, -1},
        {"ahead, a little left and down", at(20, -10, -5), true, -1},
        {"behind", at(-50, 0, 0), false, frustum::k_near},
        {"right", at(10, 20, 0), false, frustum::k_right},
        {"left", at(10, -20, 0), false, frustum::k_left},
        {"above", at(10, 0, 8), false, frustum::k_top},
        {"below", at(10, 0, -8), false, frustum::k_bottom},
        {"closer than the near plane", at(0.3f, 0, 0), false, frustum::k_near},
        {"beyond the far plane", at(10100, 0, 0), false, frustum::k_far},
    };
    for (const auto& c : points) {
        EXPECT_EQ(c.inside, f.point_inside(c.p.x, c.p.y, c.p.z)) << c.name;
        EXPECT_EQ(c.inside ? 1.0f : 0.0f, f.sphere_visible(c.p.x, c.p.y, c.p.z, 0)) << c.name;
        if (c.rejecting_plane >= 0) {
            EXPECT_LT(distance(f, c.rejecting_plane, c.p), 0.0f) << c.name;
        }
    }
    // A tree-sized sphere just outside the right edge is seen once its radius reaches over it.
    const vec3 beside = at(10, 20, 0);
    // gap is how far the point lies outside the right plane, so the sphere becomes visible just
    // when its radius passes gap.
    const float gap = -distance(f, frustum::k_right, beside);
    EXPECT_EQ(0.0f, f.sphere_visible(beside.x, beside.y, beside.z, gap * 0.99f));
    EXPECT_EQ(1.0f, f.sphere_visible(beside.x, beside.y, beside.z, gap * 1.01f));
}

// Properties over random points and spheres in a real view: radius 0 agrees
// with point_inside (also for points exactly on a plane of the identity
// view), sphere_inside agrees with sphere_visible, and a box or cube around
// the whole view volume is visible.
TEST(Frustum, TestsAgreeWithEachOther) {
    matrix4x4 projection;
    projection.set_perspective(45, 16.0f / 9.0f, 0.5f, 200);
    const matrix4x4 view = look_at(vec3(3, 4, 1.75f), vec3(-5, 4, 1.75f), vec3(0, 0, 1));
    const frustum perspective = extracted(projection, view);
    const frustum cube = extracted(matrix4x4(), matrix4x4());

    // A fixed seed gives the same 2000 samples on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coordinate(-250, 250), radius(0, 30);
    std::uniform_int_distribution<int> snapped(-2, 2);
    for (int i = 0; i < 2000; ++i) {
        // Heights are scaled by 0.1 to stay within 25 of the ground, near the camera's height.
        const vec3 p(coordinate(rng), coordinate(rng), coordinate(rng) * 0.1f);
        const float r = radius(rng);
        EXPECT_EQ(perspective.point_inside(p.x, p.y, p.z) ? 1.0f : 0.0f, perspective.sphere_visible(p.x, p.y, p.z, 0))
            << "sample " << i;
        EXPECT_EQ(perspective.sphere_visible(p.x, p.y, p.z, r) != 0, perspective.sphere_inside(p.x, p.y, p.z, r))
            << "sample " << i;
        // Whole numbers from -2 to 2 fall on the identity cube's planes at 1 and -1 and outside at
        // 2, so radius 0 must match point_inside exactly where a distance is 0.
        const vec3 g(float(snapped(rng)), float(snapped(rng)), float(snapped(rng)));
        EXPECT_EQ(cube.point_inside(g.x, g.y, g.z) ? 1.0f : 0.0f, cube.sphere_visible(g.x, g.y, g.z, 0))
            << g.x << ", " << g.y << ", " << g.z;
    }

    // The corners of the view volume, back from normalised device coordinates.
    const matrix4x4 to_world = (projection * view).get_inverse();
    vec3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (int corner = 0; corner < 8; ++corner) {
        const vec4 ndc(corner & 1 ? 1.0f : -1.0f, corner & 2 ? 1.0f : -1.0f, corner & 4 ? 1.0f : -1.0f, 1);
        const vec3 w = (to_world * ndc).to_vec3();
        lo = vec3(std::fmin(lo.x, w.x), std::fmin(lo.y, w.y), std::fmin(lo.z, w.z));
        hi = vec3(std::fmax(hi.x, w.x), std::fmax(hi.y, w.y), std::fmax(hi.z, w.z));
    }
    // The box reaches one unit past the bounds of the eight corners of the view volume, so the
    // whole volume lies inside it.
    EXPECT_TRUE(perspective.box_inside(lo.x - 1, lo.y - 1, lo.z - 1, hi.x + 1, hi.y + 1, hi.z + 1));
    const vec3 mid = (lo + hi) * 0.5f;
    // half is the longest side, not half of it, so this cube is twice as wide as the bounds and
    // encloses the volume with room to spare.
    const float half = std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z));
    EXPECT_TRUE(perspective.cube_inside(mid.x, mid.y, mid.z, half));
    // The same box moved wholly behind the camera (it looks along -x) is not.
    const float depth = hi.x - lo.x;
    // The camera at x = 3 looks towards x = -5; moving the box by its depth plus 10 puts its
    // nearest face 10 past the old hi.x, behind the eye.
    EXPECT_FALSE(perspective.box_inside(lo.x + depth + 10, lo.y, lo.z, hi.x + depth + 10, hi.y, hi.z));
}

TEST(Frustum, ZeroNormalPlaneIsLeftFinite) {
    frustum f;
    f.m_planes[0][0] = f.m_planes[0][1] = f.m_planes[0][2] = 0;
    f.m_planes[0][3] = 2;
    // With a zero normal there is no length to divide by; the plane must stay finite and keep its
    // d of 2.
    f.normalize_plane(0);
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(f.m_planes[0][j])) << j;
    EXPECT_EQ(2.0f, f.m_planes[0][3]);

    const frustum fresh{};
    // A value-initialised frustum has zero planes, so every distance is 0, above minus any
    // positive radius, and the sphere is kept.
    EXPECT_EQ(1.0f, fresh.sphere_visible(5, 5, 5, 1)) << "an unextracted frustum rejects nothing";
}
