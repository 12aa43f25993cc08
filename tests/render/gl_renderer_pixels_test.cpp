// What reaches the frame buffer: the sky colours, alpha-tested billboards and
// meshes, and frame-buffer copies into textures.
#include "render/gl_renderer.h"

#include "platform/camera.h"
#include "render/texture.h"
#include "read_back.h"
#include "render_test_helpers.h"
#include "support/test_support.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace render_test;

namespace {

// The clear colour of clear_buffers: in the window's frame, opaque; in an
// impostor picture, transparent.
const rgba k_background{8, 26, 1, 255};
const rgba k_picture_background{8, 26, 1, 0};

// The lit colour level (0-255) of a white texel whose normal points at
// light 0: 0.2 x 0.2 ambient + 0.8 diffuse = 0.84.
constexpr int k_lit_level = 214;

// Makes m the rectangle [x0, x1] x [y0, y1] at height z, facing light 0 as
// given under an identity or translating modelview, its texture spread over it.
void make_quad(test_mesh& m, float x0, float y0, float x1, float y1, float z) {
    // (1/3, 2/3, 2/3) has unit length and points at light 0, so every vertex gets the full lit
    // level 0.84 x 255 ≈ 214.
    const vec3 towards_light(1.0f / 3, 2.0f / 3, 2.0f / 3);
    // Two counter-clockwise triangles, (0,0)-(1,0)-(1,1) and (0,0)-(1,1)-(0,1), cover the unit
    // square; u and v serve both as the interpolation weights and as the texture coordinates.
    const float corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 6; ++i) {
        const float u = corners[i][0], v = corners[i][1];
        m.source[i] = make_vertex(x0 + u * (x1 - x0), y0 + v * (y1 - y0), z, towards_light.x, towards_light.y,
                                  towards_light.z, u, v);
    }
    // The placed copy equals the source, so the world-space position is the loaded one; the mesh
    // is then pointed at both vectors' storage as it stands after the copy.
    m.placed = m.source;
    m.get()->m_vertices = m.source.data();
    m.get()->m_placed_vertices = m.placed.data();
}

