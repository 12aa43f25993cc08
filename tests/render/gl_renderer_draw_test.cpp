// What the drawing operations submit, captured in feedback mode: the
// primitives, their vertices, colours and texture coordinates, and the
// triangle counter next to them. Also the meshes and billboards that must be
// skipped rather than drawn from missing memory.
#include "render/gl_renderer.h"

#include "platform/camera.h"
#include "render/texture.h"
#include "render_test_helpers.h"
#include "support/test_support.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace render_test;

namespace {

// The operations draw with identity matrices here (or the camera below), so
// window coordinates map straight back to the vertices.
vec3 to_normalized(const fed_vertex& v) { return vec3(v.x / 400.0f - 1.0f, v.y / 225.0f - 1.0f, 2.0f * v.z - 1.0f); }

// Applies a column-major 4x4 matrix (OpenGL order, translation in m[12..14]) to a point taken with
// w = 1, dropping the fourth row; only the affine part of the view matrices compared here matters.
vec3 transformed(const matrix& m, const vec3& p) {
    return vec3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

::testing::AssertionResult near(const vec3& expected, const vec3& actual, float tolerance = 1e-3f) {
    // Each component is checked on its own against the same absolute tolerance; the failure
    // message prints both vectors so the drifting component can be seen.
    if (std::fabs(expected.x - actual.x) <= tolerance && std::fabs(expected.y - actual.y) <= tolerance &&
        std::fabs(expected.z - actual.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", " << expected.z
                                         << "), got (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

// A camera above the origin looking down, with +x as up on the screen: the
// view turns the world by 90 degrees, so a light given before it would point
// elsewhere.
const vec3 k_eye(0, 0, 0.5f), k_up(1, 0, 0);

// Lit colour of a vertex whose normal points at the light: light-model
// ambient 0.2 x material ambient 0.2 + material diffuse 0.8.
constexpr float k_lit = 0.84f;

}  // namespace

// Each case runs on a fresh context and renderer whose counter starts at 7, so the check shows the
// operation adds to the counter instead of resetting it. counted is what the counter must gain,
// triangles the polygons captured in feedback, lines the line primitives. For example, a 301-index
// mesh counts 301 / 3 = 100 triangles; a 5-index strip draws 5 - 2 = 3 triangles but counts 5;
// coloured triangles are drawn but not counted.
TEST(GlRendererDraw, TriangleCounterAndSubmittedTriangles) {
    ASSERT_TRUE(prepare_gl());
    std::unique_ptr<texture> picture(make_texture(2, 2, true, [](int, int) { return rgba{9, 9, 9, 255}; }));
    test_billboard billboard(picture.get(), 0.5f);
    test_mesh mesh300(300), mesh301(301), small(6);
    const test_camera cam(k_eye, {0, 0, 0}, k_up);
    sky_record sky[5];
    // x steps by 0.1 while y alternates between +0.2 and -0.2, so consecutive strip triangles have
    // area and none is dropped as degenerate.
    for (int i = 0; i < 5; ++i) sky[i] = {0.1f * i, i % 2 ? 0.2f : -0.2f, 0, 1, 1, 1, 1, {0, 0, 0}};
    const uint16_t strip[5] = {0, 1, 2, 3, 4};
    // The coloured vertices reuse the small mesh's positions, white and opaque, so the only
    // difference between cases is the drawing operation.
    colored_vertex colored[6];
    for (int i = 0; i < 6; ++i) {
        colored[i].position = small.source[i].position;
        colored[i].r = colored[i].g = colored[i].b = colored[i].a = 1;
    }
    struct {
        const char* name;
        std::function<void(gl_renderer&)> run;
        int counted, triangles, lines;
    } cases[] = {
        {"two billboards",
         [&](gl_renderer& r) {
             r.draw_impostor(billboard.get());
             r.draw_impostor(billboard.get());
         },
         4, 4, 0},
        {"a mesh of 300 indices", [&](gl_renderer& r) { r.draw_mesh(mesh300.get()); }, 100, 100, 0},
        {"a mesh of 301 indices", [&](gl_renderer& r) { r.draw_mesh(mesh301.get()); }, 100, 100, 0},
        {"an empty queue", [&](gl_renderer& r) { r.draw_queued_meshes(cam.get()); }, 0, 0, 0},
        {"a mesh queued twice",
         [&](gl_renderer& r) {
             r.queue_mesh(mesh300.get());
             r.queue_mesh(mesh300.get());
             r.draw_queued_meshes(cam.get());
         },
         200, 200, 0},
        {"meshes of 301 and 6 indices queued",
         [&](gl_renderer& r) {
             r.queue_mesh(mesh301.get());
             r.queue_mesh(small.get());
             r.draw_queued_meshes(cam.get());
         },
         102, 102, 0},
        {"textured triangles of 6 indices",
         [&](gl_renderer& r) { r.draw_textured_triangles(small.source.data(), small.indices.data(), 6); }, 6, 2, 0},
        {"a textured strip of 4 vertices", [&](gl_renderer& r) { r.draw_textured_strip(small.source.data(), 1, 4); },
         4, 2, 0},
        {"a sky strip of 5 indices", [&](gl_renderer& r) { r.draw_colored_strip(as_sky(sky), strip, 5); }, 5, 3, 0},
        {"a normal strip of 5 indices",
         [&](gl_renderer& r) { r.draw_normal_strip(small.source.data(), small.indices.data(), 5); }, 5, 3, 0},
        {"2 coloured triangles", [&](gl_renderer& r) { r.draw_colored_triangles(colored, 2); }, 0, 2, 0},
        {"0 coloured triangles", [&](gl_renderer& r) { r.draw_colored_triangles(colored, 0); }, 0, 0, 0},
        {"a box", [&](gl_renderer& r) { r.draw_box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f); }, 0, 0, 12},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(prepare_gl());
        gl_renderer r;
        // The counter is preset through the member directly so that any reset inside an operation
        // would show as a missing 7.
        r.m_triangles = 7;
        const std::vector<fed_primitive> submitted = capture([&] { c.run(r); });
        EXPECT_EQ(7 + c.counted, r.get_triangle_count()) << c.name;
        EXPECT_EQ(c.triangles, count_polygons(submitted)) << c.name;
        // Every captured primitive is either a polygon or a line, so their total must match the
        // two expected counts together.
        EXPECT_EQ(c.triangles + c.lines, static_cast<int>(submitted.size())) << c.name;
        // The queue must be empty after every case, including cases that never queue, since
        // drawing the queue is what empties it.
        EXPECT_EQ(0, r.m_mesh_queue->m_count) << c.name;
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()) << c.name;
    }
}

// Three meshes are queued and drawn; the queue must then have count 0 but the same item array and
// capacity, so later frames reuse the storage. Afterwards the modelview is the camera's view.
TEST(GlRendererDraw, DrawQueuedMeshesKeepsTheQueueStorage) {
    ASSERT_TRUE(prepare_gl());
    gl_renderer r;
    test_mesh a(3), b(3), unskinned(3);
    const test_camera cam(k_eye, {0, 0, 0}, k_up);
    r.queue_mesh(a.get());
    r.queue_mesh(b.get());
    r.queue_mesh(unskinned.get());
    md3_mesh** storage = r.m_mesh_queue->m_items;
    const int capacity = r.m_mesh_queue->m_capacity;
    r.draw_queued_meshes(cam.get());
    EXPECT_EQ(0, r.m_mesh_queue->m_count);
    EXPECT_EQ(storage, r.m_mesh_queue->m_items);
    EXPECT_EQ(capacity, r.m_mesh_queue->m_capacity);
    EXPECT_TRUE(matrices_near(look_at(k_eye, {0, 0, 0}, k_up), read_matrix(GL_MODELVIEW_MATRIX)));
}

TEST(GlRendererDraw, DrawBoxDrawsTwelveRedEdges) {
    ASSERT_TRUE(prepare_gl());
    gl_renderer r;
    const float x1 = -0.5f, y1 = -0.25f, z1 = -0.5f, x2 = 0.5f, y2 = 0.75f, z2 = 0.25f;
    // With identity matrices the captured window coordinates map straight back to the box corners.
    const std::vector<fed_primitive> lines = capture([&] { r.draw_box(x1, y1, z1, x2, y2, z2); });
    // The expected edges come in submission order: four along z, then four along x, then four
    // along y, each from the lower corner to the higher.
    const vec3 expected[12][2] = {
        {{x1, y1, z1}, {x1, y1, z2}}, {{x1, y2, z1}, {x1, y2, z2}}, {{x2, y2, z1}, {x2, y2, z2}},
        {{x2, y1, z1}, {x2, y1, z2}}, {{x1, y1, z1}, {x2, y1, z1}}, {{x1, y2, z1}, {x2, y2, z1}},
        {{x1, y1, z2}, {x2, y1, z2}}, {{x1, y2, z2}, {x2, y2, z2}}, {{x1, y1, z1}, {x1, y2, z1}},
        {{x2, y1, z1}, {x2, y2, z1}}, {{x2, y1, z2}, {x2, y2, z2}}, {{x1, y1, z2}, {x1, y2, z2}},
    };
    ASSERT_EQ(12u, lines.size());
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(fed_primitive::line, lines[i].type) << "edge " << i;
        for (int k = 0; k < 2; ++k) {
            const fed_vertex& v = lines[i].vertices[k];
            EXPECT_TRUE(near(expected[i][k], to_normalized(v))) << "edge " << i << " end " << k;
            // Every edge end must be opaque red.
            EXPECT_EQ((std::vector<float>{1, 0, 0, 1}), (std::vector<float>{v.r, v.g, v.b, v.a})) << "edge " << i;
        }
    }
}

// Vertex i moves 0.3 to the right with y alternating and z cycling 0, 0.1, 0.2; r rises and g
// falls in fifths and alpha cycles 0, 0.25, 0.5, 0.75. Every vertex is distinct, so a shifted or
// swapped vertex would show. Triangle t holds vertices 3t to 3t + 2.
TEST(GlRendererDraw, ColoredTrianglesCarryTheirVertexColours) {
    ASSERT_TRUE(prepare_gl());
    gl_renderer r;
    colored_vertex v[6];
    for (int i = 0; i < 6; ++i) {
        v[i].position = vec3(-0.8f + 0.3f * i, i % 2 ? 0.5f : -0.5f, 0.1f * (i % 3));
        v[i].r = i / 5.0f;
        v[i].g = 1 - i / 5.0f;
        v[i].b = 0.5f;
        v[i].a = 0.25f * (i % 4);
    }
    const std::vector<fed_primitive> triangles = capture([&] { r.draw_colored_triangles(v, 2); });
    ASSERT_EQ(2u, triangles.size());
    for (int t = 0; t < 2; ++t) {
        ASSERT_EQ(3u, triangles[t].vertices.size());
        for (int k = 0; k < 3; ++k) {
            const fed_vertex& f = triangles[t].vertices[k];
            const colored_vertex& e = v[3 * t + k];
            EXPECT_TRUE(near(e.position, to_normalized(f))) << "vertex " << 3 * t + k;
            EXPECT_NEAR(e.r, f.r, 1e-6);
            EXPECT_NEAR(e.g, f.g, 1e-6);
            EXPECT_NEAR(e.b, f.b, 1e-6);
            EXPECT_NEAR(e.a, f.a, 1e-6);
        }
    }
}

TEST(GlRendererDraw, TexturedTrianglesFollowTheIndices) {
    ASSERT_TRUE(prepare_gl());
    gl_renderer r;
    const mesh_vertex v[4] = {make_vertex(-0.5f, -0.5f, 0, 9, 9, 9, 0.0f, 0.125f),
                              make_vertex(0.5f, -0.5f, 0, 9, 9, 9, 0.25f, 0.375f),
                              make_vertex(0.5f, 0.5f, 0.5f, 9, 9, 9, 0.5f, 0.625f),
                              make_vertex(-0.5f, 0.5f, 0.5f, 9, 9, 9, 0.75f, 0.875f)};
    // The indices go out of order, so captured vertex i must match v[indices[i]] rather than v[i];
    // each vertex has its own texture coordinates in steps of 0.125.
    const uint16_t indices[6] = {2, 1, 0, 0, 3, 2};
    const std::vector<fed_primitive> triangles = capture([&] { r.draw_textured_triangles(v, indices, 6); });
    ASSERT_EQ(2u, triangles.size());
    for (int i = 0; i < 6; ++i) {
        const fed_vertex& f = triangles[i / 3].vertices[i % 3];
        const mesh_vertex& e = v[indices[i]];
        EXPECT_TRUE(near(e.position, to_normalized(f))) << "index " << i;
        EXPECT_EQ(e.s, f.s) << "index " << i;
        EXPECT_EQ(e.t, f.t) << "index " << i;
    }
}

TEST(GlRendererDraw, StripsReadTheirInterleavedRecords) {
    ASSERT_TRUE(prepare_gl());
    gl_renderer r;
    // Sky records: colours at byte 12 of 40, with values in the three unread
    // floats that would show if the stride were wrong.
    sky_record sky[4];
    for (int i = 0; i < 4; ++i)
        sky[i] = {i % 2 ? 0.5f : -0.5f, i / 2 ? 0.5f : -0.5f, 0, 0.1f + 0.2f * i, 0.2f, 0.9f - 0.2f * i, 1, {7, 8, 9}};
    // Out-of-order indices prove the strip follows them: captured vertex k must be
    // sky[sky_indices[k]].
    const uint16_t sky_indices[3] = {3, 1, 0};
    std::vector<fed_primitive> fed = capture([&] { r.draw_colored_strip(as_sky(sky), sky_indices, 3); });
    ASSERT_EQ(1u, fed.size());
    for (int k = 0; k < 3; ++k) {
        const sky_record& e = sky[sky_indices[k]];
        const fed_vertex& f = fed[0].vertices[k];
        EXPECT_TRUE(near(vec3(e.x, e.y, e.z), to_normalized(f))) << "sky vertex " << k;
        EXPECT_NEAR(e.r, f.r, 1e-6);
        EXPECT_NEAR(e.g, f.g, 1e-6);
        EXPECT_NEAR(e.b, f.b, 1e-6);
    }

    // The textured strip starts at vertex `first`.
    const mesh_vertex v[5] = {make_vertex(0.9f, 0.9f, 0, 0, 0, 1, 0.9f, 0.9f),
                              make_vertex(-0.5f, -0.5f, 0, 0, 0, 1, 0.0f, 0.25f),
                              make_vertex(0.5f, -0.5f, 0, 0, 0, 1, 0.5f, 0.75f),
                              make_vertex(-0.5f, 0.5f, 0, 0, 0, 1, 0.125f, 0.375f),
                              make_vertex(0.5f, 0.5f, 0, 0, 0, 1, 0.625f, 0.875f)};
    // v[0] is a decoy at (0.9, 0.9) with coordinates 0.9; starting at first = 1, the captured
    // strip must begin with v[1] and never show v[0].
    fed = capture([&] { r.draw_textured_strip(v, 1, 3); });
    ASSERT_EQ(1u, fed.size());
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(near(v[1 + k].position, to_normalized(fed[0].vertices[k]))) << "strip vertex " << k;
        EXPECT_EQ(v[1 + k].s, fed[0].vertices[k].s);
        EXPECT_EQ(v[1 + k].t, fed[0].vertices[k].t);
    }

