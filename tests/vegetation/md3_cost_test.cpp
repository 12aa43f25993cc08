// The view area of what a model costs to draw, on closed surfaces whose
// costliest side is known exactly: every layer counts, whichever side a
// triangle turns to the viewer, and the costliest side is found wherever it
// lies, not only near the directions first tried.
#include "md3_fixture.h"

#include "vegetation/md3_loader.h"
#include "vegetation/md3_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct area_vector {
    double x, y, z;
};

// Half the cross product of two edges of each triangle of the parsed first
// frames: the triangle's area along its normal, which its winding turns.
std::vector<area_vector> area_vectors(const std::vector<md3_surface>& surfaces) {
    std::vector<area_vector> areas;
    for (const md3_surface& s : surfaces)
        for (int t = 0; t < s.mesh->m_triangle_count; ++t) {
            const md3_triangle& tri = s.mesh->m_triangle_list[t];
            const vec3 a = s.mesh->m_vertices[tri.index[0]].position;
            const vec3 b = s.mesh->m_vertices[tri.index[1]].position;
            const vec3 c = s.mesh->m_vertices[tri.index[2]].position;
            const double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
            const double v[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
            areas.push_back(
                {(u[1] * v[2] - u[2] * v[1]) / 2, (u[2] * v[0] - u[0] * v[2]) / 2, (u[0] * v[1] - u[1] * v[0]) / 2});
        }
    return areas;
}

// The greatest area the triangles cover along any direction d, every layer
// counted: the sum of |a . d| over their area vectors a. Along d it is the
// length of the sum of the a each turned towards d, and no sum of the a
// turned either way is longer than the sum along its own direction: so the
// greatest is the longest of those sums, over every way of turning them.
double exact_view_area(const std::vector<area_vector>& areas) {
    double most = 0;
    for (unsigned long turns = 0; turns < 1ul << areas.size(); ++turns) {
        double x = 0, y = 0, z = 0;
        for (size_t i = 0; i < areas.size(); ++i) {
            const double s = (turns >> i & 1) ? -1 : 1;
            x += s * areas[i].x;
            y += s * areas[i].y;
            z += s * areas[i].z;
        }
        most = std::max(most, std::sqrt(x * x + y * y + z * z));
    }
    return most;
}

// Every triangle wound the other way.
md3_fixture::surface turned_inside_out(md3_fixture::surface s) {
    for (size_t t = 0; t + 2 < s.indices.size(); t += 3) std::swap(s.indices[t + 1], s.indices[t + 2]);
    s.name += " inside out";
    return s;
}

// A tetrahedron of corners in no special place, wound outward.
md3_fixture::surface tetrahedron() {
    return md3_fixture::mesh("tetrahedron", {{0, 0, 0}, {3, 0.5f, 0.25f}, {0.7f, 2.2f, 0.1f}, {0.4f, 0.9f, 1.7f}},
                             {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3});
}

std::vector<md3_surface> parsed(const md3_fixture::surface& s) {
    md3_fixture::model m;
    m.surfaces.push_back(s);
    const file_writers::bytes file = md3_fixture::encode(m);
    std::vector<md3_surface> surfaces;
    std::string problem;
    EXPECT_TRUE(parse_md3(file.data(), file.size(), &surfaces, &problem)) << problem;
    return surfaces;
}

}  // namespace

// The fixtures are what they claim: closed (their area vectors add up to
// nothing), and wound outward (the volume they enclose is positive).
TEST(Md3Cost, TheClosedFixturesAreClosedAndWoundOutward) {
    for (const md3_fixture::surface& s : {md3_fixture::box("box", {0, 0, 0}, {1, 2, 3}),
                                          md3_fixture::box("offset box", {-2, 1, -1}, {0.5f, 2, -0.25f}),
                                          tetrahedron()}) {
        SCOPED_TRACE(s.name);
        const std::vector<md3_surface> surfaces = parsed(s);
        ASSERT_EQ(1u, surfaces.size());
        const std::vector<area_vector> areas = area_vectors(surfaces);
        double x = 0, y = 0, z = 0, volume = 0;
        for (size_t t = 0; t < areas.size(); ++t) {
            x += areas[t].x;
            y += areas[t].y;
            z += areas[t].z;
            // A triangle's share of the volume: its area vector times any of
            // its corners, over 3.
            const vec3 corner = surfaces[0].mesh->m_vertices[surfaces[0].mesh->m_triangle_list[t].index[0]].position;
            volume += (areas[t].x * corner.x + areas[t].y * corner.y + areas[t].z * corner.z) / 3;
        }
        EXPECT_NEAR(0, std::sqrt(x * x + y * y + z * z), 1e-9);
        EXPECT_GT(volume, 0.1);
    }
}

// Closed surfaces seen from their costliest side, which lies between the
// directions first tried: a box shows its three faces' worth twice,
// 2 |(bc, ca, ab)| for sides a, b and c, whichever way its faces are wound.
TEST(Md3Cost, AClosedSurfaceIsMeasuredExactlyFromItsCostliestSideWhicheverWayItIsWound) {
    md3_fixture::surface mixed = md3_fixture::box("opposite faces wound alike", {0, 0, 0}, {1, 2, 3});
    for (size_t t : {0, 1, 6, 7, 8, 9})  // the faces at low z, high y and low x turned in
        std::swap(mixed.indices[3 * t + 1], mixed.indices[3 * t + 2]);
    const struct {
        md3_fixture::surface surface;
        double view_area;  // 0: the exact value computed from its triangles
    } cases[] = {
        {md3_fixture::box("box 1 x 2 x 3", {0, 0, 0}, {1, 2, 3}), 2 * 7},
        {turned_inside_out(md3_fixture::box("box 1 x 2 x 3", {0, 0, 0}, {1, 2, 3})), 2 * 7},
        {mixed, 2 * 7},
        {md3_fixture::box("box 2.5 x 1 x 0.75", {-2, 1, -1}, {0.5f, 2, -0.25f}), 0},
        {tetrahedron(), 0},
        {turned_inside_out(tetrahedron()), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.surface.name);
        const std::vector<md3_surface> surfaces = parsed(c.surface);
        const double expected = c.view_area > 0 ? c.view_area : exact_view_area(area_vectors(surfaces));
        EXPECT_NEAR(expected, md3_cost(surfaces).view_area, 1e-9 * expected);
    }
}