void clear_region(int x, int y, int width, int height, const rgba& c) {
    // The scissor box limits glClear to the rectangle. It is disabled again so later clears cover
    // the whole window; the clear colour stays at c.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
    glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace

TEST(GlRendererPixels, SkyStripShowsItsVertexColoursWithoutDepthTest) {
    ASSERT_TRUE(prepare_gl());
    gl_renderer r;
    glClearColor(0, 0, 0, 0);
    // With depth cleared to 0 every depth-tested fragment at z = 0.5 fails, so colour shows only
    // if the strip turns depth testing off itself, as the check afterwards confirms.
    glClearDepth(0.0);  // anything depth-tested would be hidden
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    const sky_record sky[4] = {{-1, -1, 0.5f, 1, 0, 0, 1, {-1, -1, -1}},
                               {1, -1, 0.5f, 1, 0, 0, 1, {-1, -1, -1}},
                               {-1, 1, 0.5f, 0, 0, 1, 1, {-1, -1, -1}},
                               {1, 1, 0.5f, 0, 0, 1, 1, {-1, -1, -1}}};
    const uint16_t indices[4] = {0, 1, 2, 3};
    r.draw_colored_strip(as_sky(sky), indices, 4);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(pixel_near({255, 0, 0, 255}, read_pixel(400, 1), 3));
    EXPECT_TRUE(pixel_near({0, 0, 255, 255}, read_pixel(100, 448), 3));
    // The bottom row is red and the top row blue, so the middle row of the 800 x 450 window blends
    // to about half of each.
    EXPECT_TRUE(pixel_near({128, 0, 127, 255}, read_pixel(700, 225), 3));
}

// Every pixel of the window's frame keeps alpha 1, whatever its drawing
// writes: billboards and leaves bring their pictures' alpha. The impostor
// pictures keep theirs (a transparent background); their clears reach the
// whole window, which is opaque again once the frame's drawing resumes.
TEST(GlRendererPixels, TheFrameStaysOpaqueAndTheImpostorPicturesKeepTheirAlpha) {
    ASSERT_TRUE(prepare_gl());
    gl_renderer r;
    r.init(800, 450, false, false, 32, 8, 0);
    // Counts the pixels of the whole window whose alpha byte is not 255.
    auto alpha_below_one = [] {
        const std::vector<uint8_t> pixels = read_back_pixels(0, 0, 800, 450, 4);
        int n = 0;
        for (size_t i = 3; i < pixels.size(); i += 4) n += pixels[i] != 255;
        return n;
    };
    // A 2 x 1 picture: the left texel has alpha 0, the right one 126, which is above the cut.
    std::unique_ptr<texture> half(make_texture(2, 1, true, [](int x, int) { return rgba{30, 60, 250, x ? 126 : 0}; }));
    half->upload();
    test_billboard billboard(half.get());
    r.clear_buffers();
    // With an identity projection and modelview, positions land directly in normalised window
    // coordinates.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    // A sky of vertex colours whose alpha is 0.2 over the whole window, a
    // coloured triangle of alpha 0.3 and a billboard texel of alpha 126.
    const sky_record sky[4] = {{-1, -1, 0.5f, 1, 0, 0, 0.2f, {0, 0, 0}},
                               {1, -1, 0.5f, 1, 0, 0, 0.2f, {0, 0, 0}},
                               {-1, 1, 0.5f, 0, 0, 1, 0.2f, {0, 0, 0}},
                               {1, 1, 0.5f, 0, 0, 1, 0.2f, {0, 0, 0}}};
    const uint16_t strip[4] = {0, 1, 2, 3};
    r.draw_colored_strip(as_sky(sky), strip, 4);
    EXPECT_EQ(0, alpha_below_one()) << "the sky";
    colored_vertex triangle[3] = {};
    const float corners[3][2] = {{-1, -1}, {-0.5f, -1}, {-1, -0.5f}};
    for (int i = 0; i < 3; ++i) {
        triangle[i].position = vec3(corners[i][0], corners[i][1], 0);
        triangle[i].g = 1;
        triangle[i].a = 0.3f;
    }
    r.draw_colored_triangles(triangle, 1);
    // (20, 20) lies inside the green triangle in the lower-left corner; its alpha of 0.3 must not
    // reach the frame.
    EXPECT_TRUE(pixel_near({0, 255, 0, 255}, read_pixel(20, 20), 1)) << "the triangle of alpha 0.3";
    r.draw_impostor(billboard.get());
    // (600, 225) lies in the right half, where the billboard's right texel is shown.
    EXPECT_TRUE(pixel_near({30, 60, 250, 255}, read_pixel(600, 225), 1)) << "the texel of alpha 126, drawn";
    EXPECT_EQ(0, alpha_below_one());

    // An impostor picture drawn in the lower-left corner of the same frame.
    std::unique_ptr<texture> picture(r.create_texture());
    ASSERT_NE(nullptr, picture);
    picture->allocate(128, 128, 32);
    picture->m_format = 1;
    // The impostor viewport covers the 128 x 128 lower-left corner; its clear must leave
    // transparent background there.
    r.set_impostor_viewport(128, 128, 0, 0);
    r.clear_buffers();
    EXPECT_TRUE(pixel_near(k_picture_background, read_pixel(10, 10), 1));
    r.copy_to_texture(picture.get());
    int w = 0, h = 0;
    const std::vector<unsigned char> texels = read_texture(picture->m_id, &w, &h);
    ASSERT_EQ(size_t(128 * 128 * 4), texels.size());
    // texels[3] is the alpha of the first texel in the copied picture.
    EXPECT_EQ(0, texels[3]) << "the picture's background is transparent";
    // Restoring the window viewport must make the frame opaque again without changing the colours
    // the impostor clear left at (10, 10).
    r.apply_viewport();
    EXPECT_EQ(0, alpha_below_one()) << "the window is opaque again";
    EXPECT_TRUE(pixel_near({8, 26, 1, 255}, read_pixel(10, 10), 1)) << "with its colours kept";
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(0.0f, clear[3]) << "the clear colour is left as it was";
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// Texels at or below alpha 0.49 are cut away and show what was behind.
TEST(GlRendererPixels, BillboardShowsItsPictureOnlyWhereOpaque) {
    ASSERT_TRUE(prepare_gl());
    gl_renderer r;
    // The samples at x = 100, 300, 500 and 700 are 200 pixels apart, one per texel column; the
    // first two are cut and show the background.
    const int alpha[4] = {0, 124, 126, 255};  // 124 / 255 < 0.49 < 126 / 255
    std::unique_ptr<texture> picture(
        make_texture(4, 1, true, [&](int x, int) { return rgba{30, 60, 250, alpha[x]}; }));
    picture->upload();
    test_billboard billboard(picture.get());
    r.clear_buffers();
    r.draw_impostor(billboard.get());
    for (int column = 0; column < 4; ++column) {
        // The frame keeps alpha 1 where the picture is drawn.
        const rgba expected = column < 2 ? k_background : rgba{30, 60, 250, 255};
        EXPECT_TRUE(pixel_near(expected, read_pixel(100 + 200 * column, 225), 1)) << "texel alpha " << alpha[column];
    }
}

TEST(GlRendererPixels, MeshesAreLitTexturedWithTheirSkinsAndAlphaTested) {
    ASSERT_TRUE(prepare_gl());
    // Leaves: row 0 is opaque white and row 1 transparent; bark is opaque green.
    std::unique_ptr<texture> leaves(make_texture(2, 2, true, [](int, int y) { return rgba{255, 255, 255, y ? 0 : 255}; }));
    std::unique_ptr<texture> bark(make_texture(2, 2, false, [](int, int) { return rgba{0, 255, 0, 255}; }));
    leaves->upload();
    bark->upload();
    // Nearest filtering keeps the opaque and transparent halves apart.
    for (texture* t : {leaves.get(), bark.get()}) {
        glBindTexture(GL_TEXTURE_2D, t->m_id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    test_mesh left(6, leaves.get()), right(6, bark.get());
    // The left quad covers the left half of the window, the right quad the right half.
    make_quad(left, -1, -1, 0, 1, 0);
    make_quad(right, 0, -1, 1, 1, 0);
    const test_camera cam({0, 0, 0.5f}, {0, 0, 0}, {0, 1, 0});
    struct {
        const char* name;
        std::function<void(gl_renderer&)> run;
    } cases[] = {
        {"draw_mesh",
         [&](gl_renderer& r) {
             r.draw_mesh(left.get());
             r.draw_mesh(right.get());
         }},
        {"draw_queued_meshes",
         [&](gl_renderer& r) {
             r.queue_mesh(left.get());
             r.queue_mesh(right.get());
             r.draw_queued_meshes(cam.get());
         }},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(prepare_gl());
        gl_renderer r;
        r.clear_buffers();
        c.run(r);
        // (200, 100) lies in the lower half, where v is small and the opaque row of the leaves
        // shows, lit to 214.
        EXPECT_TRUE(pixel_near({k_lit_level, k_lit_level, k_lit_level, 255}, read_pixel(200, 100), 2)) << c.name << ": opaque leaves";
        // In the upper half the transparent row is cut away and the background must stay exact.
        EXPECT_TRUE(pixel_near(k_background, read_pixel(200, 350), 0)) << c.name << ": transparent leaves";
        EXPECT_TRUE(pixel_near({0, k_lit_level, 0, 255}, read_pixel(600, 100), 2)) << c.name << ": bark";
        EXPECT_TRUE(pixel_near({0, k_lit_level, 0, 255}, read_pixel(600, 350), 2)) << c.name << ": bark";
    }
}

TEST(GlRendererPixels, CopyToTextureTakesTheLowerLeftCornerOfTheFrame) {
    ASSERT_TRUE(prepare_gl());
    GLint alpha_bits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alpha_bits);
    // Without an alpha channel in the window, the RGBA copies would have no real alpha to read.
    ASSERT_GE(alpha_bits, 8) << "the window has an alpha channel";
    // A 16 x 8 corner in three colours, white around it.
    auto corner = [](int x, int y) {
        // Inside the 16 x 8 corner, rows 4 to 7 are blue with alpha 64; below them, the left 8
        // columns are opaque red and the right 8 green with alpha 128.
        if (y >= 4) return rgba{0, 0, 255, 64};
        return x < 8 ? rgba{255, 0, 0, 255} : rgba{0, 255, 0, 128};
    };
    struct {
        const char* name;
        int format;
        bool with_pixels, uploaded_before;
        int internal_format, min_filter;
    } cases[] = {
        {"RGB with pixels", 0, true, false, GL_RGB, GL_LINEAR_MIPMAP_LINEAR},
        {"RGBA with pixels", 1, true, false, GL_RGBA, GL_LINEAR},
        {"RGBA without pixels", 1, false, false, GL_RGBA, GL_LINEAR},
        {"RGB without pixels", 0, false, false, GL_RGB, GL_LINEAR},
        {"RGB uploaded before", 0, true, true, GL_RGB, GL_LINEAR_MIPMAP_LINEAR},
        {"RGBA uploaded before", 1, true, true, GL_RGBA, GL_LINEAR},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(prepare_gl());
        gl_renderer r;
        std::unique_ptr<texture> t(r.create_texture());
        ASSERT_NE(nullptr, t);
        if (c.with_pixels) {
            t->allocate(16, 8, c.format ? 32 : 24);
        } else {
            t->m_width = 16;
            t->m_height = 8;
        }
        t->m_format = c.format;
        if (c.uploaded_before) t->upload();
        const unsigned int id_before = t->m_id;

        clear_region(0, 0, 800, 450, {255, 255, 255, 255});
        clear_region(0, 0, 8, 4, corner(0, 0));
        clear_region(8, 0, 8, 4, corner(8, 0));
        clear_region(0, 4, 16, 4, corner(0, 4));
        test_support::clear_log();
        r.copy_to_texture(t.get());

        ASSERT_NE(0u, t->m_id) << c.name;
        if (c.uploaded_before) {
            EXPECT_EQ(id_before, t->m_id) << c.name << ": no second upload";
        }
        std::vector<std::string> log;
        // An upload line is expected only when there are pixels and no earlier upload; the
        // render-to-texture line is expected in every case.
        if (c.with_pixels && !c.uploaded_before)
            log.push_back("<-> texture (width 16, height 8) binded to " + std::to_string(t->m_id));
        log.push_back("<-> impostor rendered to texture: " + std::to_string(t->m_id));
        EXPECT_EQ(log, test_support::log_lines()) << c.name;

        EXPECT_EQ(c.internal_format, texture_level_parameter(t->m_id, 0, GL_TEXTURE_INTERNAL_FORMAT)) << c.name;
        EXPECT_EQ(c.min_filter, texture_parameter(t->m_id, GL_TEXTURE_MIN_FILTER)) << c.name;
        int w = 0, h = 0;
        const std::vector<unsigned char> pixels = read_texture(t->m_id, &w, &h);
        ASSERT_EQ(16, w) << c.name;
        ASSERT_EQ(8, h) << c.name;
        int wrong = 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                rgba expected = corner(x, y);
                // An RGB texture reads back with alpha 255 wherever the frame held other alpha
                // values.
                if (c.format == 0) expected.a = 255;
                const unsigned char* p = &pixels[(y * 16 + x) * 4];
                const auto result = pixel_near(expected, {p[0], p[1], p[2], p[3]}, 0);
                // Only the first three wrong texels are reported, to keep the output short.
                if (!result && wrong++ < 3) ADD_FAILURE() << c.name << ": texel (" << x << ", " << y << ") " << result.message();
            }
        }
        EXPECT_EQ(0, wrong) << c.name;
    }
}

// The road of a far tree: a mesh drawn into the impostor viewport, copied into
// an RGBA picture, and shown on a billboard whose background is cut away.
TEST(GlRendererPixels, ImpostorPictureOnABillboard) {
    ASSERT_TRUE(prepare_gl());
    gl_renderer r;
    r.init(800, 450, false, true, 32, 8, 0);
    std::unique_ptr<texture> skin(make_texture(2, 2, false, [](int, int) { return rgba{255, 255, 255, 255}; }));
    test_mesh tree(6, skin.get());
    // Ten units in front of the impostor camera, covering the left half of
    // its 4.5 degree view.
    make_quad(tree, -1, -1, 0, 1, -10);

    std::unique_ptr<texture> picture(r.create_texture());
    ASSERT_NE(nullptr, picture);
    picture->allocate(128, 128, 32);
    picture->m_format = 1;
    r.set_impostor_viewport(128, 128, 0, 0);
    r.clear_buffers();
    r.draw_mesh(tree.get());
    r.copy_to_texture(picture.get());
    int w = 0, h = 0;
    const std::vector<unsigned char> texels = read_texture(picture->m_id, &w, &h);
    ASSERT_EQ(size_t(128 * 128 * 4), texels.size());
    // Texel (127, 64) is on the right edge, middle row, where no tree was drawn.
    const unsigned char* right = &texels[(64 * 128 + 127) * 4];
    EXPECT_TRUE(pixel_near(k_picture_background, {right[0], right[1], right[2], right[3]}, 1))
        << "the picture's background";
    r.apply_viewport();

    r.clear_buffers();
    // An identity projection lets the billboard span the window as its corners give it.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    test_billboard billboard(picture.get());
    r.draw_impostor(billboard.get());
    // The tree shows lit white on the left half; on the right, the transparent background is cut
    // away and the window's clear colour stays.
    EXPECT_TRUE(pixel_near({k_lit_level, k_lit_level, k_lit_level, 255}, read_pixel(200, 225), 2)) << "the tree";
    EXPECT_TRUE(pixel_near(k_background, read_pixel(600, 225), 0)) << "the cut-away background";
}