    // The normal strip reads normals at byte 12: lit by a light along +z, a
    // normal towards it and one away give the full and the ambient colour.
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat along_z[4] = {0, 0, 1, 0};
    // A fourth component of 0 makes light 0 directional, shining along +z.
    glLightfv(GL_LIGHT0, GL_POSITION, along_z);
    const mesh_vertex n[3] = {make_vertex(-0.5f, -0.5f, 0, 0, 0, 1, 0, 0), make_vertex(0.5f, -0.5f, 0, 0, 0, -1, 0, 0),
                              make_vertex(0, 0.5f, 0, 0, 0, 1, 0, 0)};
    const uint16_t normal_indices[3] = {0, 1, 2};
    fed = capture([&] { r.draw_normal_strip(n, normal_indices, 3); });
    glDisable(GL_LIGHTING);
    ASSERT_EQ(1u, fed.size());
    // Vertices 0 and 2 face the light and get k_lit; vertex 1 faces away, so diffuse falls to 0
    // and only the ambient 0.2 x 0.2 = 0.04 is left.
    const float expected_red[3] = {k_lit, 0.04f, k_lit};
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(near(n[k].position, to_normalized(fed[0].vertices[k]))) << "normal strip vertex " << k;
        EXPECT_NEAR(expected_red[k], fed[0].vertices[k].r, 1e-3) << "normal strip vertex " << k;
    }
}

