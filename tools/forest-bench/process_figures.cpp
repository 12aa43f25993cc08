/*
 * Figures of the process for the bench: wall time on the steady clock, thread CPU time, and the
 * MiB that the scene's textures and tree vertex copies hold, read straight from the scene's
 * globals. Both texture figures share one walk over the ground texture, the oak model's skins and
 * the tree pool's impostors, and differ only in how each texture's bytes are counted.
 */
#include "process_figures.h"

#include "base/thread_clock.h"
#include "program/scene.h"
#include "render/texture.h"
#include "render/vertex.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"
#include "vegetation/tree_pool.h"

#include <set>

double seconds_since(clock_type::time_point t) {
    return std::chrono::duration<double>(clock_type::now() - t).count();
}

// Scales the thread clock's nanoseconds to seconds.
double thread_cpu_seconds() { return thread_cpu_ns() * 1e-9; }

namespace {

// The bytes of the scene's pictures (ground, skins, impostors), each once.
double picture_mib(double (*bytes_of)(const texture& t)) {
    // The set is keyed by pointer, so a texture named by several meshes counts once; null pointers
    // are skipped.
    std::set<texture*> seen;
    double bytes = 0;
    auto add = [&](texture* t) {
        if (t && seen.insert(t).second) bytes += bytes_of(*t);
    };
    add(g_grass_texture);
    if (g_oak_model)
        for (int i = 0; i < g_oak_model->m_mesh_count; ++i) add(g_oak_model->m_meshes[i]->m_skin);
    if (g_tree_pool && g_tree_pool->m_impostors)
        for (int i = 0; i < g_tree_pool->m_impostor_count; ++i) add(g_tree_pool->m_impostors[i]);
    return bytes / (1024.0 * 1024.0);
}

}  // namespace

double texture_main_mib() {
    // Only textures still holding pixels count, at width*height*bpp/8: 512 x 512 at 24 bits is
    // 786432 bytes, 0.75 MiB.
    return picture_mib([](const texture& t) { return t.m_data ? double(t.m_width) * t.m_height * t.m_bpp / 8 : 0.0; });
}

double texture_gl_mib() {
    // Only textures with a GL id count: 512 x 512 gives 512*512*4*4/3, about 1398101 bytes, 1.33
    // MiB.
    return picture_mib([](const texture& t) { return t.m_id ? double(t.m_width) * t.m_height * 4 * 4 / 3 : 0.0; });
}

double placed_vertex_mib() {
    double bytes = 0;
    // The g_trees test in the loop condition ends the walk at once when there is no tree array;
    // meshes without a placed copy add nothing.
    for (int i = 0; i < scene_settings().tree_count && g_trees; ++i)
        for (int m = 0; m < g_trees[i]->m_mesh_count; ++m)
            if (g_trees[i]->m_meshes[m]->m_placed_vertices)
                bytes += double(g_trees[i]->m_meshes[m]->m_vertex_count) * sizeof(mesh_vertex);
    return bytes / (1024.0 * 1024.0);
}
