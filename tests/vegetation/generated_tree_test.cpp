// The tree that forest-assets writes into the build's data directory: it
// loads cleanly, keeps within its budget, stands on the ground, is lit on
// every side and is the same on every run of the generator.
#include "md3_fixture.h"

#include "image/image_loader.h"
#include "render/texture.h"
#include "test_support.h"
#include "vegetation/md3_loader.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace test_support;

namespace {

const std::string k_data = std::string(FOREST_BINARY_DIR) + "/data";
const vec3 k_light = get_normalized(vec3(5, 10, 10));

class generated_tree : public ::testing::Test {
protected:
    void SetUp() override {
        // Skin names are relative to the working directory, as in forest.
        copy_generated("models");
        clear_log();
        ASSERT_TRUE(load_md3("models/mapobjects/oak/", "oak3.md3", &tree));
    }
    void TearDown() override { md3_fixture::delete_skins(tree); }

    const md3_mesh* mesh(const char* name) const {
        for (int i = 0; i < tree.m_mesh_count; ++i)
            if (std::string(tree.m_meshes[i]->m_name) == name) return tree.m_meshes[i];
        return nullptr;
    }

    model_instance tree;
};

}  // namespace

TEST_F(generated_tree, LoadsWithoutAnErrorAndKeepsWithinItsBudget) {
    EXPECT_EQ(0, count_log_errors()) << read_log();
    ASSERT_EQ(2, tree.m_mesh_count);
    const md3_mesh* bark = mesh("oak_bark");
    const md3_mesh* leaves = mesh("oak_leaves");
    ASSERT_NE(nullptr, bark);
    ASSERT_NE(nullptr, leaves);
    EXPECT_LE(bark->m_vertex_count + leaves->m_vertex_count, 1200);
    EXPECT_LE(bark->m_triangle_count + leaves->m_triangle_count, 2000);
    for (int i = 0; i < tree.m_mesh_count; ++i) {
        const md3_mesh* m = tree.m_meshes[i];
        for (int k = 0; k < m->m_index_count; ++k) ASSERT_LT(m->m_indices[k], m->m_vertex_count);
    }
    // Bark is an opaque picture; the leaves carry alpha, 0 around the
    // leaves so that the alpha test cuts the background away.
    ASSERT_NE(nullptr, bark->m_skin);
    ASSERT_NE(nullptr, bark->m_skin->m_data);
    EXPECT_EQ(0, bark->m_skin->m_format);
    const texture* skin = leaves->m_skin;
    ASSERT_NE(nullptr, skin);
    ASSERT_NE(nullptr, skin->m_data);
    ASSERT_EQ(1, skin->m_format);
    int clear = 0, solid = 0;
    for (int k = 0; k < skin->m_width * skin->m_height; ++k) {
        clear += skin->m_data[4 * k + 3] == 0;
        solid += skin->m_data[4 * k + 3] == 255;
    }
    EXPECT_GT(clear, skin->m_width * skin->m_height / 4);
    EXPECT_GT(solid, skin->m_width * skin->m_height / 4);
}

// The figures that the model limits come from (docs/reliability.md): our tree
// costs within what a model may cost to draw, the view area and layers with
// the least room to spare.
TEST_F(generated_tree, CostsToDrawWhatTheLimitsWereSetFrom) {
    const std::string file = read_file(k_data + "/models/mapobjects/oak/oak3.md3");
    std::vector<md3_surface> surfaces;
    std::string problem;
    ASSERT_TRUE(parse_md3(reinterpret_cast<const unsigned char*>(file.data()), file.size(), &surfaces, &problem))
        << problem;
    const md3_drawing_cost cost = md3_cost(surfaces);
    EXPECT_NEAR(7.85, cost.radius, 0.01);
    EXPECT_NEAR(416, cost.view_area, 1);
    EXPECT_NEAR(192, cost.extent, 1);
    EXPECT_NEAR(22.7, cost.layers, 0.1);
    EXPECT_EQ(4.0, cost.layers_side);
    EXPECT_LE(2 * cost.radius, k_md3_max_radius + 0.5);
    EXPECT_LE(1.2 * cost.view_area, k_md3_max_view_area);
    EXPECT_LE(1.9 * cost.extent, k_md3_max_extent);
    EXPECT_LE(1.4 * cost.layers, k_md3_max_layers);
    EXPECT_LE(3 * (tree.m_meshes[0]->m_vertex_count + tree.m_meshes[1]->m_vertex_count), k_md3_max_model_vertices);
    EXPECT_LE(4 * (tree.m_meshes[0]->m_triangle_count + tree.m_meshes[1]->m_triangle_count),
              k_md3_max_model_triangles);
}

