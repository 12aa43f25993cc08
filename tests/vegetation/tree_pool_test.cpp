// The tree pool: copies that share the prototype's geometry, the active and
// free lists, and the rendering of the impostor pictures.
#include "md3_fixture.h"
#include "recording_renderer.h"
#include "stop_after.h"

#include "base/loading_observer.h"
#include "test_support.h"
#include "vegetation/md3_loader.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"
#include "vegetation/tree_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace test_support;

namespace {

class pool_test : public ::testing::Test {
protected:
    // A prototype whose radius is 4: one flat mesh from x = -4 to 4.
    void SetUp() override {
        md3_fixture::model m;
        md3_fixture::surface s = md3_fixture::box("rod", {-4, 0, 0}, {4, 0, 0});
        s.shaders = {"skins/none.tga"};
        m.surfaces = {s, md3_fixture::box("knot", {-1, 0, 0}, {1, 0, 0})};
        ASSERT_TRUE(md3_fixture::write("rod.md3", m));
        ASSERT_TRUE(load_md3(".", "rod.md3", &proto));
        ASSERT_FLOAT_EQ(4.0f, proto.m_radius);
        pool.m_model = &proto;
    }
    void TearDown() override { md3_fixture::delete_skins(proto); }

    model_instance proto;
    tree_pool pool;
};

}  // namespace

TEST_F(pool_test, CopiesShareTheGeometryAndMakeTheirMeshesOnlyWhenUpdated) {
    proto.update(0);  // the prototype's own placed state must not carry over
    std::unique_ptr<model_instance> copy(pool.create());
    EXPECT_EQ(nullptr, copy->m_pool);
    EXPECT_EQ(&proto, copy->m_prototype);
    EXPECT_EQ(proto.m_mesh_offsets, copy->m_mesh_offsets);
    EXPECT_EQ(proto.m_radius, copy->m_radius);
    EXPECT_EQ(proto.m_min, copy->m_min);
    // A fresh copy is the instance alone: no mesh objects, no vertices.
    EXPECT_EQ(0, copy->m_mesh_count);
    EXPECT_EQ(nullptr, copy->m_meshes);
    EXPECT_TRUE(copy->has_geometry());

    copy->set_position(vec3(100, 0, 0));
    copy->update(0);
    ASSERT_EQ(2, copy->m_mesh_count);
    for (int i = 0; i < 2; ++i) {
        const md3_mesh* a = proto.m_meshes[i];
        const md3_mesh* b = copy->m_meshes[i];
        EXPECT_NE(a, b);
        EXPECT_EQ(a->m_vertices, b->m_vertices);
        EXPECT_EQ(a->m_indices, b->m_indices);
        EXPECT_EQ(a->m_triangle_list, b->m_triangle_list);
        EXPECT_EQ(a->m_skin, b->m_skin);
        EXPECT_EQ(a->m_index_count, b->m_index_count);
        EXPECT_STREQ(a->m_name, b->m_name);
        EXPECT_EQ(vec3(100, 0, 0) + proto.m_mesh_offsets[i], b->m_translation);
        EXPECT_TRUE(b->m_placed);
    }
    EXPECT_NE(proto.m_meshes[0]->m_placed_vertices, copy->m_meshes[0]->m_placed_vertices);
    EXPECT_EQ(vec3(96, 0, 0), copy->m_meshes[0]->m_placed_vertices[0].position);

    // Undressed, the copy is back to its instance; dressed again, it follows its position.
    copy->undress();
    EXPECT_EQ(0, copy->m_mesh_count);
    EXPECT_EQ(nullptr, copy->m_meshes);
    copy->set_position(vec3(0, 50, 0));
    ASSERT_TRUE(copy->dress());
    copy->update(0);
    EXPECT_EQ(vec3(-4, 50, 0), copy->m_meshes[0]->m_placed_vertices[0].position);

    // Destroying the copy leaves the prototype whole; undress never touches a loaded model.
    copy.reset();
    proto.undress();
    ASSERT_EQ(2, proto.m_mesh_count);
    EXPECT_EQ(vec3(-4, 0, 0), proto.m_meshes[0]->m_vertices[0].position);
    EXPECT_EQ(vec3(-4, 0, 0), proto.m_meshes[0]->m_placed_vertices[0].position);
}

