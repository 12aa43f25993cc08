// Model instances: construction, moves, world-space vertices, and the choice
// between meshes and impostor picture that each draw makes.
#include "md3_fixture.h"
#include "recording_renderer.h"

#include "platform/camera.h"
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

const float k_pi = 3.14159265f;

camera at(const vec3& p) {
    camera c;
    c.place(p.x, p.y, p.z, p.x + 1, p.y, p.z, 0, 0, 1);
    return c;
}

// A prototype of two boxes (centred: meshes at x = -2 and 2, radius
// sqrt(11)) and a pool that issues copies of it.
class instances : public ::testing::Test {
protected:
    void SetUp() override {
        md3_fixture::model m;
        m.surfaces = {md3_fixture::box("left", {0, 0, 0}, {2, 2, 2}), md3_fixture::box("right", {4, 0, 0}, {6, 2, 2})};
        ASSERT_TRUE(md3_fixture::write("boxes.md3", m));
        ASSERT_TRUE(load_md3(".", "boxes.md3", &proto));
        pool.m_model = &proto;
    }

    model_instance* issue(const vec3& p) {
        trees.emplace_back(pool.acquire(p.x, p.y, p.z, 0, 0));
        return trees.back().get();
    }

    model_instance proto;
    tree_pool pool;
    recording_renderer r;
    std::vector<std::unique_ptr<model_instance>> trees;
};

}  // namespace

TEST(model_instance, StartsEmptyWithInvertedBoundsAndBillboardCoordinates) {
    const model_instance m;
    const float big = 99999.8984375f;
    EXPECT_EQ(vec3(0, 0, 0), m.m_position);
    EXPECT_EQ(vec3(big, big, big), m.m_min);
    EXPECT_EQ(vec3(-big, -big, -big), m.m_max);
    EXPECT_EQ(vec3(big, big, big), m.m_world_min);
    EXPECT_EQ(vec3(-big, -big, -big), m.m_world_max);
    EXPECT_EQ(0.0f, m.m_radius);
    EXPECT_EQ(0, m.m_mesh_count);
    EXPECT_EQ(nullptr, m.m_meshes);
    EXPECT_EQ(nullptr, m.m_mesh_offsets);
    EXPECT_EQ(nullptr, m.m_impostor);
    EXPECT_EQ(nullptr, m.m_pool);
    EXPECT_FALSE(m.m_placed);
    const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(st[i][0], m.m_corners[i].s);
        EXPECT_EQ(st[i][1], m.m_corners[i].t);
        EXPECT_EQ(vec3(0, 0, 0), m.m_corners[i].position);
        EXPECT_EQ(vec3(0, 0, 0), m.m_corners[i].normal);
    }
    const md3_mesh mesh;
    EXPECT_EQ(vec3(big, big, big), mesh.m_min);
    EXPECT_EQ(vec3(-big, -big, -big), mesh.m_max);
    EXPECT_EQ(nullptr, mesh.m_placed_vertices);
    EXPECT_FALSE(mesh.m_placed);
}

TEST_F(instances, UpdatePlacesEveryMeshInWorldSpaceOncePerMove) {
    model_instance* t = issue(vec3(1, 2, 3));
    t->set_position(vec3(10, 20, 30));  // twice before an update: the last one counts
    t->update(0);
    for (int i = 0; i < 2; ++i) {
        const md3_mesh* m = t->m_meshes[i];
        ASSERT_NE(nullptr, m->m_placed_vertices);
        EXPECT_TRUE(m->m_placed);
        for (int k = 0; k < m->m_vertex_count; ++k) {
            EXPECT_EQ(m->m_vertices[k].position + proto.m_mesh_offsets[i] + vec3(10, 20, 30),
                      m->m_placed_vertices[k].position);
            EXPECT_EQ(m->m_vertices[k].normal, m->m_placed_vertices[k].normal);
            EXPECT_EQ(m->m_vertices[k].t, m->m_placed_vertices[k].t);
        }
    }
    EXPECT_EQ(vec3(7, 19, 29), t->m_world_min);
    EXPECT_EQ(vec3(13, 21, 31), t->m_world_max);

    // A move reuses the array and rebuilds it at the next update.
    const mesh_vertex* array = t->m_meshes[0]->m_placed_vertices;
    t->set_position(vec3(0, 0, 0));
    EXPECT_FALSE(t->m_meshes[0]->m_placed);
    t->update(0);
    EXPECT_EQ(array, t->m_meshes[0]->m_placed_vertices);
    EXPECT_EQ(vec3(-3, -1, -1), t->m_meshes[0]->m_placed_vertices[0].position);
    // The prototype's own vertices were never touched.
    EXPECT_EQ(nullptr, proto.m_meshes[0]->m_placed_vertices);
}

