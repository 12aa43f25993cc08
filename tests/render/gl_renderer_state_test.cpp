// The OpenGL state each operation leaves behind, the light set-up and the
// alpha test.
#include "render/gl_renderer.h"

#include "platform/camera.h"
#include "render/texture.h"
#include "render_test_helpers.h"
#include "vegetation/md3_mesh.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace render_test;

namespace {

// Expected effect of an operation on one capability: left disabled, left enabled, or left as the
// test set it before the call.
enum effect { off, on, same };

// The five capabilities checked after each operation. The order matches k_capability_names and the
// effect fields of operation, because the test indexes all three with one k.
const GLenum k_capabilities[] = {GL_DEPTH_TEST, GL_LIGHTING, GL_ALPHA_TEST, GL_TEXTURE_2D, GL_LIGHT0};
const char* const k_capability_names[] = {"depth test", "lighting", "alpha test", "texturing", "light 0"};
// Client arrays that every operation must leave disabled, whatever it enables while drawing.
const GLenum k_arrays[] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY};

// Everything the drawing operations need, small and in view.
struct scene {
    // Builds two 4 x 4 textures of one opaque colour each and a mesh of 6 indices skinned with the
    // first. It also builds a billboard of half-size 0.5 showing the second, and a camera half a
    // unit up z looking at the origin with y up.
    scene()
        : skin(make_texture(4, 4, true, [](int, int) { return rgba{200, 100, 50, 255}; })),
          picture(make_texture(4, 4, true, [](int, int) { return rgba{50, 100, 200, 255}; })),
          mesh(6, skin.get()),
          billboard(picture.get(), 0.5f),
          cam({0, 0, 0.5f}, {0, 0, 0}, {0, 1, 0}) {
        // The copy target gets only 8 x 8 sides and format 1, the format make_texture gives
        // textures with alpha, and no pixels of its own; it is only a destination for
        // copy_to_texture.
        copy.reset(new texture());
        copy->m_width = copy->m_height = 8;
        copy->m_format = 1;
        for (int i = 0; i < 4; ++i) {
            // Corners of a unit square centred on the origin: odd i takes x = 0.5 and i of 2 or 3
            // takes y = 0.5. That gives the order (-,-), (+,-), (-,+), (+,+), which the strip 0,
            // 1, 2, 3 turns into two triangles covering the square.
            sky[i] = {i % 2 ? 0.5f : -0.5f, i / 2 ? 0.5f : -0.5f, 0, 1, 0, 0, 1, {0, 0, 0}};
            // The coloured vertices reuse the square's x and y at z = 0 and are opaque white.
            colored[i].position = vec3(sky[i].x, sky[i].y, 0);
            colored[i].r = colored[i].g = colored[i].b = colored[i].a = 1;
        }
        // Vertices 4 and 5 repeat vertex 0, so none of the six entries is left unset.
        colored[4] = colored[5] = colored[0];
    }

    std::unique_ptr<texture> skin, picture, copy;
    test_mesh mesh;
    test_billboard billboard;
    test_camera cam;
    sky_record sky[4];
    colored_vertex colored[6];
    // Indices of the four sky corners in order, drawn as one triangle strip.
    const uint16_t strip[4] = {0, 1, 2, 3};
};

// One row of the table: a name for failure messages, the call to make, and the expected effect on
// each capability in k_capabilities order.
struct operation {
    const char* name;
    std::function<void(gl_renderer&, scene&)> run;
    effect depth, lighting, alpha, texturing, light0;
};

