// Impostor pictures and tree drawing under the real OpenGL renderer (needs
// an X display; ./test.sh provides Xvfb).
#include "md3_fixture.h"
#include "read_back.h"

#include "platform/camera.h"
#include "render/gl_renderer.h"
#include "render/texture.h"
#include "test_support.h"
#include "vegetation/md3_loader.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"
#include "vegetation/tree_pool.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace test_support;

namespace {

const int k_size = k_impostor_size;

std::vector<unsigned char> read_picture(const texture* t) {
    std::vector<unsigned char> pixels(static_cast<size_t>(k_size) * k_size * 4);
    glBindTexture(GL_TEXTURE_2D, t->m_id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The generated tree, stood on the ground at the origin as the world set-up
// does, with a pool, under an 800 x 450 gl_renderer.
class impostors_gl : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(open_gl_window(&why)) << why;
        r.init(800, 450, false, true, 32, 8, 0);
        copy_generated("models");
        clear_log();
        ASSERT_TRUE(load_md3("models/mapobjects/oak/", "oak3.md3", &oak));
        oak.set_position(vec3(oak.m_position.x, oak.m_position.y, -oak.m_min.z));
        pool.m_model = &oak;
    }
    void TearDown() override {
        md3_fixture::delete_skins(oak);
        for (int i = 0; i < pool.m_impostor_count; ++i) delete pool.m_impostors[i];
    }

    gl_renderer r;
    model_instance oak;
    tree_pool pool;
};

}  // namespace

TEST_F(impostors_gl, SixtyFourRgbaPicturesWithTransparentBackgroundsAndOpaqueTrees) {
    pool.create_impostors(&r, k_impostor_directions);
    ASSERT_EQ(k_impostor_directions, pool.m_impostor_count);
    EXPECT_EQ(0, count_log_errors());
    std::vector<std::vector<unsigned char>> pictures;
    for (int i = 0; i < k_impostor_directions; ++i) {
        SCOPED_TRACE(i);
        const texture* t = pool.m_impostors[i];
        ASSERT_NE(0u, t->m_id);
        glBindTexture(GL_TEXTURE_2D, t->m_id);
        GLint width = 0, height = 0, alpha_bits = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alpha_bits);
        EXPECT_EQ(k_size, width);
        EXPECT_EQ(k_size, height);
        EXPECT_EQ(8, alpha_bits);

        pictures.push_back(read_picture(t));
        const std::vector<unsigned char>& p = pictures.back();
        int clear = 0, solid = 0;
        long brightness = 0;
        for (int k = 0; k < k_size * k_size; ++k) {
            const unsigned char a = p[4 * k + 3];
            clear += a == 0;
            if (a > 125) {
                ++solid;
                brightness += p[4 * k] + p[4 * k + 1] + p[4 * k + 2];
            }
        }
        // The tree covers a good part of the square, the background the rest.
        EXPECT_GT(clear, k_size * k_size / 3);
        EXPECT_GT(solid, k_size * k_size / 10);
        EXPECT_EQ(0, p[3]);                          // a bottom corner
        EXPECT_EQ(0, p[(k_size * k_size - 1) * 4 + 3]);  // a top corner
        // Lit from every side: no picture is close to black.
        ASSERT_GT(solid, 0);
        EXPECT_GT(brightness / (3 * solid), 30);
    }
    // Seen from directions a quarter turn apart the tree differs.
    for (int i = 0; i < k_impostor_directions; ++i) {
        const std::vector<unsigned char>& a = pictures[i];
        const std::vector<unsigned char>& b = pictures[(i + 16) % k_impostor_directions];
        int differ = 0;
        for (int k = 0; k < k_size * k_size; ++k) differ += (a[4 * k + 3] > 125) != (b[4 * k + 3] > 125);
        EXPECT_GT(differ, k_size * k_size / 50) << i;
    }
}

TEST_F(impostors_gl, NearTreesAreDrawnAsMeshesAndFarTreesAsTheirPictures) {
    std::unique_ptr<model_instance> near_tree(pool.acquire(0, 0, 0, 0, 0));
    near_tree->set_position(vec3(0, 0, -near_tree->m_min.z));
    std::unique_ptr<model_instance> far_tree(pool.acquire(0, 150, 0, 0, 0));
    far_tree->set_position(vec3(0, 150, -far_tree->m_min.z));

    // Looking along +y at eye height: the near tree fills the middle of the
    // view, the far one stands small behind it.
    camera c;
    c.place(0, -20, 1.75f, 0, 0, 4, 0, 0, 1);
    auto draw_frame = [&](model_instance* t) {
        r.clear_buffers();
        r.set_camera(&c);
        t->update(0);
        t->draw(&r, &c);
        r.draw_queued_meshes(&c);
        glFinish();
    };
    // The pixels not of the clear colour (the frame is opaque everywhere).
    auto covered = [](int x0, int y0, int w, int h) {
        const std::vector<uint8_t> px = read_back_pixels(x0, y0, w, h, 3);
        int n = 0;
        for (int k = 0; k < w * h; ++k) n += px[3 * k] != 8 || px[3 * k + 1] != 26 || px[3 * k + 2] != 1;
        return n;
    };

    draw_frame(near_tree.get());
    EXPECT_EQ(nullptr, pool.m_impostors);
    EXPECT_GT(r.get_triangle_count(), 500);
    EXPECT_GT(covered(300, 150, 200, 200), 200 * 200 / 4);

    r.reset_triangle_count();
    draw_frame(far_tree.get());  // renders the pictures first, then its billboard
    ASSERT_NE(nullptr, pool.m_impostors);
    EXPECT_EQ(pool.m_impostors[16], far_tree->m_impostor);
    // Once the pictures exist, a frame shows the billboard where the tree is:
    // 170 units ahead, 7 to 3.5 degrees below the view's centre.
    r.reset_triangle_count();
    draw_frame(far_tree.get());
    EXPECT_EQ(2, r.get_triangle_count());
    EXPECT_GT(covered(390, 160, 20, 30), 20 * 30 / 4);
    EXPECT_EQ(0, covered(0, 0, 100, 100));
}
