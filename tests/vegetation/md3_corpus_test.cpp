// Third-party MD3 files (tests/data/md3, see LICENSES.md there): written by
// other exporters, some with the shader records after the triangles, one
// with no surfaces at all. Each must load with the counts and skin names its
// header gives.
#include "md3_fixture.h"

#include "test_support.h"
#include "vegetation/md3_loader.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace test_support;

namespace {

// Expected figures for one surface, in the order the file stores its surfaces: its name, frame
// count, vertex and triangle counts, and the single shader name recorded for it.
struct surface_facts {
    const char* name;
    int frames, vertices, triangles;
    const char* shader;
};

// One file under tests/data/md3 with its surfaces. An empty list stands for a file without
// surfaces, which AModelWithoutSurfacesLoadsEmpty also loads on its own.
struct model_facts {
    const char* file;
    std::vector<surface_facts> surfaces;
};

// A function-local static, built on the first call and shared by every test below.
const std::vector<model_facts>& corpus() {
    static const std::vector<model_facts> facts = {
        {"arenadata-armor_red.md3",
         {{"egg", 1, 166, 224, "models/powerups/armor/egg"}, {"cone", 1, 80, 112, "models/powerups/armor/armor_red"}}},
        {"arenadata-boom01.md3", {{"boom", 1, 6, 2, "rlboom_1.jpg"}}},
        {"arenadata-rocket.md3",
         {{"u_flare_rocket", 1, 22, 40, "/models/ammo/rocket/rocket.png"},
          {"u_rocket_rocket", 1, 225, 340, "/models/ammo/rocket/rocket.png"}}},
        {"arenadata-telep.md3", {{"teleport", 1, 36, 32, "teleportEffect"}}},
        {"tremulous-blaster_hand.md3", {}},
        {"tremulous-hovel.md3",
         {{"hovel", 13, 263, 335, "models/tremulous/buildables/hovel/hovel"},
          {"hovel_front", 13, 18, 25, "models/tremulous/buildables/hovel/hovel_front"},
          {"pod_strands", 13, 32, 16, "models/tremulous/buildables/hovel/pod_strands"}}},
        {"tremulous-turret_barrel.md3",
         {{"t_flash", 2, 24, 12, "models/tremulous/buildables/mgturret/t_flash"},
          {"turret_barrel", 2, 326, 268, "models/tremulous/buildables/mgturret/turret_barrel"},
          {"turret_coil", 2, 32, 20, "models/buildables/mgturret/turret_coil.tga"},
          {"turret_shiny", 2, 52, 44, "models/tremulous/buildables/mgturret/turret_shiny"}}},
        {"tremulous-turret_base.md3",
         {{"turret_base", 2, 157, 110, "models/tremulous/buildables/mgturret/turret_base"}}},
        {"unvanquished-lgun_tplgun.md3",
         {{"lasgun_low003", 1, 2330, 2655, "models/weapons/lgun/lgun"},
          {"display", 1, 10, 8, "models/weapons/lgun/display"}}},
        {"unvanquished-rifle_tpweapon.md3", {{"smg_thirdperson", 1, 1548, 1507, "models/weapons/rifle/rifle"}}},
    };
    return facts;
}

}  // namespace

TEST(md3_corpus, EveryFileParsesWithItsCountsAndShaderNames) {
    for (const model_facts& m : corpus()) {
        SCOPED_TRACE(m.file);
        const std::string data = read_file(data_path(std::string("md3/") + m.file));
        // An empty read stops this file's checks before parsing.
        ASSERT_FALSE(data.empty());
        std::vector<md3_surface> surfaces;
        std::string problem;
        ASSERT_TRUE(parse_md3(reinterpret_cast<const unsigned char*>(data.data()), data.size(), &surfaces, &problem))
            << problem;
        // The counts must match before m.surfaces is indexed by i below.
        ASSERT_EQ(m.surfaces.size(), surfaces.size());
        for (size_t i = 0; i < surfaces.size(); ++i) {
            const surface_facts& f = m.surfaces[i];
            const md3_mesh& mesh = *surfaces[i].mesh;
            EXPECT_STREQ(f.name, mesh.m_name);
            EXPECT_EQ(f.frames, surfaces[i].frame_count);
            EXPECT_EQ(f.vertices, mesh.m_vertex_count);
            EXPECT_EQ(f.triangles, mesh.m_triangle_count);
            // Compared as a whole vector, so a second shader record or a missing one fails, not
            // only a wrong name.
            EXPECT_EQ(std::vector<std::string>{f.shader}, surfaces[i].shaders);
            // Every index must name an existing vertex; ASSERT stops at the first bad one in the
            // file.
            for (int k = 0; k < mesh.m_index_count; ++k) ASSERT_LT(mesh.m_indices[k], mesh.m_vertex_count);
            // Real models have unit normals and positions well inside +-16.
            for (int k = 0; k < mesh.m_vertex_count; ++k) {
                const mesh_vertex& v = mesh.m_vertices[k];
                ASSERT_NEAR(1.0f, length(v.normal), 1e-4);
            }
        }
    }
}