// Positions come from the placed (world-space) copy, normals and texture
// coordinates from the loaded records; the light is fixed in the world.
TEST(GlRendererDraw, MeshesTakePositionsFromThePlacedCopyAndTheRestFromTheSource) {
    ASSERT_TRUE(prepare_gl());
    // The two sides of the test differ on purpose. Source positions are 100 units off, so taking
    // them would put the vertex far from the expected spot. Placed normals point away from the
    // light and would give only the 0.04 ambient. Placed texture coordinates of 0.99 differ from
    // the source's.
    const vec3 towards_light(1.0f / 3, 2.0f / 3, 2.0f / 3);  // (5, 10, 10) normalised
    test_mesh m(3);
    for (int i = 0; i < 3; ++i) {
        mesh_vertex& source = m.source[i];
        mesh_vertex& placed = m.placed[i];
        placed.position = vec3(0.3f * i - 0.3f, i == 2 ? 0.4f : -0.2f, 0.05f * i);
        source.position = placed.position + vec3(100, 100, 100);
        source.normal = towards_light;
        placed.normal = -towards_light;
        source.s = 0.125f * (i + 1);
        source.t = 1 - 0.125f * (i + 1);
        placed.s = placed.t = 0.99f;
    }
    const test_camera cam(k_eye, {0, 0, 0}, k_up);
    struct {
        const char* name;
        std::function<void(gl_renderer&)> run;
        // The view the captured positions must have passed through: identity when no camera is
        // set, the camera's look_at otherwise.
        matrix view;
    } cases[] = {
        {"draw_mesh", [&](gl_renderer& r) { r.draw_mesh(m.get()); }, identity()},
        {"draw_mesh under the camera",
         [&](gl_renderer& r) {
             r.set_camera(cam.get());
             r.draw_mesh(m.get());
         },
         look_at(k_eye, {0, 0, 0}, k_up)},
        {"draw_queued_meshes",
         [&](gl_renderer& r) {
             r.queue_mesh(m.get());
             r.draw_queued_meshes(cam.get());
         },
         look_at(k_eye, {0, 0, 0}, k_up)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(prepare_gl());
        gl_renderer r;
        const std::vector<fed_primitive> fed = capture([&] { c.run(r); });
        ASSERT_EQ(1u, fed.size()) << c.name;
        for (int k = 0; k < 3; ++k) {
            const fed_vertex& f = fed[0].vertices[k];
            EXPECT_TRUE(near(transformed(c.view, m.placed[k].position), to_normalized(f))) << c.name << " vertex " << k;
            // All three channels at k_lit show the source normals were lit by a light fixed in the
            // world, whichever view was active.
            EXPECT_NEAR(k_lit, f.r, 1e-3) << c.name << " vertex " << k;
            EXPECT_NEAR(k_lit, f.g, 1e-3) << c.name << " vertex " << k;
            EXPECT_NEAR(k_lit, f.b, 1e-3) << c.name << " vertex " << k;
            EXPECT_EQ(1.0f, f.a) << c.name;
            EXPECT_EQ(m.source[k].s, f.s) << c.name << " vertex " << k;
            EXPECT_EQ(m.source[k].t, f.t) << c.name << " vertex " << k;
        }
    }
}

// b is shifted by (0.1, 0.05) so its first vertex differs from a's. Queuing a, b, a must give
// three triangles in that order, and a mesh queued twice is drawn both times.
TEST(GlRendererDraw, QueuedMeshesAreDrawnInQueueOrder) {
    ASSERT_TRUE(prepare_gl());
    gl_renderer r;
    test_mesh a(3), b(3);
    for (mesh_vertex& v : b.placed) v.position += vec3(0.1f, 0.05f, 0);
    r.queue_mesh(a.get());
    r.queue_mesh(b.get());
    r.queue_mesh(a.get());
    const test_camera cam({0, 0, 0.5f}, {0, 0, 0}, {0, 1, 0});
    const std::vector<fed_primitive> fed = capture([&] { r.draw_queued_meshes(cam.get()); });
    ASSERT_EQ(3u, fed.size());
    const test_mesh* order[3] = {&a, &b, &a};
    const matrix view = look_at({0, 0, 0.5f}, {0, 0, 0}, {0, 1, 0});
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(near(transformed(view, order[i]->placed[0].position), to_normalized(fed[i].vertices[0])))
            << "mesh " << i;
}

TEST(GlRendererDraw, ImpostorIsTwoTrianglesOverTheCorners) {
    ASSERT_TRUE(prepare_gl());
    gl_renderer r;
    std::unique_ptr<texture> picture(make_texture(2, 2, true, [](int, int) { return rgba{9, 9, 9, 255}; }));
    test_billboard billboard(picture.get());
    mesh_vertex* c = billboard.get()->m_corners;
    for (int k = 0; k < 4; ++k) {
        // Corners 1 and 2 sit at x = 0.6, corners 2 and 3 at y = 0.7, and z rises by 0.1 per
        // corner; s rises and t falls per corner, so each corner is recognisable.
        c[k].position = vec3(k == 1 || k == 2 ? 0.6f : -0.4f, k >= 2 ? 0.7f : -0.3f, 0.1f * k);
        c[k].s = 0.1f + 0.2f * k;
        c[k].t = 0.9f - 0.2f * k;
    }
    // A grey current colour is set before the draw; the impostor must still submit white rgb.
    glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
    const std::vector<fed_primitive> fed = capture([&] { r.draw_impostor(billboard.get()); });
    ASSERT_EQ(2u, fed.size());
    // The quad is split into triangles 0-1-2 and 0-2-3, both fanning from corner 0.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) {
        const fed_vertex& f = fed[i / 3].vertices[i % 3];
        EXPECT_TRUE(near(c[order[i]].position, to_normalized(f))) << "vertex " << i;
        EXPECT_EQ(c[order[i]].s, f.s) << "vertex " << i;
        EXPECT_EQ(c[order[i]].t, f.t) << "vertex " << i;
        EXPECT_EQ((std::vector<float>{1, 1, 1, f.a}), (std::vector<float>{f.r, f.g, f.b, f.a})) << "white";
    }
}

