// Viewport, projections, camera views, matrix queries and clears.
#include "render/gl_renderer.h"

#include "platform/camera.h"
#include "read_back.h"
#include "render_test_helpers.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>

using namespace render_test;

namespace {

// Current GL viewport as x, y, width, height.
std::array<int, 4> viewport() {
    std::array<int, 4> v{};
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

}  // namespace

// Widescreen keeps the width and uses a height of width x 0.5625, centred vertically. So 800 x 600
// gives a band 450 high at y = (600 - 450) / 2 = 75, and 800 x 400 gives y = -25, a band taller
// than the window.
TEST(GlRenderer, InitSetsTheViewportWithTheWidescreenBand) {
    ASSERT_TRUE(prepare_gl());
    struct {
        int width, height;
        bool widescreen;
        std::array<int, 4> viewport;  // x, y, width, height
    } cases[] = {
        {800, 450, true, {0, 0, 800, 450}},
        {800, 600, true, {0, 75, 800, 450}},
        {800, 400, true, {0, -25, 800, 450}},
        {800, 600, false, {0, 0, 800, 600}},
        {801, 451, true, {0, 0, 801, 450}},  // 801 x 0.5625 = 450.5625, truncated
    };
    for (const auto& c : cases) {
        gl_renderer r;
        // Leaving the matrix mode on GL_TEXTURE shows that init selects the projection itself and
        // ends with modelview selected.
        glMatrixMode(GL_TEXTURE);
        r.init(c.width, c.height, true, c.widescreen, 16, 5, 1);
        const auto& v = c.viewport;
        EXPECT_EQ(v, viewport()) << c.width << " x " << c.height << " widescreen " << c.widescreen;
        // The rectangle stored in the renderer must equal the one GL received.
        EXPECT_EQ(v, (std::array<int, 4>{r.m_viewport_x, r.m_viewport_y, r.m_viewport_width, r.m_viewport_height}));
        // Expected projection: 45 degree vertical field, the aspect of the viewport rather than
        // the window, near 0.5, far 10000.
        EXPECT_TRUE(matrices_near(perspective(45.0, double(v[2]) / v[3], 0.5, 10000.0),
                                  read_matrix(GL_PROJECTION_MATRIX)))
            << c.width << " x " << c.height;
        EXPECT_TRUE(matrices_near(identity(), read_matrix(GL_MODELVIEW_MATRIX)));
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(GL_MODELVIEW, mode);
        EXPECT_EQ(c.width, r.m_screen_width);
        EXPECT_EQ(c.height, r.m_screen_height);
        EXPECT_TRUE(r.m_fullscreen);
        EXPECT_EQ(c.widescreen, r.m_widescreen);
        EXPECT_EQ(16, r.m_screen_bpp);
        EXPECT_EQ(5, r.m_color_bits);
        EXPECT_EQ(1, r.m_stencil_bits);
    }
}

TEST(GlRenderer, ApplyViewportRestoresWhatTheImpostorViewportChanged) {
    ASSERT_TRUE(prepare_gl());
    gl_renderer r;
    r.init(800, 600, false, true, 32, 8, 0);
    const matrix main_projection = read_matrix(GL_PROJECTION_MATRIX);

    // GL_TEXTURE again, to check that set_impostor_viewport also ends in modelview mode.
    glMatrixMode(GL_TEXTURE);
    r.set_impostor_viewport(128, 128, 0, 0);
    EXPECT_EQ((std::array<int, 4>{0, 0, 128, 128}), viewport());
    // For the 128 x 128 picture the projection is 4.5 degrees with a square aspect.
    EXPECT_TRUE(matrices_near(perspective(4.5, 1.0, 0.5, 10000.0), read_matrix(GL_PROJECTION_MATRIX)));
    EXPECT_TRUE(matrices_near(identity(), read_matrix(GL_MODELVIEW_MATRIX)));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(GL_MODELVIEW, mode);
    EXPECT_EQ((std::array<int, 4>{0, 75, 800, 450}),
              (std::array<int, 4>{r.m_viewport_x, r.m_viewport_y, r.m_viewport_width, r.m_viewport_height}))
        << "the stored rectangle is not touched";

    // Offsets 10 and 20 become the viewport origin, with width 64 and height 32.
    r.set_impostor_viewport(64, 32, 10, 20);
    EXPECT_EQ((std::array<int, 4>{10, 20, 64, 32}), viewport());

    // The modelview is dirtied so the test shows apply_viewport resetting it to identity.
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    r.apply_viewport();
    EXPECT_EQ((std::array<int, 4>{0, 75, 800, 450}), viewport());
    // Exact equality: apply_viewport must reproduce init's projection bit for bit, not just within
    // tolerance.
    EXPECT_EQ(main_projection, read_matrix(GL_PROJECTION_MATRIX)) << "bit for bit the projection of init";
    EXPECT_TRUE(matrices_near(perspective(45.0, 800.0 / 450.0, 0.5, 10000.0), read_matrix(GL_PROJECTION_MATRIX)));
    EXPECT_TRUE(matrices_near(identity(), read_matrix(GL_MODELVIEW_MATRIX)));
}

TEST(GlRenderer, CameraViewsWithAndWithoutTranslation) {
    ASSERT_TRUE(prepare_gl());
    struct {
        vec3 eye, target, up;
    } cases[] = {
        {{1, 2, 1.75f}, {11, 2, 1.75f}, {0, 0, 1}},
        {{-30, 40, 5}, {0, 0, 0}, {0, 0, 1}},
        {{100, -250, 1.75f}, {99, -249, 2.5f}, {0, 0, 2}},
        {{0, 0, 10}, {0, 0, 0}, {0, 1, 0}},
    };
    gl_renderer r;
    r.init(800, 450, false, true, 32, 8, 0);
    for (const auto& c : cases) {
        const test_camera cam(c.eye, c.target, c.up);
        glLoadIdentity();
        glTranslatef(5, 5, 5);  // replaced, not multiplied
        r.set_camera(cam.get());
        matrix view;
        r.get_modelview_matrix(view.data());
        const matrix full = look_at(c.eye, c.target, c.up);
        EXPECT_TRUE(matrices_near(full, read_matrix(GL_MODELVIEW_MATRIX)));
        // get_modelview_matrix must return exactly what GL holds, compared without tolerance.
        EXPECT_EQ(read_matrix(GL_MODELVIEW_MATRIX), view);

        // The translation is applied after set_camera, to show that set_camera_rotation also
        // replaces the matrix.
        glTranslatef(5, 5, 5);
        r.set_camera_rotation(cam.get());
        matrix rotation = full;
        // Entries 12 to 14 hold the translation of a column-major matrix, so zeroing them leaves
        // the rotation alone.
        rotation[12] = rotation[13] = rotation[14] = 0.0f;
        EXPECT_TRUE(matrices_near(rotation, read_matrix(GL_MODELVIEW_MATRIX)))
            << "eye (" << c.eye.x << ", " << c.eye.y << ", " << c.eye.z << ")";
    }
    matrix projection;
    r.get_projection_matrix(projection.data());
    EXPECT_TRUE(matrices_near(perspective(45.0, 800.0 / 450.0, 0.5, 10000.0), projection));
}

// The window's frame is cleared opaque, an impostor picture transparent.
TEST(GlRenderer, ClearBuffersUsesTheSceneColourAndClearsDepth) {
    // Runs once with the window's viewport and once after set_impostor_viewport; only the cleared
    // alpha differs, 255 and 0.
    for (bool picture : {false, true}) {
        ASSERT_TRUE(prepare_gl());
        gl_renderer r;
        if (picture) r.set_impostor_viewport(128, 128, 0, 0);
        // White and depth 0 are cleared first so the read-back shows clear_buffers replaced both.
        // The clear depth is then set back to 1.
        glClearColor(1, 1, 1, 1);
        glClearDepth(0.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearDepth(1.0);
        r.clear_buffers();
        float clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_NEAR(8.0 / 255, clear[0], 1e-6);
        EXPECT_NEAR(26.0 / 255, clear[1], 1e-6);
        EXPECT_NEAR(1.0 / 255, clear[2], 1e-6);
        const uint8_t alpha = picture ? 0 : 255;
        EXPECT_EQ(alpha / 255.0f, clear[3]) << "picture " << picture;
        EXPECT_TRUE(pixel_near({8, 26, 1, alpha}, read_pixel(100, 100), 0)) << "picture " << picture;
        EXPECT_EQ(1.0f, read_back_depth(100, 100));
    }
}

TEST(GlRenderer, ClearColorBufferKeepsTheClearColourAndTheDepth) {
    ASSERT_TRUE(prepare_gl());
    gl_renderer r;
    // Depth is cleared to 0 first; clear_color_buffer must leave it there.
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    r.clear_color_buffer();
    // The clear colour set just before, 0.2, 0.4, 0.6, must come out as 51, 102, 153 within 1.
    EXPECT_TRUE(pixel_near({51, 102, 153, 255}, read_pixel(10, 10), 1));
    EXPECT_EQ(0.0f, read_back_depth(10, 10));
}