TEST(tree_pool_without_prototype, CreatesDefaultInstances) {
    tree_pool pool;
    std::unique_ptr<model_instance> t(pool.acquire(1, 2, 3, 0, 0));
    EXPECT_EQ(0, t->m_mesh_count);
    EXPECT_EQ(&pool, t->m_pool);
    EXPECT_EQ(vec3(1, 2, 3), t->m_position);
}

TEST_F(pool_test, AcquireReleaseAcquireReusesTheInstance) {
    std::unique_ptr<model_instance> first(pool.acquire(1, 2, 3, 0, 0));
    EXPECT_EQ(&pool, first->m_pool);
    EXPECT_EQ(vec3(1, 2, 3), first->m_position);
    EXPECT_EQ(0, pool.m_active->m_count);  // new instances are not recorded
    EXPECT_EQ(0, pool.m_free->m_count);

    pool.release(first.get());
    EXPECT_EQ(0, pool.m_active->m_count);
    ASSERT_EQ(1, pool.m_free->m_count);

    model_instance* again = pool.acquire(7, 8, 9, 0, 0);
    EXPECT_EQ(first.get(), again);
    EXPECT_EQ(vec3(7, 8, 9), again->m_position);
    again->update(0);
    EXPECT_EQ(vec3(7, 8, 9) + proto.m_mesh_offsets[0], again->m_meshes[0]->m_translation);
    ASSERT_EQ(1, pool.m_active->m_count);
    EXPECT_EQ(first.get(), (*pool.m_active)[0]);
    EXPECT_EQ(0, pool.m_free->m_count);

    // Released from the active list this time, then issued once more.
    pool.release(again);
    EXPECT_EQ(0, pool.m_active->m_count);
    EXPECT_EQ(1, pool.m_free->m_count);
    EXPECT_EQ(first.get(), pool.acquire(0, 0, 0, 0, 0));
}

TEST_F(pool_test, ReleasingAnUnknownInstanceStillAddsItToTheFreeList) {
    model_instance stranger;
    std::unique_ptr<model_instance> known(pool.acquire(0, 0, 0, 0, 0));
    pool.release(known.get());
    pool.acquire(0, 0, 0, 0, 0);  // known is active now
    pool.release(&stranger);
    EXPECT_EQ(1, pool.m_active->m_count);
    ASSERT_EQ(1, pool.m_free->m_count);
    EXPECT_EQ(&stranger, (*pool.m_free)[0]);
    // A null taken from the free list is replaced by a new instance.
    pool.m_free->m_count = 0;
    pool.release(nullptr);
    std::unique_ptr<model_instance> fresh(pool.acquire(4, 4, 4, 0, 0));
    EXPECT_NE(nullptr, fresh);
    EXPECT_EQ(vec3(4, 4, 4), fresh->m_position);
}