TEST(GlRendererDraw, SkinsAreUploadedOnceWhenFirstNeeded) {
    ASSERT_TRUE(prepare_gl());
    // Both skins have the same content; only their ids tell them apart.
    std::unique_ptr<texture> skin(make_texture(2, 2, true, [](int, int) { return rgba{1, 2, 3, 255}; }));
    std::unique_ptr<texture> queued_skin(make_texture(2, 2, true, [](int, int) { return rgba{1, 2, 3, 255}; }));
    test_mesh m(3, skin.get()), q(3, queued_skin.get());
    const test_camera cam({0, 0, 0.5f}, {0, 0, 0}, {0, 1, 0});
    gl_renderer r;
    // The log is cleared after the textures are made, so only uploads during drawing are counted.
    test_support::clear_log();
    r.draw_mesh(m.get());
    const unsigned int id = skin->m_id;
    EXPECT_NE(0u, id);
    r.draw_mesh(m.get());
    EXPECT_EQ(id, skin->m_id);
    r.queue_mesh(q.get());
    r.queue_mesh(m.get());
    r.queue_mesh(q.get());
    r.draw_queued_meshes(cam.get());
    EXPECT_NE(0u, queued_skin->m_id);
    EXPECT_EQ(id, skin->m_id);
    const std::vector<std::string> lines = test_support::log_lines();
    // Exactly two uploads are logged although m is drawn three times and q is queued twice: each
    // skin is uploaded on its first use, and the id from then on stays the same.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("<-> texture (width 2, height 2) binded to " + std::to_string(id), lines[0]);
    EXPECT_EQ("<-> texture (width 2, height 2) binded to " + std::to_string(queued_skin->m_id), lines[1]);
}

