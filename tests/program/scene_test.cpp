// The world through the library: set up twice in the same process, with a
// real OpenGL renderer, in a copy of the generated assets.
#include "base/c_random.h"
#include "hostile_inputs.h"
#include "read_back.h"
#include "platform/app.h"
#include "platform/camera.h"
#include "program/scene.h"
#include "render/gl_renderer.h"
#include "render/texture.h"
#include "sky/sky_dome.h"
#include "test_support.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"
#include "vegetation/near_trees.h"
#include "vegetation/tree_pool.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace test_support;

namespace {

// An application without a window: a still clock, no input but what the
// test scripts (a lift, a quit at the given reading of the events),
// captions kept.
class still_app : public app {
public:
    bool init() override { return true; }
    void set_caption(const char* text) override { m_captions.push_back(text); }
    void swap_buffers() override {}
    void handle_input(camera* c) override {
        if (m_lift != 0) c->move_to(c->m_position + vec3(0, 0, m_lift));
    }
    void poll_events() override {
        if (++m_polls == m_quit_at_poll) m_quit = true;
    }
    float get_time() override { return 0; }

    std::vector<std::string> m_captions;
    float m_lift = 0;
    int m_polls = 0;
    int m_quit_at_poll = 0;  // 0: never
};

class Scene : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(open_gl_window(&why)) << why;
        for (const char* sub : {"models", "textures"}) copy_generated(sub);
        build();
    }
    void TearDown() override { cleanup_scene(); }

    // The program never seeds rand(); seed 1 is that same sequence.
    void build(const forest_settings& settings = forest_settings()) {
        forest_srand(1);
        g_angle = -1.0f;
        g_renderer = new gl_renderer();
        g_renderer->init(800, 450, false, true, 32, 8, 0);
        setup_scene(&m_app, settings);
        m_loading_captions.swap(m_app.m_captions);
    }

    still_app m_app;
    std::vector<std::string> m_loading_captions;  // shown while setup_scene ran
};

std::vector<vec3> tree_positions() {
    std::vector<vec3> p;
    for (int i = 0; i < k_tree_count; ++i) p.push_back(g_trees[i]->m_position);
    return p;
}

}  // namespace

TEST_F(Scene, TreesStandOnTheGroundAtTheSamePlacesOnEveryRun) {
    ASSERT_GT(g_oak_model->m_mesh_count, 0) << read_log();
    EXPECT_EQ(0, count_log_errors()) << read_log();
    for (int i = 0; i < k_tree_count; ++i) {
        const model_instance* t = g_trees[i];
        ASSERT_NE(nullptr, t);
        EXPECT_GE(t->m_position.x, -500.0f);
        EXPECT_LE(t->m_position.x, 499.0f);
        EXPECT_GE(t->m_position.y, -500.0f);
        EXPECT_LE(t->m_position.y, 499.0f);
        EXPECT_EQ(t->m_position.x, float(int(t->m_position.x))) << "whole-number positions";
        EXPECT_NEAR(0.0f, t->m_position.z + t->m_min.z, 1e-5f) << "tree " << i << " must rest on z = 0";
    }
    EXPECT_NEAR(0.0f, g_oak_model->m_position.z + g_oak_model->m_min.z, 1e-5f);

    // The blade patches take the first 3600 numbers; then each tree draws y, then x.
    forest_srand(1);
    for (int i = 0; i < 3600; ++i) forest_rand();
    const float y0 = float(forest_rand() % 1000 - 500);
    const float x0 = float(forest_rand() % 1000 - 500);
    EXPECT_EQ(x0, g_trees[0]->m_position.x);
    EXPECT_EQ(y0, g_trees[0]->m_position.y);

    const std::vector<vec3> first = tree_positions();
    cleanup_scene();
    build();
    EXPECT_EQ(first, tree_positions());
}

// Measuring tools may build a forest of another size: the same square, the
// same random sequence, so a smaller forest holds the first trees of the
// program's, and a larger one adds trees after them. Culling and drawing run
// over all of them.
TEST_F(Scene, AnotherTreeCountScattersThatManyTreesOverTheSameSquare) {
    const std::vector<vec3> program = tree_positions();
    for (int count : {0, 7, 12000}) {
        // The world is torn down with the count it was built with.
        cleanup_scene();
        forest_settings settings;
        settings.tree_count = count;
        build(settings);
        int outside = 0, moved = 0;
        for (int i = 0; i < count; ++i) {
            const vec3 p = g_trees[i]->m_position;
            if (p.x < -500 || p.x > 499 || p.y < -500 || p.y > 499) ++outside;
            if (i < k_tree_count && !(p == program[i])) ++moved;
        }
        EXPECT_EQ(0, outside) << count << " trees";
        EXPECT_EQ(0, moved) << count << " trees: the program's trees come first";
        update_scene(&m_app);
        render_scene(&m_app);
        std::vector<int> visible(static_cast<size_t>(count) + 1, -1);
        const int seen = find_visible_trees(visible.data());
        EXPECT_LE(seen, count);
        if (count > 0) {
            EXPECT_GT(seen, 0) << "a forest around the viewer has trees in view";
        }
        if (seen > 0) {
            EXPECT_LT(visible[size_t(seen) - 1], count);
        }
        cleanup_scene();
        build();
    }
}

