// Trees whose mesh copies cannot be made when they come near: the program
// says so once and goes on drawing everything else.
#include "allocation_hook.h"

#include "hostile_inputs.h"
#include "null_renderer.h"
#include "platform/camera.h"
#include "test_support.h"
#include "vegetation/md3_loader.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"
#include "vegetation/near_trees.h"
#include "vegetation/tree_pool.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the meshes queued for the frame's end.
class queue_counter : public null_renderer {
public:
    void draw_queued_meshes(const camera*) override { queued += m_mesh_queue->m_count; }
    int queued = 0;
};

}  // namespace

TEST(TreeMemory, TreesWhoseCopiesCannotBeMadeAreReportedOnceAndLeftOut) {
    hostile::surface_spec s;
    s.vertices = 30;
    s.triangles = 10;
    ASSERT_TRUE(hostile::save("tree-memory.md3", hostile::md3({s, s})));
    model_instance proto;
    ASSERT_TRUE(load_md3(".", "tree-memory.md3", &proto));
    tree_pool pool;
    pool.m_model = &proto;
    std::vector<std::unique_ptr<model_instance>> trees;
    for (int i = 0; i < 3; ++i) trees.emplace_back(pool.acquire(float(i), 0, 0, 0, 0));
    camera c;
    c.place(10, 0, 1.75f, 9, 0, 1.75f, 0, 0, 1);
    near_trees set;
    queue_counter r;

    test_support::clear_log();
    {
        allocation_hook::nothrow_failure failing;
        for (auto& t : trees) {
            set.prepare(t.get(), &c, 0);
            t->draw(&r, &c);
        }
        r.draw_queued_meshes(&c);
        set.release_far(&c);
    }
    EXPECT_EQ(0, r.queued);
    EXPECT_EQ(0u, set.count());
    EXPECT_EQ((std::vector<std::string>{"<!> Unable to allocate memory for the meshes of a tree near the camera"}),
              test_support::log_lines());

    // With memory back, the next frame draws them.
    r.m_mesh_queue->m_count = 0;
    for (auto& t : trees) {
        set.prepare(t.get(), &c, 0);
        t->draw(&r, &c);
    }
    r.draw_queued_meshes(&c);
    EXPECT_EQ(6, r.queued);
    EXPECT_EQ(3u, set.count());
    set.clear();
}
