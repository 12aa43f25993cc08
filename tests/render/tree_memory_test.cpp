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
    hostile::surface_shape s;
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

// Each model says once what its trees could not get, however many frames
// and copies fail alike: the world-space vertices of the model itself, and
// the mesh copies of its trees; another model says it again for its own.
TEST(TreeMemory, EachModelSaysOnceWhatItsTreesCouldNotGet) {
    hostile::surface_shape s;
    s.vertices = 30;
    s.triangles = 10;
    ASSERT_TRUE(hostile::save("tree-memory-two.md3", hostile::md3({s})));
    model_instance first, second;
    ASSERT_TRUE(load_md3(".", "tree-memory-two.md3", &first));
    ASSERT_TRUE(load_md3(".", "tree-memory-two.md3", &second));
    tree_pool first_pool, second_pool;
    first_pool.m_model = &first;
    second_pool.m_model = &second;
    std::vector<std::unique_ptr<model_instance>> trees;
    for (int i = 0; i < 2; ++i) {
        trees.emplace_back(first_pool.acquire(float(i), 0, 0, 0, 0));
        trees.emplace_back(second_pool.acquire(float(i), 1, 0, 0, 0));
    }
    camera c;
    c.place(10, 0, 1.75f, 9, 0, 1.75f, 0, 0, 1);
    near_trees set;
    test_support::clear_log();
    {
        allocation_hook::nothrow_failure failing;
        for (int frame = 0; frame < 3; ++frame) {
            first.update(0);
            for (auto& t : trees) set.prepare(t.get(), &c, 0);
        }
    }
    EXPECT_EQ(nullptr, first.m_meshes[0]->m_placed_vertices);
    EXPECT_EQ((std::vector<std::string>{"<!> Unable to allocate memory for the placed vertices of mesh surface",
                                        "<!> Unable to allocate memory for the meshes of a tree near the camera",
                                        "<!> Unable to allocate memory for the meshes of a tree near the camera"}),
              test_support::log_lines());
    set.clear();
}