TEST_F(instances, MeshesAreQueuedCloserThan60UnitsAndThePictureIsDrawnFrom60) {
    model_instance* t = issue(vec3(0, 0, 0));
    t->update(0);
    camera near = at(vec3(59.9f, 0, 0));
    t->draw(&r, &near);
    ASSERT_EQ(2, r.m_mesh_queue->m_count);
    EXPECT_EQ(t->m_meshes[0], (*r.m_mesh_queue)[0]);
    EXPECT_EQ(t->m_meshes[1], (*r.m_mesh_queue)[1]);
    EXPECT_TRUE(r.calls.empty());

    r.m_mesh_queue->m_count = 0;
    camera far = at(vec3(0, -60, 0));
    t->draw(&r, &far);
    EXPECT_EQ(0, r.m_mesh_queue->m_count);
    // The first far draw has the pool render its pictures, then turns the
    // view back to the camera and draws the billboard.
    EXPECT_EQ(k_impostor_directions, r.count("copy_to_texture"));
    ASSERT_GE(r.calls.size(), 2u);
    EXPECT_EQ("set_camera", r.calls[r.calls.size() - 2]);
    EXPECT_EQ("draw_impostor", r.calls.back());
    EXPECT_EQ(far.m_position, r.cameras.back().position);
    EXPECT_NE(nullptr, t->m_impostor);

    // Later far draws only pick a picture.
    r.calls.clear();
    t->draw(&r, &far);
    EXPECT_EQ((std::vector<std::string>{"set_camera", "draw_impostor"}), r.calls);
}

TEST_F(instances, AnInstanceWithoutPoolIsAlwaysDrawnWithItsMeshes) {
    proto.update(0);
    camera far = at(vec3(1000, 1000, 0));
    proto.draw(&r, &far);
    EXPECT_EQ(2, r.m_mesh_queue->m_count);
    EXPECT_TRUE(r.calls.empty());
}

TEST_F(instances, AMeshWithoutPlacedVerticesIsNeverQueued) {
    model_instance* t = issue(vec3(0, 0, 0));
    camera near = at(vec3(5, 0, 0));
    t->draw(&r, &near);
    EXPECT_EQ(0, r.m_mesh_queue->m_count);
}

TEST_F(instances, ThePictureFollowsTheAzimuthFromTheCamera) {
    model_instance* t = issue(vec3(30, -40, 2));
    const struct {
        float degrees;
        int picture;
    } cases[] = {{0, 0}, {5.6f, 0}, {5.7f, 1}, {90, 16}, {180, 32}, {270, 48}, {359, 63}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        const float a = c.degrees * k_pi / 180;
        // The camera stands so that the tree lies along azimuth a from it.
        const camera cam = at(t->m_position - vec3(std::cos(a), std::sin(a), 0) * 100 + vec3(0, 0, 7));
        t->update_impostor(&cam, &r);
        ASSERT_NE(nullptr, pool.m_impostors);
        EXPECT_EQ(pool.m_impostors[c.picture], t->m_impostor);
    }
    // Straight above: no horizontal direction, taken as a quarter turn.
    const camera above = at(t->m_position + vec3(0, 0, 100));
    t->update_impostor(&above, &r);
    EXPECT_EQ(pool.m_impostors[16], t->m_impostor);
}

TEST_F(instances, TheBillboardFacesTheCameraAndTurnsOnlyAboutTheVertical) {
    model_instance* t = issue(vec3(5, 6, 7));
    const float R = t->m_radius;
    // Camera on the -y side, looking along +y (azimuth 90 degrees): the quad
    // spans x and z.
    const camera cam = at(vec3(5, -94, 50));
    t->update_impostor(&cam, &r);
    const vec3 expected[4] = {vec3(5 - R, 6, 7 - R), vec3(5 + R, 6, 7 - R), vec3(5 + R, 6, 7 + R),
                              vec3(5 - R, 6, 7 + R)};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(expected[i].x, t->m_corners[i].position.x, 1e-5);
        EXPECT_NEAR(expected[i].y, t->m_corners[i].position.y, 1e-5);
        EXPECT_NEAR(expected[i].z, t->m_corners[i].position.z, 1e-5);
    }
    EXPECT_EQ(1.0f, t->m_corners[2].s);
    EXPECT_EQ(1.0f, t->m_corners[2].t);
}

// The model file is missing: the prototype stays empty; its copies draw
// nothing near or far, and pictures made from it touch nothing unset.
TEST(model_instance_without_model, IsDrawnNearAndFarWithoutHarm) {
    model_instance proto;
    clear_log();
    EXPECT_FALSE(load_md3(".", "missing.md3", &proto));
    tree_pool pool;
    pool.m_model = &proto;
    std::unique_ptr<model_instance> t(pool.acquire(5, 5, 5, 0, 0));
    EXPECT_EQ(0.0f, t->m_radius);
    EXPECT_EQ(0, t->m_mesh_count);
    t->update(0);
    recording_renderer r;
    const camera near = at(vec3(6, 5, 5));
    t->draw(&r, &near);
    EXPECT_EQ(0, r.m_mesh_queue->m_count);
    const camera far = at(vec3(500, 5, 5));
    t->draw(&r, &far);
    EXPECT_EQ(0, pool.m_impostor_count);
    EXPECT_EQ(0, r.count("draw_impostor"));
    EXPECT_EQ(0, r.count("draw_mesh"));
    pool.create_impostors(&r, k_impostor_directions);
    EXPECT_EQ(k_impostor_directions, pool.m_impostor_count);
    EXPECT_EQ(0, r.count("draw_mesh"));
    // The picture cameras stay away from the (empty) model's centre.
    for (const recording_renderer::view& v : r.cameras) EXPECT_NE(v.position, v.target);
}