TEST_F(generated_tree, IsAboutTenUnitsTallWithACrownAboutEightAcross) {
    EXPECT_NEAR(10.0f, tree.m_max.z - tree.m_min.z, 0.8f);
    ASSERT_EQ(2, tree.m_mesh_count);
    const int k = std::string(tree.m_meshes[0]->m_name) == "oak_leaves" ? 0 : 1;
    const md3_mesh* leaves = tree.m_meshes[k];
    // The card corners reach a little beyond the leaves painted on them.
    for (float extent : {leaves->m_max.x - leaves->m_min.x, leaves->m_max.y - leaves->m_min.y}) {
        EXPECT_GT(extent, 7.0f);
        EXPECT_LT(extent, 9.6f);
    }
    // The crown sits on top of a bare trunk.
    EXPECT_GT(tree.m_mesh_offsets[k].z + leaves->m_min.z, tree.m_min.z + 2.5f);
}

TEST_F(generated_tree, StandsOnTheGroundAfterTheWorldPlacement) {
    // As the world set-up does: keep x and y, lift by minus the lowest z.
    tree.set_position(vec3(tree.m_position.x, tree.m_position.y, -tree.m_min.z));
    tree.update(0);
    EXPECT_FLOAT_EQ(0.0f, tree.m_world_min.z);
    float lowest = 1e9f;
    for (int i = 0; i < tree.m_mesh_count; ++i)
        for (int k = 0; k < tree.m_meshes[i]->m_vertex_count; ++k)
            lowest = std::fmin(lowest, tree.m_meshes[i]->m_placed_vertices[k].position.z);
    EXPECT_NEAR(0.0f, lowest, 1e-5);
}

TEST_F(generated_tree, IsLitOnEverySideUnderTheRenderersLight) {
    // Default material: 0.04 ambient + 0.8 x N.L; no vertex may be near black.
    for (int i = 0; i < tree.m_mesh_count; ++i) {
        const md3_mesh* m = tree.m_meshes[i];
        SCOPED_TRACE(m->m_name);
        float darkest = 1;
        for (int k = 0; k < m->m_vertex_count; ++k) darkest = std::fmin(darkest, dot(m->m_vertices[k].normal, k_light));
        EXPECT_GT(0.04f + 0.8f * darkest, 0.2f);
    }
}

TEST_F(generated_tree, LeafPicturesStandUprightOnTheirCards) {
    // Each leaf card is 4 vertices: two bottom corners, then two top ones.
    // After the loader's (s, -t) a card's upper edge must sit higher in the
    // picture (larger t, modulo the repeat) and, for most cards, higher in
    // the world.
    const md3_mesh* leaves = mesh("oak_leaves");
    ASSERT_NE(nullptr, leaves);
    ASSERT_EQ(0, leaves->m_vertex_count % 4);
    int upright = 0;
    const int cards = leaves->m_vertex_count / 4;
    for (int c = 0; c < cards; ++c) {
        const mesh_vertex* v = leaves->m_vertices + 4 * c;
        auto wrapped = [](float t) { return t - std::floor(t); };
        EXPECT_GT(wrapped(v[3].t), wrapped(v[0].t));
        EXPECT_GT(wrapped(v[2].t), wrapped(v[1].t));
        if (v[2].position.z + v[3].position.z > v[0].position.z + v[1].position.z) ++upright;
    }
    EXPECT_GT(upright, cards * 9 / 10);
}

TEST(generated_assets, TheGroundPictureIsAJpegThatLoads) {
    clear_log();
    texture grass;
    EXPECT_TRUE(load_image(copy_generated("textures/grass.jpg").c_str(), &grass));
    EXPECT_EQ(0, count_log_errors());
    EXPECT_EQ(256, grass.m_width);
    EXPECT_EQ(256, grass.m_height);
    EXPECT_EQ(0, grass.m_format);
}

TEST(generated_assets, AreTheSameOnEveryRun) {
    const std::string tool = std::string(FOREST_BINARY_DIR) + "/forest-assets";
    ASSERT_EQ(0, std::system((tool + " again").c_str()));
    for (const char* file : {"models/mapobjects/oak/oak3.md3", "models/mapobjects/oak/bark.tga",
                             "models/mapobjects/oak/leaves.tga", "textures/grass.jpg"}) {
        SCOPED_TRACE(file);
        const std::string built = read_file(k_data + "/" + file);
        EXPECT_FALSE(built.empty());
        EXPECT_TRUE(built == read_file(std::string("again/") + file));
    }
}
