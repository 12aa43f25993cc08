// World-space vertices follow the camera: only trees drawn with their meshes
// hold copies, and a tree that goes far gives them back, seen or not.
#include "md3_fixture.h"
#include "recording_renderer.h"

#include "platform/camera.h"
#include "vegetation/md3_loader.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"
#include "vegetation/near_trees.h"
#include "vegetation/tree_pool.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

camera looking_from(float x, float y) {
    camera c;
    c.place(x, y, 1.75f, x - 1, y, 1.75f, 0, 0, 1);
    return c;
}

size_t placed_bytes(const model_instance& t) {
    size_t bytes = 0;
    for (int i = 0; i < t.m_mesh_count; ++i)
        if (t.m_meshes[i]->m_placed_vertices) bytes += t.m_meshes[i]->m_vertex_count * sizeof(mesh_vertex);
    return bytes;
}

class near_tree_test : public ::testing::Test {
protected:
    void SetUp() override {
        md3_fixture::model m;
        m.surfaces = {md3_fixture::box("trunk", {0, 0, 0}, {1, 1, 4}),
                      md3_fixture::box("crown", {-2, -2, 4}, {3, 3, 8})};
        ASSERT_TRUE(md3_fixture::write("near.md3", m));
        ASSERT_TRUE(load_md3(".", "near.md3", &proto));
        pool.m_model = &proto;
        // A row of trees along x, 30 units apart.
        for (int i = 0; i < 10; ++i) trees.emplace_back(pool.acquire(30.0f * i, 0, 0, 0, 0));
    }
    void TearDown() override {
        set.clear();
        trees.clear();
        md3_fixture::delete_skins(proto);
    }

    // One frame as the scene draws it, every tree in view.
    void frame(const camera& c) {
        for (auto& t : trees) {
            set.prepare(t.get(), &c, 0);
            t->draw(&r, &c);
        }
        set.release_far(&c);
    }
    size_t dressed() const {
        size_t n = 0;
        for (const auto& t : trees) n += t->m_meshes != nullptr;
        return n;
    }

    model_instance proto;
    tree_pool pool;
    recording_renderer r;
    near_trees set;
    std::vector<std::unique_ptr<model_instance>> trees;
};

}  // namespace

TEST_F(near_tree_test, OnlyTreesNearTheCameraHoldWorldSpaceVertices) {
    // From x = 0 the trees at 0, 30 and (just) 59.9 would be near; at 60 and beyond far.
    const camera c = looking_from(0, 0);
    frame(c);
    EXPECT_EQ(2u, set.count());  // the trees at 0 and 30
    EXPECT_EQ(2u, dressed());
    EXPECT_GT(placed_bytes(*trees[0]), 0u);
    EXPECT_EQ(0u, placed_bytes(*trees[2]));
    EXPECT_EQ(0, trees[2]->m_mesh_count);
    // Far trees still stand where they are, with their bounds, drawn as pictures.
    EXPECT_EQ(trees[5]->m_position + trees[5]->m_min, trees[5]->m_world_min);
    EXPECT_EQ(8, r.count("draw_impostor"));
    EXPECT_EQ(4, r.m_mesh_queue->m_count);
}

TEST_F(near_tree_test, TreesThatGoFarReleaseTheirCopiesEvenOutOfView) {
    frame(looking_from(0, 0));
    ASSERT_EQ(2u, dressed());
    // The walk goes on along x; the trees behind are no longer drawn at all
    // (out of view), yet their copies go once they are far.
    const camera ahead = looking_from(270, 0);
    for (size_t i = 7; i < trees.size(); ++i) {
        set.prepare(trees[i].get(), &ahead, 0);
        trees[i]->draw(&r, &ahead);
    }
    set.release_far(&ahead);
    EXPECT_EQ(nullptr, trees[0]->m_meshes);
    EXPECT_EQ(nullptr, trees[1]->m_meshes);
    // The trees at 240 and 270 are near; the one at 210, exactly 60 away, is not.
    EXPECT_EQ(2u, set.count());
    EXPECT_EQ(2u, dressed());
    EXPECT_EQ(nullptr, trees[7]->m_meshes);
}

TEST_F(near_tree_test, AWalkPastEveryTreeNeverHoldsMoreThanTheNearOnes) {
    size_t most = 0;
    for (float x = -100; x <= 400; x += 5) {
        frame(looking_from(x, 0));
        most = std::max(most, dressed());
        for (const auto& t : trees) {
            const float d = t->m_position.x - x;
            EXPECT_EQ(d * d < 3600, t->m_meshes != nullptr) << "tree at " << t->m_position.x << ", camera at " << x;
        }
    }
    EXPECT_EQ(4u, most);  // at most four trees lie within 60 units on a 30-unit row
}

TEST_F(near_tree_test, TheMeshesModeDrawsAndKeepsEveryTree) {
    pool.m_impostor_distance_squared = 1e30f;
    frame(looking_from(0, 0));
    EXPECT_EQ(trees.size(), dressed());
}