// Columns after the call read depth, lighting, alpha, texturing, light 0. For example,
// draw_textured_strip must leave depth on, lighting and texturing off and light 0 on, and leave
// the alpha test as it found it.
const operation k_operations[] = {
    {"clear_color_buffer", [](gl_renderer& r, scene&) { r.clear_color_buffer(); }, same, same, same, same, same},
    {"clear_buffers", [](gl_renderer& r, scene&) { r.clear_buffers(); }, same, same, same, same, same},
    {"set_impostor_viewport", [](gl_renderer& r, scene&) { r.set_impostor_viewport(128, 128, 0, 0); }, same, same,
     same, same, same},
    {"apply_viewport", [](gl_renderer& r, scene&) { r.apply_viewport(); }, same, same, same, same, same},
    {"set_camera", [](gl_renderer& r, scene& s) { r.set_camera(s.cam.get()); }, same, same, same, same, same},
    {"set_camera_rotation", [](gl_renderer& r, scene& s) { r.set_camera_rotation(s.cam.get()); }, same, same, same,
     same, same},
    {"copy_to_texture", [](gl_renderer& r, scene& s) { r.copy_to_texture(s.copy.get()); }, same, same, same, on, same},
    {"draw_box", [](gl_renderer& r, scene&) { r.draw_box(-0.5f, -0.5f, 0, 0.5f, 0.5f, 0.5f); }, on, same, same, same,
     same},
    {"draw_textured_triangles",
     [](gl_renderer& r, scene& s) { r.draw_textured_triangles(s.mesh.source.data(), s.mesh.indices.data(), 6); }, on,
     same, same, off, same},
    {"draw_colored_triangles", [](gl_renderer& r, scene& s) { r.draw_colored_triangles(s.colored, 2); }, on, same,
     same, same, same},
    {"draw_textured_strip", [](gl_renderer& r, scene& s) { r.draw_textured_strip(s.mesh.source.data(), 0, 4); }, on,
     off, same, off, on},
    {"draw_colored_strip", [](gl_renderer& r, scene& s) { r.draw_colored_strip(as_sky(s.sky), s.strip, 4); }, off,
     same, same, same, same},
    {"draw_normal_strip",
     [](gl_renderer& r, scene& s) { r.draw_normal_strip(s.mesh.source.data(), s.mesh.indices.data(), 4); }, on, same,
     same, same, same},
    {"draw_mesh", [](gl_renderer& r, scene& s) { r.draw_mesh(s.mesh.get()); }, off, off, off, off, on},
    {"draw_queued_meshes",
     [](gl_renderer& r, scene& s) {
         // The mesh is queued first so the draw has something to draw. The next row draws an empty
         // queue and expects the same state.
         r.queue_mesh(s.mesh.get());
         r.draw_queued_meshes(s.cam.get());
     },
     on, off, off, off, on},
    {"draw_queued_meshes (empty queue)", [](gl_renderer& r, scene& s) { r.draw_queued_meshes(s.cam.get()); }, on, off,
     off, off, on},
    {"draw_impostor", [](gl_renderer& r, scene& s) { r.draw_impostor(s.billboard.get()); }, on, same, off, off, same},
    {"reserved_1", [](gl_renderer& r, scene& s) { r.reserved_1(&s); }, same, same, same, same, same},
    {"reserved_2", [](gl_renderer& r, scene& s) { r.reserved_2(&s); }, same, same, same, same, same},
};

}  // namespace

// Runs every row twice, from all five capabilities disabled and from all enabled, so a "same"
// column catches an operation that switches the capability either way.
TEST(GlRendererState, EachOperationLeavesItsStateBehind) {
    ASSERT_TRUE(prepare_gl());
    for (const operation& op : k_operations) {
        for (const bool before : {false, true}) {
            SCOPED_TRACE(std::string(op.name) + (before ? ", everything enabled before" : ", nothing enabled before"));
            // prepare_gl runs for each pass, so one operation's leftovers, including client arrays
            // and the bound texture, cannot reach the next.
            ASSERT_TRUE(prepare_gl());
            scene s;
            gl_renderer r;
            // init runs before the capabilities are forced, so whatever init enables cannot stand
            // in for what the operation itself leaves.
            r.init(800, 450, false, true, 32, 8, 0);
            for (GLenum cap : k_capabilities) before ? glEnable(cap) : glDisable(cap);
            op.run(r, s);
            const effect expected[] = {op.depth, op.lighting, op.alpha, op.texturing, op.light0};
            for (int k = 0; k < 5; ++k) {
                // A same column resolves to the starting state: with before true it must read
                // enabled, with before false disabled.
                const bool want = expected[k] == same ? before : expected[k] == on;
                EXPECT_EQ(want, bool(glIsEnabled(k_capabilities[k]))) << k_capability_names[k];
            }
            // Arrays are reported by their GLenum value.
            for (GLenum array : k_arrays) EXPECT_FALSE(glIsEnabled(array)) << "client array " << array;
            // The operation must also raise no GL error; prepare_gl has already drained earlier
            // ones.
            EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
        }
    }
}

// Starts with the vertex and texture coordinate arrays enabled and no init call. draw_impostor
// must leave both disabled.
TEST(GlRendererState, DrawImpostorSwitchesOffTheArraysItDrawsWithout) {
    ASSERT_TRUE(prepare_gl());
    scene s;
    gl_renderer r;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    r.draw_impostor(s.billboard.get());
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
}

