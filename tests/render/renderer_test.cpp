// The parts of the renderer that need no OpenGL: the mesh queue, the
// triangle counter, the texture list and create_texture.
#include "render/gl_renderer.h"

#include "allocation_hook.h"
#include "render/texture.h"
#include "render_test_helpers.h"
#include "support/test_support.h"
#include "vegetation/md3_mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace render_test;

namespace {

// Copies only the live entries, m_items[0] to m_items[m_count - 1], so the tests can compare order
// and repeats in one expectation. Unused capacity is left out.
std::vector<md3_mesh*> queued(const renderer& r) {
    return std::vector<md3_mesh*>(r.m_mesh_queue->m_items, r.m_mesh_queue->m_items + r.m_mesh_queue->m_count);
}

std::vector<texture*> listed(const renderer& r) {
    std::vector<texture*> textures;
    // Walks from m_head through next, which yields the textures in the order they were added, bark
    // before leaves.
    for (auto* n = r.m_textures.m_head; n; n = n->next) textures.push_back(n->value);
    return textures;
}

std::unique_ptr<texture> named(const char* name) {
    std::unique_ptr<texture> t(new texture());
    // add_texture's log lines quote m_name, so a name is all these textures need. The name must
    // fit in m_name.
    std::strcpy(t->m_name, name);
    return t;
}

}  // namespace

TEST(Renderer, StartsWithEmptyQueueCounterAndTextureList) {
    gl_renderer r;
    ASSERT_NE(nullptr, r.m_mesh_queue);
    EXPECT_EQ(0, r.m_mesh_queue->m_count);
    EXPECT_EQ(0, r.get_triangle_count());
    EXPECT_EQ(0, r.m_textures.m_count);
    EXPECT_EQ(nullptr, r.m_textures.m_head);
}

TEST(Renderer, QueueMeshAppendsInOrderAndKeepsRepeats) {
    gl_renderer r;
    test_object<md3_mesh> a, b, c;
    r.queue_mesh(a.get());
    r.queue_mesh(b.get());
    r.queue_mesh(a.get());
    r.queue_mesh(c.get());
    EXPECT_EQ((std::vector<md3_mesh*>{a.get(), b.get(), a.get(), c.get()}), queued(r));
    // Traces the growth rule: the first push grows the capacity from 0 to 2, the third finds 2
    // entries full and grows to 2 x 2 + 2 = 6, so the fourth fits without growing.
    EXPECT_EQ(6, r.m_mesh_queue->m_capacity) << "grown to 2, then 2 x 2 + 2";
}

TEST(Renderer, QueueMeshDropsTheMeshWhenTheQueueCannotGrow) {
    gl_renderer r;
    test_object<md3_mesh> a, b, c;
    r.queue_mesh(a.get());
    r.queue_mesh(b.get());
    // Cleared after the two pushes that succeed, so only the failure is compared. The third push
    // needs the 6 entries the message quotes.
    test_support::clear_log();
    {
        // Allocation fails only inside this scope. The queue must keep a and b and drop c without
        // throwing.
        allocation_hook::nothrow_failure failing;
        r.queue_mesh(c.get());
    }
    EXPECT_EQ((std::vector<md3_mesh*>{a.get(), b.get()}), queued(r));
    EXPECT_EQ(std::vector<std::string>{"<!> Unable to allocate space for list of 6 entries"}, test_support::log_lines());
}

TEST(Renderer, TriangleCounterReadsAndResets) {
    gl_renderer r;
    // Written directly, since the renderer counts triangles while drawing and drawing needs
    // OpenGL.
    r.m_triangles = 1234;
    EXPECT_EQ(1234, r.get_triangle_count());
    r.reset_triangle_count();
    EXPECT_EQ(0, r.get_triangle_count());
}

TEST(TextureList, LogsEachRegistrationInOrder) {
    test_support::clear_log();
    std::unique_ptr<texture> bark = named("bark"), leaves = named("leaves");
    {
        // Scoped so that the renderer is destroyed before the log and the name of leaves are
        // checked. The unique_ptrs still own both textures.
        gl_renderer r;
        EXPECT_EQ(bark.get(), r.add_texture(bark.get()));
        EXPECT_EQ(leaves.get(), r.add_texture(leaves.get()));
        EXPECT_EQ((std::vector<texture*>{bark.get(), leaves.get()}), listed(r));
        EXPECT_EQ(2, r.m_textures.m_count);
    }
    EXPECT_EQ((std::vector<std::string>{"<-> added bark succesfully to texturelist",
                                        "<-> added leaves succesfully to texturelist"}),
              test_support::log_lines());
    // The renderer's destruction leaves the textures alone.
    EXPECT_STREQ("leaves", leaves->m_name);
}

TEST(TextureList, LogsAnErrorAndReturnsTheTextureWhenTheListCannotGrow) {
    std::unique_ptr<texture> bark = named("bark"), twig = named("twig");
    struct {
        const char* name;
        bool list_has_a_head;
        std::vector<std::string> log;
    } cases[] = {
        {"first node", false, {"<!> couldn't add twig to texturelist"}},
        {"later node", true, {"<!> error in list:push()", "<!> couldn't add twig to texturelist"}},
    };
    // Each case starts from a fresh renderer. The second adds bark first, so the failing
    // allocation is for a later node and the push logs its own error before add_texture does.
    for (const auto& c : cases) {
        gl_renderer r;
        if (c.list_has_a_head) r.add_texture(bark.get());
        const std::vector<texture*> before = listed(r);
        test_support::clear_log();
        texture* result;
        {
            allocation_hook::nothrow_failure failing;
            result = r.add_texture(twig.get());
        }
        // Even on failure add_texture returns its argument, and the list is left as it was.
        EXPECT_EQ(twig.get(), result) << c.name;
        EXPECT_EQ(before, listed(r)) << c.name;
        EXPECT_EQ(c.log, test_support::log_lines()) << c.name;
    }
}

TEST(Renderer, CreateTextureGivesAnEmptyTextureOrNull) {
    gl_renderer r;
    std::unique_ptr<texture> a(r.create_texture()), b(r.create_texture());
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(0, a->m_width);
    EXPECT_EQ(0, a->m_height);
    EXPECT_EQ(0, a->m_bpp);
    EXPECT_EQ(nullptr, a->m_data);
    EXPECT_EQ(0u, a->m_id);
    // The hook stays active to the end of the test, so only the third create_texture sees failing
    // allocations, and it must return null rather than throw.
    allocation_hook::nothrow_failure failing;
    EXPECT_EQ(nullptr, r.create_texture());
}