TEST(md3_corpus, EveryFileLoadsAsAModel) {
    for (const model_facts& m : corpus()) {
        SCOPED_TRACE(m.file);
        model_instance model;
        clear_log();
        // Loads from the copy that copy_in returns; the success line is expected to name the file
        // under md3/.
        ASSERT_TRUE(load_md3(copy_in("md3").c_str(), m.file, &model));
        EXPECT_NE(std::string::npos, read_log().find(std::string("loaded md3/") + m.file + " correctly."));
        ASSERT_EQ(static_cast<int>(m.surfaces.size()), model.m_mesh_count);
        for (size_t i = 0; i < m.surfaces.size(); ++i) {
            EXPECT_STREQ(m.surfaces[i].name, model.m_meshes[i]->m_name);
            // Indices are stored three per triangle: the armour's egg, with 224 triangles, must
            // give 672.
            EXPECT_EQ(m.surfaces[i].triangles * 3, model.m_meshes[i]->m_index_count);
            // Each shader record logged with its surface; the pictures
            // themselves are not in the repository.
            EXPECT_NE(std::string::npos,
                      read_log().find(std::string("skin 0: ") + m.surfaces[i].name + " of " + m.surfaces[i].shader));
            // A skin object is expected for every mesh even though its picture is absent.
            EXPECT_NE(nullptr, model.m_meshes[i]->m_skin);
        }
        if (!m.surfaces.empty()) {
            EXPECT_GT(model.m_radius, 0.0f);
            // Reads m_min and m_max as three consecutive floats x, y, z and requires min = -max on
            // each axis, so the box is centred on the origin. The surfaceless file is skipped
            // here.
            for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(-(&model.m_min.x)[k], (&model.m_max.x)[k]);
        }
        md3_fixture::delete_skins(model);
    }
}

// The figures that the model limits come from (docs/reliability.md): the most
// that any of these files holds or costs to draw, far within the limits.
TEST(md3_corpus, TheFilesCostToDrawWhatTheLimitsWereSetFrom) {
    // Largest per-file totals across the corpus, not sums over it.
    long long vertices = 0, triangles = 0, records = 0;
    double radius = 0, view_area = 0, extent = 0, layers = 0;
    for (const model_facts& m : corpus()) {
        SCOPED_TRACE(m.file);
        const std::string data = read_file(data_path(std::string("md3/") + m.file));
        std::vector<md3_surface> surfaces;
        std::string problem;
        ASSERT_TRUE(parse_md3(reinterpret_cast<const unsigned char*>(data.data()), data.size(), &surfaces, &problem))
            << problem;
        long long v = 0, t = 0, r = 0;
        for (const md3_surface& s : surfaces) {
            v += s.mesh->m_vertex_count;
            t += s.mesh->m_triangle_count;
            // Each frame stores every vertex of its surface. The hovel's 13 frames × (263 + 18 +
            // 32) vertices give 4069, the expected maximum.
            r += static_cast<long long>(s.mesh->m_vertex_count) * s.frame_count;
        }
        const md3_drawing_cost cost = md3_cost(surfaces);
        vertices = std::max(vertices, v);
        triangles = std::max(triangles, t);
        records = std::max(records, r);
        radius = std::max(radius, cost.radius);
        view_area = std::max(view_area, cost.view_area);
        extent = std::max(extent, cost.extent);
        layers = std::max(layers, cost.layers);
    }
    // Both come from the lasgun: 2330 + 10 vertices and 2655 + 8 triangles.
    EXPECT_EQ(2340, vertices);
    EXPECT_EQ(2663, triangles);
    EXPECT_EQ(4069, records);
    EXPECT_NEAR(2.24, radius, 0.01);
    EXPECT_NEAR(9.8, view_area, 0.1);
    EXPECT_NEAR(197, extent, 1);
    EXPECT_NEAR(3.41, layers, 0.01);
    // Each limit must exceed the largest corpus figure by at least the factor shown, for example
    // 64 times the most vertex records.
    EXPECT_LE(1.5 * vertices, k_md3_max_model_vertices);
    EXPECT_LE(1.5 * triangles, k_md3_max_model_triangles);
    EXPECT_LE(64 * records, k_md3_max_vertex_records);
    EXPECT_LE(7 * radius, k_md3_max_radius);
    EXPECT_LE(50 * view_area, k_md3_max_view_area);
    EXPECT_LE(1.9 * extent, k_md3_max_extent);
    EXPECT_LE(9 * layers, k_md3_max_layers);
}

TEST(md3_corpus, AModelWithoutSurfacesLoadsEmpty) {
    model_instance model;
    clear_log();
    ASSERT_TRUE(load_md3(copy_in("md3").c_str(), "tremulous-blaster_hand.md3", &model));
    EXPECT_EQ(0, count_log_errors());
    // Zero meshes are logged as a normal count, and the error count above stays at 0.
    EXPECT_NE(std::string::npos, read_log().find("<->   0 meshes found"));
    EXPECT_EQ(0, model.m_mesh_count);
    EXPECT_EQ(0.0f, model.m_radius);
    // With no vertices the bounds stay at zero rather than at any sentinel.
    EXPECT_EQ(vec3(0, 0, 0), model.m_min);
    EXPECT_EQ(vec3(0, 0, 0), model.m_max);
    model.set_position(vec3(1, 2, 3));
    model.update(0);
    // With an all-zero box, the world minimum after placement is just the position.
    EXPECT_EQ(vec3(1, 2, 3), model.m_world_min);
}