// Each case starts with other bound and reads the binding afterwards. A null bound pointer means
// texture name 1 is expected.
TEST(GlRendererState, OperationsBindTheirTextures) {
    ASSERT_TRUE(prepare_gl());
    scene s;
    // Uploading skin and picture gives their m_id values real texture names. The copy texture is
    // not uploaded.
    s.skin->upload();
    s.picture->upload();
    std::unique_ptr<texture> other(make_texture(2, 2, false, [](int, int) { return rgba{0, 0, 0, 0}; }));
    other->upload();
    // bare is built with no skin argument. The case below expects drawing it to leave other bound.
    test_mesh bare(3);
    struct {
        const char* name;
        std::function<void(gl_renderer&)> run;
        const unsigned int* bound;
    } cases[] = {
        {"draw_textured_triangles binds name 1",
         [&](gl_renderer& r) { r.draw_textured_triangles(s.mesh.source.data(), s.mesh.indices.data(), 3); }, nullptr},
        {"draw_textured_strip binds name 1", [&](gl_renderer& r) { r.draw_textured_strip(s.mesh.source.data(), 0, 3); },
         nullptr},
        {"draw_mesh binds the skin", [&](gl_renderer& r) { r.draw_mesh(s.mesh.get()); }, &s.skin->m_id},
        {"draw_mesh without skin keeps the bound texture", [&](gl_renderer& r) { r.draw_mesh(bare.get()); },
         &other->m_id},
        {"draw_queued_meshes binds the skins",
         [&](gl_renderer& r) {
             // bare is queued before the skinned mesh, so the binding left at the end comes from
             // the skin.
             r.queue_mesh(bare.get());
             r.queue_mesh(s.mesh.get());
             r.draw_queued_meshes(s.cam.get());
         },
         &s.skin->m_id},
        {"draw_impostor binds the picture", [&](gl_renderer& r) { r.draw_impostor(s.billboard.get()); },
         &s.picture->m_id},
        {"copy_to_texture binds the copy", [&](gl_renderer& r) { r.copy_to_texture(s.copy.get()); }, &s.copy->m_id},
    };
    for (const auto& c : cases) {
        gl_renderer r;
        // Binding other first means an operation that binds nothing shows other's name.
        glBindTexture(GL_TEXTURE_2D, other->m_id);
        c.run(r);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(c.bound ? static_cast<GLint>(*c.bound) : 1, bound) << c.name;
    }
}

// Light 0 is given while the modelview holds the camera of the moment, so it
// stays fixed in the world; the foliage alpha test cuts at 0.49.
TEST(GlRendererState, LitOperationsSetUpLightZeroAndTheAlphaTest) {
    ASSERT_TRUE(prepare_gl());
    scene s;
    // Eye at (3, -4, 2) looking at the origin with z up; the view it produces is the one the light
    // position must be transformed by.
    const test_camera turned({3, -4, 2}, {0, 0, 0}, {0, 0, 1});
    struct {
        const char* name;
        std::function<void(gl_renderer&)> run;
        bool alpha_test;
    } cases[] = {
        {"draw_textured_strip", [&](gl_renderer& r) { r.draw_textured_strip(s.mesh.source.data(), 0, 3); }, false},
        {"draw_mesh", [&](gl_renderer& r) { r.draw_mesh(s.mesh.get()); }, true},
        {"draw_queued_meshes", [&](gl_renderer& r) { r.draw_queued_meshes(turned.get()); }, true},
        {"draw_impostor", [&](gl_renderer& r) { r.draw_impostor(s.billboard.get()); }, true},
    };
    for (const auto& c : cases) {
        gl_renderer r;
        // Resetting the alpha function to GL_ALWAYS makes a case that never sets it read back
        // GL_ALWAYS.
        glAlphaFunc(GL_ALWAYS, 0.0f);
        // draw_queued_meshes must load the camera it is given before the light.
        const test_camera elsewhere({-7, 1, 1}, {0, 5, 0}, {0, 0, 1});
        // For draw_queued_meshes the modelview is loaded from a different camera. The light then
        // matches only if the draw loads turned itself before giving the light.
        r.set_camera(std::string(c.name) == "draw_queued_meshes" ? elsewhere.get() : turned.get());
        c.run(r);
        const matrix view = look_at({3, -4, 2}, {0, 0, 0}, {0, 0, 1});
        // draw_impostor has its alpha test checked but not the light.
        if (std::string(c.name) != "draw_impostor") {
            float position[4], diffuse[4];
            glGetLightfv(GL_LIGHT0, GL_POSITION, position);
            glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
            for (int row = 0; row < 3; ++row) {
                // The light's direction (5, 10, 10) with w = 0 goes through only the upper 3 x 3
                // of the column-major view: row r takes view[r], view[4 + r] and view[8 + r].
                const float expected = view[row] * 5 + view[4 + row] * 10 + view[8 + row] * 10;
                EXPECT_NEAR(expected, position[row], 1e-4) << c.name << ": light position row " << row;
            }
            EXPECT_EQ(0.0f, position[3]) << c.name << ": a directional light";
            EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), std::vector<float>(diffuse, diffuse + 4)) << c.name;
        }
        GLint function = 0;
        float reference = 0;
        glGetIntegerv(GL_ALPHA_TEST_FUNC, &function);
        glGetFloatv(GL_ALPHA_TEST_REF, &reference);
        // Only draw_textured_strip expects the alpha function left at GL_ALWAYS.
        if (c.alpha_test) {
            EXPECT_EQ(GL_GREATER, function) << c.name;
            EXPECT_NEAR(0.49f, reference, 1e-6) << c.name;
        } else {
            EXPECT_EQ(GL_ALWAYS, function) << c.name;
        }
    }
}