// While the folder loads, the title says which file and its number, and
// the number of files in all once the model has named its two skins. Then
// the first view is prepared, and the first frame's status line replaces
// the title.
TEST_F(Scene, TheTitleTellsEachFileAsItLoads) {
    const std::vector<std::string> expected = {
        "forest: loading textures/grass.jpg (file 1)",
        "forest: loading models/mapobjects/oak/oak3.md3 (file 2)",
        "forest: loading models/mapobjects/oak/bark.tga (file 3 of 4)",
        "forest: loading models/mapobjects/oak/leaves.tga (file 4 of 4)",
        "forest: preparing the first view",
    };
    EXPECT_EQ(expected, m_loading_captions);
}

// Escape or the window's close, at whatever reading of the events it comes
// (while the files load, while the skins are uploaded, while the impostor
// pictures are made or the first view is drawn), stops the start at the next
// question, which reads no events again; the log says so once, with no
// error, and the program leaves without a frame (the quit is set).
TEST_F(Scene, AQuitAtAnyMomentOfTheStartIsAnsweredAndToldOnce) {
    cleanup_scene();
    for (int at : {1, 2, 3, 5, 8, 13}) {
        SCOPED_TRACE(at);
        clear_log();
        m_app.m_quit = false;
        m_app.m_polls = 0;
        m_app.m_quit_at_poll = at;
        build();
        if (m_app.m_polls < at) {
            // The start ended before that reading: nothing to answer.
            EXPECT_FALSE(m_app.get_quit());
            cleanup_scene();
            continue;
        }
        EXPECT_TRUE(m_app.get_quit());
        EXPECT_EQ(at, m_app.m_polls) << "the events are not read again once a quit is seen";
        const std::string log = read_log();
        const size_t line = log.find("<-> loading stopped: quit requested\n");
        ASSERT_NE(std::string::npos, line) << log;
        EXPECT_EQ(line, log.rfind("<-> loading stopped")) << log;
        EXPECT_EQ(log.size(), line + std::string("<-> loading stopped: quit requested\n").size()) << log;
        EXPECT_EQ(0, count_log_errors()) << log;
        cleanup_scene();
    }
    m_app.m_quit = false;
    m_app.m_quit_at_poll = 0;
    build();
}

TEST_F(Scene, FirstUpdateShowsTheStartAndPinsTheEyeHeight) {
    m_app.m_lift = 3.0f;  // input that would lift the camera
    update_scene(&m_app);
    ASSERT_EQ(1u, m_app.m_captions.size());
    EXPECT_EQ("fps: 1.000000, triangles: 0, pos: 8.000000, -1.000000, 1.750000", m_app.m_captions[0]);
    EXPECT_EQ(0.0f, g_angle);
    EXPECT_FLOAT_EQ(1.75f, g_camera->m_position.z);
    EXPECT_FLOAT_EQ(1.75f, g_camera->m_target.z) << "the target moves back by the same amount";

    render_scene(&m_app);
    const int drawn = g_renderer->m_triangles;
    EXPECT_GT(drawn, 1739) << "sky and trees";
    update_scene(&m_app);
    EXPECT_NE(std::string::npos, m_app.m_captions[1].find("triangles: " + std::to_string(drawn) + ","))
        << "the status line shows the previous frame's count";
    EXPECT_EQ(0, g_renderer->m_triangles) << "and the counter starts again";
}

// Every frame ends opaque, its ground (the clear colour, alpha 0) included:
// a compositor shows the desktop through a window wherever alpha is below 1.
// The window has an alpha channel (8 bits are asked for), as the 32-bit ARGB
// visual that 16- and 30-bit screens give has.
TEST_F(Scene, EveryFrameEndsWithAlphaOneInEveryPixel) {
    GLint alpha_bits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alpha_bits);
    ASSERT_EQ(8, alpha_bits);
    for (bool trees : {true, false}) {
        cleanup_scene();
        forest_settings settings;
        settings.draw_trees = trees;
        build(settings);
        update_scene(&m_app);
        render_scene(&m_app);
        const std::vector<uint8_t> rgba = read_back_pixels(0, 0, 800, 450, 4);
        size_t opaque = 0;
        for (size_t i = 3; i < rgba.size(); i += 4) opaque += rgba[i] == 255;
        EXPECT_EQ(size_t(800 * 450), opaque) << "trees " << trees;
        const std::vector<uint8_t> ground = read_back_pixels(400, 10, 1, 1, 4);
        EXPECT_EQ(8, ground[0]) << "the ground keeps the clear colour";
        EXPECT_EQ(26, ground[1]);
        EXPECT_EQ(1, ground[2]);
    }
}