// Meshes without vertex or index data, billboards without picture and
// textures that could not be created are skipped: nothing is drawn from
// missing memory and nothing is counted.
TEST(GlRendererDraw, WhatHasNothingToDrawIsSkipped) {
    ASSERT_TRUE(prepare_gl());
    // Each test mesh loses one of its three arrays below; good keeps all and is the only one that
    // can be drawn.
    test_mesh unplaced(3), sourceless(3), indexless(3), good(3);
    unplaced.get()->m_placed_vertices = nullptr;
    sourceless.get()->m_vertices = nullptr;
    indexless.get()->m_indices = nullptr;
    test_billboard pictureless(nullptr);
    const test_camera cam({0, 0, 0.5f}, {0, 0, 0}, {0, 1, 0});
    struct {
        const char* name;
        std::function<void(gl_renderer&)> run;
        int drawn;
    } cases[] = {
        {"draw_mesh of no mesh", [&](gl_renderer& r) { r.draw_mesh(nullptr); }, 0},
        {"draw_mesh without placed vertices", [&](gl_renderer& r) { r.draw_mesh(unplaced.get()); }, 0},
        {"draw_mesh without source vertices", [&](gl_renderer& r) { r.draw_mesh(sourceless.get()); }, 0},
        {"draw_mesh without indices", [&](gl_renderer& r) { r.draw_mesh(indexless.get()); }, 0},
        {"draw_queued_meshes among meshes without data",
         [&](gl_renderer& r) {
             r.queue_mesh(unplaced.get());
             r.queue_mesh(good.get());
             r.queue_mesh(nullptr);
             r.queue_mesh(sourceless.get());
             r.queue_mesh(indexless.get());
             // Only good is drawn, so one primitive and a counter of 3 / 3 = 1; the skipped and
             // null entries still leave the queue empty afterwards.
             r.draw_queued_meshes(cam.get());
         },
         1},
        {"draw_impostor of no instance", [&](gl_renderer& r) { r.draw_impostor(nullptr); }, 0},
        {"draw_impostor without picture", [&](gl_renderer& r) { r.draw_impostor(pictureless.get()); }, 0},
        {"copy_to_texture of no texture", [&](gl_renderer& r) { r.copy_to_texture(nullptr); }, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(prepare_gl());
        gl_renderer r;
        test_support::clear_log();
        const std::vector<fed_primitive> fed = capture([&] { c.run(r); });
        EXPECT_EQ(c.drawn, static_cast<int>(fed.size())) << c.name;
        EXPECT_EQ(c.drawn, r.get_triangle_count()) << c.name;
        EXPECT_EQ(0, r.m_mesh_queue->m_count) << c.name;
        // An empty log means no texture was uploaded or rendered to for anything skipped.
        EXPECT_TRUE(test_support::read_log().empty()) << c.name;
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()) << c.name;
    }
}