TEST_F(pool_test, PicturesAreRenderedFrom64DirectionsRoundThePrototype) {
    recording_renderer r;
    pool.create_impostors(&r, k_impostor_directions);
    ASSERT_EQ(k_impostor_directions, pool.m_impostor_count);
    ASSERT_NE(nullptr, pool.m_impostors);

    // Viewport first, then per picture: texture, clear, camera, both meshes,
    // copy; the main viewport last.
    std::vector<std::string> expected{"set_impostor_viewport 128 128 0 0"};
    for (int i = 0; i < k_impostor_directions; ++i)
        expected.insert(expected.end(),
                        {"create_texture", "clear_buffers", "set_camera", "draw_mesh", "draw_mesh", "copy_to_texture"});
    expected.push_back("apply_viewport");
    EXPECT_EQ(expected, r.calls);

    const float d = 4 * 25.347f;  // 101.388
    ASSERT_EQ(static_cast<size_t>(k_impostor_directions), r.cameras.size());
    for (int i = 0; i < k_impostor_directions; ++i) {
        SCOPED_TRACE(i);
        const double a = i * 2 * M_PI / 64 + M_PI;
        const recording_renderer::view& v = r.cameras[i];
        EXPECT_NEAR(std::cos(a) * d, v.position.x, 1e-3);
        EXPECT_NEAR(std::sin(a) * d, v.position.y, 1e-3);
        EXPECT_EQ(1.75f, v.position.z);
        EXPECT_EQ(vec3(0, 0, 0), v.target);
        EXPECT_EQ(vec3(0, 0, 1), v.up);
        texture* t = pool.m_impostors[i];
        EXPECT_EQ(t, r.copied[i]);
        EXPECT_EQ(128, t->m_width);
        EXPECT_EQ(128, t->m_height);
        EXPECT_EQ(32, t->m_bpp);
        EXPECT_EQ(1, t->m_format);
        ASSERT_NE(nullptr, t->m_data);
        int nonzero = 0;
        for (int k = 0; k < 128 * 128 * 4; ++k) nonzero += t->m_data[k] != 0;
        EXPECT_EQ(0, nonzero);
    }
    // The first picture looks from the -x side towards +x.
    EXPECT_NEAR(-101.388f, r.cameras[0].position.x, 1e-3);
    // The prototype was placed for the pictures, at its own position.
    EXPECT_EQ(proto.m_meshes[0], r.drawn[0]);
    EXPECT_TRUE(proto.m_meshes[0]->m_placed);
}

TEST_F(pool_test, ASecondRenderingReplacesThePictures) {
    recording_renderer r;
    pool.create_impostors(&r, k_impostor_directions);
    texture** first_array = pool.m_impostors;
    texture* first_picture = pool.m_impostors[0];
    pool.create_impostors(&r, 8);
    EXPECT_EQ(8, pool.m_impostor_count);
    EXPECT_NE(first_array, pool.m_impostors);
    EXPECT_NE(first_picture, pool.m_impostors[0]);
    EXPECT_EQ(static_cast<size_t>(k_impostor_directions + 8), r.made.size());

    // Pictures are then chosen among the 8.
    std::unique_ptr<model_instance> t(pool.acquire(0, 0, 0, 0, 0));
    camera c;
    c.place(0, 100, 0, 0, 0, 0, 0, 0, 1);  // the tree lies along azimuth 270 degrees
    t->update_impostor(&c, &r);
    EXPECT_EQ(pool.m_impostors[6], t->m_impostor);
}

TEST(tree_pool_without_prototype, StillMakesEmptyPictures) {
    tree_pool pool;
    recording_renderer r;
    pool.create_impostors(&r, k_impostor_directions);
    EXPECT_EQ(k_impostor_directions, pool.m_impostor_count);
    EXPECT_EQ(0, r.count("draw_mesh"));
    EXPECT_EQ(k_impostor_directions, r.count("copy_to_texture"));
}

// The pictures are made one by one, asking before each whether the program
// wants to stop; asked to, the pool keeps the pictures made and the others
// stay null, and the main viewport is back.
TEST_F(pool_test, AStopAskedForBetweenPicturesLeavesTheRestUnmade) {
    for (int yes_from : {1, 2, 40}) {
        stop_after question{yes_from};
        const loading_observer_scope scope(&question);
        recording_renderer r;
        tree_pool fresh;
        fresh.m_model = &proto;
        fresh.create_impostors(&r, k_impostor_directions);
        EXPECT_EQ(yes_from, question.asked);
        EXPECT_EQ(k_impostor_directions, fresh.m_impostor_count);
        EXPECT_EQ(yes_from - 1, r.count("copy_to_texture"));
        for (int i = 0; i < k_impostor_directions; ++i) EXPECT_EQ(i < yes_from - 1, fresh.m_impostors[i] != nullptr);
        EXPECT_EQ("apply_viewport", r.calls.back());
    }
}