// A measuring tool's world without trees in its frames draws the sky alone:
// the same view with the trees draws more. Its start-up prepares the first
// frame with the trees all the same, and the trees near the camera keep
// their vertices as they were.
TEST_F(Scene, WithoutTreesAFrameDrawsTheSkyAlone) {
    const struct {
        bool trees;
        bool sky_alone;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        cleanup_scene();
        forest_settings settings;
        settings.draw_trees = c.trees;
        build(settings);
        update_scene(&m_app);
        const size_t near_before = scene_near_trees().count();
        ASSERT_GT(near_before, 0u) << "the first view holds near trees";
        g_renderer->m_triangles = 0;
        render_scene(&m_app);
        const int sky = g_sky->m_num_indices;
        if (c.sky_alone)
            EXPECT_EQ(sky, g_renderer->m_triangles);
        else
            EXPECT_GT(g_renderer->m_triangles, sky);
        EXPECT_EQ(near_before, scene_near_trees().count()) << "trees " << c.trees;
    }
}

TEST_F(Scene, AngleGrowsByATenthAndWrapsAfter360) {
    m_app.m_lift = 0;
    int wraps = 0;
    float previous = -1;
    for (int frame = 0; frame < 3700; ++frame) {
        update_scene(&m_app);
        if (g_angle < previous) ++wraps;
        ASSERT_GE(g_angle, 0.0f);
        ASSERT_LE(g_angle, 360.0f);
        previous = g_angle;
    }
    EXPECT_EQ(1, wraps);
}

TEST_F(Scene, OnlyTreesNearTheCameraHoldWorldSpaceVertices) {
    // A full turn at the start, then two other places: whatever has been in
    // view, the trees holding mesh copies are those within 60 units.
    const vec3 places[] = {vec3(8, -1, 1.75f), vec3(300, -1, 1.75f), vec3(-200, 250, 1.75f)};
    for (const vec3& at : places) {
        g_camera->move_to(at);
        for (int step = 0; step < 12; ++step) {
            g_camera->rotate(0.5236f, 0, 0, 1);  // 30 degrees
            update_scene(&m_app);
            render_scene(&m_app);
            int holding = 0;
            for (int i = 0; i < k_tree_count; ++i) {
                const model_instance* t = g_trees[i];
                if (!t->m_meshes) continue;
                ++holding;
                const vec3 d = t->m_position - g_camera->m_position;
                EXPECT_LT(d.x * d.x + d.y * d.y + d.z * d.z, 3600.0f) << "tree " << i;
            }
            EXPECT_EQ(static_cast<size_t>(holding), scene_near_trees().count());
            EXPECT_LT(holding, 100);
        }
    }
}

TEST_F(Scene, PicturesAreKeptByTheDriverAloneAndShareOneAllowance) {
    // Once uploaded, nothing reads a picture's pixels again.
    EXPECT_NE(0u, g_grass_texture->m_id);
    EXPECT_EQ(nullptr, g_grass_texture->m_data);
    update_scene(&m_app);
    render_scene(&m_app);
    for (int i = 0; i < g_oak_model->m_mesh_count; ++i) {
        const texture* skin = g_oak_model->m_meshes[i]->m_skin;
        ASSERT_NE(nullptr, skin);
        EXPECT_NE(0u, skin->m_id);
        EXPECT_EQ(nullptr, skin->m_data) << i;
    }
    ASSERT_GT(g_tree_pool->m_impostor_count, 0);
    for (int i = 0; i < g_tree_pool->m_impostor_count; ++i) EXPECT_EQ(nullptr, g_tree_pool->m_impostors[i]->m_data);

    // The ground picture and the skins draw from one allowance: a ground
    // picture of 2048 x 2048 (37 MiB decoded and uploaded, from a file that
    // pays for 4) leaves too little for leaves of 2048 x 2048 (43 MiB, from a
    // file that pays for 10), which alone would load.
    cleanup_scene();
    ASSERT_TRUE(
        hostile::save("textures/grass.jpg", hostile::jpeg(2048, 2048, 3, hostile::jpeg_coding::baseline, 0, true)));
    ASSERT_TRUE(hostile::save("models/mapobjects/oak/leaves.tga", hostile::tga_rle_claiming(2048, 2048)));
    clear_log();
    build();
    const std::vector<std::string> lines = log_lines();
    std::vector<std::string> errors;
    for (const std::string& line : lines)
        if (line.rfind("<!> ", 0) == 0) errors.push_back(line);
    // The refusal, then the names the loader tries after it (with ".tga"
    // and ".jpg" added), which do not exist.
    ASSERT_EQ(3u, errors.size()) << read_log();
    EXPECT_EQ(0u, errors[0].find("<!> models/mapobjects/oak/leaves.tga claims 2048 x 2048 pixels")) << errors[0];
    EXPECT_NE(std::string::npos, read_log().find("textures/grass.jpg loaded successfully"));
    std::filesystem::remove_all("textures");
    std::filesystem::remove_all("models");
}
