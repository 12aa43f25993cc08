// Models made to cost far more than their size, in memory or in drawing, or
// to reach outside the data folder and into the log. Each is refused with one
// error line, or loads with what it costs bounded by its file and the limits.
#include "md3_fixture.h"
#include "recording_renderer.h"

#include "draw_cost.h"
#include "heap_meter.h"
#include "hostile_inputs.h"
#include "platform/camera.h"
#include "render/texture.h"
#include "test_support.h"
#include "vegetation/md3_loader.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"
#include "vegetation/near_trees.h"
#include "vegetation/tree_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sys/stat.h>

using namespace test_support;
using hostile::surface;
using hostile::surface_shape;

namespace {

const long long k_mib = 1 << 20;

std::vector<std::string> errors() {
    std::vector<std::string> found;
    for (const std::string& line : log_lines())
        if (line.rfind("<!> ", 0) == 0) found.push_back(line.substr(4));
    return found;
}

// The costliest model within the limits: the most vertices and triangles,
// view area, layers and extent just below theirs, as large as the radius
// allows.
hostile::bytes at_limits() {
    return hostile::md3_at_limits(static_cast<int>(k_md3_max_model_vertices),
                                  static_cast<int>(k_md3_max_model_triangles), 0.99 * k_md3_max_view_area,
                                  0.99 * k_md3_max_layers, 0.99 * k_md3_max_extent, 9.2);
}

class md3_hostile : public ::testing::Test {
protected:
    void SetUp() override { mkdir("hostile", 0755); }
    void TearDown() override { md3_fixture::delete_skins(model); }

    // Writes the model and loads it with the log cleared and the heap measured.
    bool load(const hostile::bytes& file) {
        EXPECT_TRUE(hostile::save("hostile/model.md3", file));
        clear_log();
        heap_meter::start();
        return load_md3("hostile", "model.md3", &model);
    }

    model_instance model;
};

}  // namespace

TEST_F(md3_hostile, RecordsOutsideTheirSurfaceOrSharingBytesAreRefusedCheaply) {
    hostile::bytes overlapping = hostile::md3({surface("a", 40)});
    const size_t s = hostile::md3_surface_offset(overlapping, 0);
    md3_fixture::set_i32(overlapping, s + 96, md3_fixture::get_i32(overlapping, s + 100));  // st = vertices
    hostile::bytes into_header = hostile::md3({surface("a", 40)});
    md3_fixture::set_i32(into_header, s + 88, 60);  // triangles inside the surface header
    const struct {
        const char* name;
        hostile::bytes file;
        const char* error;
    } cases[] = {
        // 31 surfaces of one header each, all pointing at the vertices of the 32nd.
        {"shared vertices", hostile::md3_shared_records(31, 8000),
         "texture coordinates of surface 0 lie outside the surface"},
        {"overlapping records", overlapping, "the texture coordinates and the vertices of surface 0 overlap"},
        {"records in the surface header", into_header, "the triangles of surface 0 lie outside the surface"},
        {"300 surfaces", hostile::md3(std::vector<surface_shape>(300, surface("s", 3))),
         "has 300 surfaces (at most 32)"},
        {"257 shader records", hostile::md3({surface("s", 3, std::vector<std::string>(257, "x.tga"))}),
         "surface 0 has 257 shader records (at most 256)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(load(c.file));
        EXPECT_LT(heap_meter::peak_growth(), static_cast<long long>(c.file.size()) + k_mib);
        ASSERT_EQ(1u, errors().size()) << read_log();
        EXPECT_NE(std::string::npos, errors()[0].find(c.error)) << errors()[0];
        EXPECT_EQ(0, model.m_mesh_count);
    }
}

TEST_F(md3_hostile, ALoadedModelTakesAFewTimesItsFile) {
    // The most vertices and triangles a model may have.
    const hostile::bytes file = at_limits();
    ASSERT_TRUE(load(file));
    EXPECT_EQ(k_md3_max_model_vertices, model.m_meshes[0]->m_vertex_count);
    // A 32-byte vertex from 16 bytes of file (vertex and texture coordinate),
    // 12 bytes of indices from each 12-byte triangle, plus the file itself.
    EXPECT_LT(heap_meter::peak_growth(), 4 * static_cast<long long>(file.size()) + k_mib);
}

// Models that cost little to store and much to draw, each refused with one
// error line naming the model and the limit, the model it loaded into left
// as it was; and the costliest ones within the limits, loaded.
TEST_F(md3_hostile, ModelsCostlyToDrawAreRefusedAndThoseWithinTheLimitsLoad) {
    const int v = static_cast<int>(k_md3_max_model_vertices), t = static_cast<int>(k_md3_max_model_triangles);
    // 65 frames of the most vertices a frame may have: past the vertices of all frames.
    md3_fixture::model frames;
    frames.frames = 65;
    md3_fixture::surface many = md3_fixture::box("frames", {0, 0, 0}, {1, 1, 1});
    many.frames = 65;
    many.st.resize(static_cast<size_t>(v), {0, 0});
    many.vertices.resize(static_cast<size_t>(v) * 65, {0, 0, 0});
    frames.surfaces.push_back(many);
    surface_shape tall = surface("tall", 1500);
    tall.triangles = 1;
    // Spanning triangles of half-side 4 stacked in one plane add 45.25
    // square units each to the view area: 11 stay within 500, 12 do not.
    const int within_view = static_cast<int>(k_md3_max_view_area / 45.26);
    const double a = k_md3_max_view_area, l = k_md3_max_layers;
    const struct {
        const char* name;
        hostile::bytes file;
        const char* error;  // null: loads
    } cases[] = {
        {"4096 stacked triangles", hostile::md3_stacked_triangles(4096),
         "is too costly to draw: seen from its costliest side, its triangles cover 185363.8 square units, every layer "
         "counted (at most 500)"},
        {"one stacked triangle past the view area", hostile::md3_stacked_triangles(within_view + 1),
         "is too costly to draw: seen from its costliest side, its triangles cover 543.1 square units"},
        {"stacked triangles up to the view area", hostile::md3_stacked_triangles(within_view), nullptr},
        // 12.5 squares of 22.5 units 0.05 apart, all seen along x.
        {"upright squares in a slab", hostile::md3_upright_stack(25, 22.5, 0.05, 62),
         "is too costly to draw: seen from its costliest side, its triangles cover 6328.1 square units"},
        {"one of its triangles", hostile::md3_upright_stack(1, 22.5, 0.05, 62), nullptr},
        // A view area within the limit, all of it in one place.
        {"120 squares in one place", hostile::md3_upright_stack(240, 2, 1.0 / 119, 1, {}, 9.2),
         "is too costly to draw: its triangles lie 98.4 layers deep in one cube of side 2 (at most 32)"},
        {"31 squares in one place", hostile::md3_upright_stack(62, 2, 1.0 / 30, 1, {}, 9.2), nullptr},
        {"long slivers past the extent", hostile::md3_at_limits(v, t, a, l, 1.1 * k_md3_max_extent, 9.2),
         "is too costly to draw: its triangles' longest edges add up to 4"},
        {"at the limits", at_limits(), nullptr},
        {"one triangle too many", hostile::md3_at_limits(v, t + 1, 400, 20, 100, 9.2),
         "is too costly to draw: its surfaces hold 4097 triangles (at most 4096)"},
        {"one vertex too many", hostile::md3_at_limits(v + 1, t, 400, 20, 100, 9.2),
         "is too costly to draw: its surfaces hold 4097 vertices a frame (at most 4096)"},
        {"too many vertices over four surfaces", hostile::md3({tall, tall, tall, tall}),
         "is too costly to draw: its first 3 surfaces already hold 4500 vertices a frame (at most 4096)"},
        {"too many vertices over all frames", md3_fixture::encode(frames),
         "is too large: its surfaces hold 266240 vertices over all its frames (at most 262144)"},
        {"larger than the radius allows", hostile::md3_stacked_triangles(1, 9.3),
         "is too large to draw: its bounding radius is 16.1 units (at most 16)"},
        {"as large as the radius allows", hostile::md3_stacked_triangles(1, 9.2), nullptr},
    };
    ASSERT_TRUE(load(hostile::md3({surface("kept", 3)})));
    md3_mesh* const kept = model.m_meshes[0];
    const float kept_radius = model.m_radius;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.error) {
            model_instance loaded;
            ASSERT_TRUE(hostile::save("hostile/within.md3", c.file));
            clear_log();
            EXPECT_TRUE(load_md3("hostile", "within.md3", &loaded));
            EXPECT_EQ(0, count_log_errors()) << read_log();
            EXPECT_LE(loaded.m_radius, k_md3_max_radius);
            continue;
        }
        EXPECT_FALSE(load(c.file));
        // Refused by a count before anything is decoded, or after decoding
        // what the limits allow.
        EXPECT_LT(heap_meter::peak_growth(), static_cast<long long>(c.file.size()) + k_mib);
        ASSERT_EQ(1u, errors().size()) << read_log();
        EXPECT_EQ(0u, errors()[0].find(std::string("model hostile/model.md3 ") + c.error)) << errors()[0];
        ASSERT_EQ(1, model.m_mesh_count);
        EXPECT_EQ(kept, model.m_meshes[0]);
        EXPECT_EQ(kept_radius, model.m_radius);
    }
}

// What a model costs to draw is measured from its costliest side and in its
// most crowded place: every layer counts, whatever hides it.
TEST_F(md3_hostile, DrawingCostIsMeasuredFromTheCostliestSideAndInTheMostCrowdedPlace) {
    md3_fixture::model cube;
    cube.surfaces.push_back(md3_fixture::box("cube", {0, 0, 0}, {2, 2, 2}));
    const struct {
        const char* name;
        hostile::bytes file;
        double view_area, layers;  // layers < 0: not checked
    } cases[] = {
        // Its front and back faces seen along a diagonal: 2 sqrt(3) s^2 of
        // its 6 s^2.
        {"a closed cube, seen along its diagonal", md3_fixture::encode(cube), 8 * std::sqrt(3.0), -1},
        // A triangle of the slab, 22.5 units a side, seen along its normal.
        {"a triangle of the slab, seen along its normal", hostile::md3_upright_stack(1, 22.5, 0.05, 1),
         22.5 * 22.5 / 2, -1},
        // 30 squares of 2 in a unit's depth: 30 layers in the cube of 2 that
        // holds them; cubes of 2 every unit hold at least a quarter of them.
        {"30 squares in one place", hostile::md3_upright_stack(60, 2, 1.0 / 29, 1, {}, 9.2, 0.5), 30 * 4, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<md3_surface> surfaces;
        std::string problem;
        ASSERT_TRUE(parse_md3(c.file.data(), c.file.size(), &surfaces, &problem)) << problem;
        const md3_drawing_cost cost = md3_cost(surfaces);
        EXPECT_NEAR(c.view_area, cost.view_area, 0.002 * c.view_area);
        if (c.layers >= 0) {
            EXPECT_LE(cost.layers, c.layers * 1.01);
            EXPECT_GE(cost.layers, c.layers * 0.25);
            EXPECT_LE(cost.layers_side, 2.0) << cost.layers;
        }
    }
}

// What near views of a model cost, measured on what the tree hands the
// renderer, stay within what the limits allow from every side for every
// model that loads; a model built without the loader's checks shows what a
// finding looks like.
TEST_F(md3_hostile, NearViewsOfAnAcceptedModelCostNoMoreThanTheLimitsAllow) {
    ASSERT_TRUE(load(at_limits()));
    recording_renderer r;
    double most = 0;  // of the pixels over the most allowed
    for (const vec3& side : draw_cost::k_view_directions) {
        const draw_cost::view_cost within = draw_cost::measure_near_view(model, r, side);
        EXPECT_EQ(k_md3_max_model_triangles, within.triangles);
        EXPECT_GT(within.pixels, 0.0);
        EXPECT_LE(within.pixels, within.max_pixels);
        EXPECT_GT(within.edge_pixels, 0.0);
        EXPECT_LE(within.edge_pixels, within.max_edge_pixels);
        most = std::max(most, within.pixels / within.max_pixels);
    }
    EXPECT_GT(most, 0.1) << "the stack facing along x fills much of what the limits allow";

    // The 8192 stacked triangles, made into a model by hand.
    std::vector<md3_surface> surfaces;
    std::string problem;
    const hostile::bytes stacked = hostile::md3_stacked_triangles(8192);
    EXPECT_FALSE(parse_md3(stacked.data(), stacked.size(), &surfaces, &problem));
    model_instance by_hand;
    md3_mesh* mesh = new md3_mesh();
    mesh->m_vertex_count = 3;
    mesh->m_triangle_count = 8192;
    mesh->m_index_count = 3 * 8192;
    mesh->m_vertices = new mesh_vertex[3]();
    mesh->m_vertices[0].position = vec3(-4, -4, -4);
    mesh->m_vertices[1].position = vec3(4, 4, -4);
    mesh->m_vertices[2].position = vec3(4, 4, 4);
    mesh->m_indices = new uint16_t[3 * 8192];
    mesh->m_triangle_list = new md3_triangle[8192];
    for (int i = 0; i < 3 * 8192; ++i) mesh->m_indices[i] = static_cast<uint16_t>(i % 3);
    by_hand.m_meshes = new md3_mesh*[1]{mesh};
    by_hand.m_mesh_count = 1;
    by_hand.center_model();
    const draw_cost::view_cost costly = draw_cost::measure_near_view(by_hand, r, vec3(1, 0, 0));
    EXPECT_EQ(8192, costly.triangles);
    EXPECT_GT(costly.pixels, 20 * costly.max_pixels) << "covers its part of the screen thousands of times";
}

TEST_F(md3_hostile, AModelAtTheLimitsStaysCheapFarAway) {
    ASSERT_TRUE(load(at_limits()));
    tree_pool pool;
    pool.m_model = &model;
    heap_meter::start();
    std::vector<std::unique_ptr<model_instance>> trees;
    for (int i = 0; i < 5000; ++i) trees.emplace_back(pool.acquire(float(i % 100) * 10, float(i / 100) * 20, 0, 0, 0));
    // 5000 instances, no meshes and no vertices among them.
    EXPECT_LT(heap_meter::peak_growth(), 5000 * 1024);

    // Drawn from one place, only the trees within 60 units get vertices.
    recording_renderer r;
    near_trees set;
    camera c;
    c.place(500, 500, 1.75f, 499, 500, 1.75f, 0, 0, 1);
    heap_meter::start();
    for (auto& t : trees) {
        set.prepare(t.get(), &c, 0);
        t->draw(&r, &c);
    }
    set.release_far(&c);
    EXPECT_GT(set.count(), 0u);
    EXPECT_LT(set.count(), 100u);
    const long long per_tree = k_md3_max_model_vertices * static_cast<long long>(sizeof(mesh_vertex)) + 4096;
    EXPECT_LT(heap_meter::peak_growth(), static_cast<long long>(set.count()) * per_tree + 8 * k_mib);
    set.clear();
}

TEST_F(md3_hostile, EachSkinIsLoadedOnceAndOnlyTheOneKept) {
    // A tiny JPEG claiming 16384 x 16384, named by every surface.
    ASSERT_TRUE(
        hostile::save("hostile/huge.jpg", hostile::jpeg_claiming(16384, 16384, 1, hostile::jpeg_coding::arithmetic)));
    const std::vector<std::string> huge{"hostile/huge.jpg"};
    ASSERT_TRUE(load(
        hostile::md3({surface("a", 3, huge), surface("b", 3, huge), surface("c", 3, huge), surface("d", 3, huge)})));
    EXPECT_LT(heap_meter::peak_growth(), 4 * k_mib);
    // Refused once (then ".tga" and ".jpg" are tried once), shared by all four.
    const std::vector<std::string> e = errors();
    ASSERT_EQ(3u, e.size()) << read_log();
    EXPECT_EQ(0u, e[0].find("hostile/huge.jpg claims 16384 x 16384 pixels"));
    for (int i = 1; i < 4; ++i) EXPECT_EQ(model.m_meshes[0]->m_skin, model.m_meshes[i]->m_skin);
    md3_fixture::delete_skins(model);

    // Eight shader records: the surface keeps the last picture, the only one loaded.
    std::vector<std::string> eight;
    for (int i = 0; i < 8; ++i) {
        eight.push_back("hostile/skin" + std::to_string(i) + ".tga");
        ASSERT_TRUE(hostile::save(
            eight.back(), {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, static_cast<uint8_t>(i), 0, 0}));
    }
    ASSERT_TRUE(load(hostile::md3({surface("a", 3, eight)})));
    EXPECT_EQ(0, count_log_errors());
    EXPECT_EQ(std::string::npos, read_log().find("skin0.tga in ")) << read_log();
    EXPECT_NE(std::string::npos, read_log().find("loading hostile/skin7.tga in "));
    EXPECT_EQ(7u, model.m_meshes[0]->m_skin->m_data[2]) << "the last record's picture (blue 7)";
    EXPECT_EQ(k_md3_max_skin_side, model.m_meshes[0]->m_skin->m_max_side) << "a larger skin is drawn reduced";
}

TEST_F(md3_hostile, MissingSkinsGiveAFewErrorsPerSurfaceAtMost) {
    // Every surface names 256 skins that do not exist.
    std::vector<surface_shape> surfaces;
    for (int i = 0; i < 32; ++i) {
        std::vector<std::string> names;
        for (int j = 0; j < 256; ++j) names.push_back("missing/" + std::to_string(i) + "-" + std::to_string(j));
        surfaces.push_back(surface("s" + std::to_string(i), 3, names));
        surfaces.back().triangles = 0;  // 32 surfaces of one triangle thrice would be too costly to draw
    }
    const hostile::bytes file = hostile::md3(surfaces);
    ASSERT_TRUE(load(file));
    EXPECT_EQ(3u * 32, errors().size());  // the last name of each surface, as named, .tga and .jpg
    EXPECT_LT(read_log().size(), file.size());
}

TEST_F(md3_hostile, NamesFromTheFileCannotForgeLogLinesOrDriveTheTerminal) {
    const std::string evil = "skin\n<!> forged line\x1b]0;pwned\x07\x1b[2J";
    testing::internal::CaptureStdout();
    ASSERT_TRUE(load(hostile::md3({surface("a\rb", 3, {evil})})));
    const std::string out = testing::internal::GetCapturedStdout();
    for (const std::string& line : log_lines())
        EXPECT_TRUE(line.rfind("<-> ", 0) == 0 || line.rfind("<!> ", 0) == 0) << line;
    EXPECT_EQ(std::string::npos, read_log().find("\n<!> forged"));
    EXPECT_NE(std::string::npos, read_log().find("skin 0: a\\rb of skin\\n<!> forged line\\x1b]0;pwned\\x07\\x1b[2J"));
    EXPECT_EQ(std::string::npos, out.find('\x1b'));
    EXPECT_EQ(std::string::npos, out.find("\n<!> forged"));
}

TEST_F(md3_hostile, SkinNamesCannotLeaveTheDataFolder) {
    // A picture that exists, reached by a name through "..".
    ASSERT_TRUE(hostile::save("hostile/real.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3}));
    const struct {
        const char* name;
        surface_shape s;
        const char* error;
    } cases[] = {
        {"dot-dot", surface("up", 3, {"hostile/../hostile/real.tga"}),
         "skin hostile/../hostile/real.tga of surface 0 (up) is refused: it leads outside the data folder"},
        {"leading dot-dot", surface("up", 3, {"../outside"}), "skin ../outside of surface 0 (up)"},
        {"absolute", surface("abs", 3, {"/etc/passwd"}), "skin /etc/passwd of surface 0 (abs)"},
        {"surface name", surface("../../etc/x", 3, {""}), "of surface 0 (../../etc/x) is refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(hostile::md3({c.s})));
        const std::vector<std::string> e = errors();
        ASSERT_EQ(1u, e.size()) << read_log();
        EXPECT_NE(std::string::npos, e[0].find(c.error)) << e[0];
        int loads = 0;
        for (const std::string& line : log_lines()) loads += line.find("loading ") != std::string::npos;
        EXPECT_EQ(1, loads) << "no picture is even tried beside the model:\n" << read_log();
        ASSERT_NE(nullptr, model.m_meshes[0]->m_skin);
        EXPECT_EQ(nullptr, model.m_meshes[0]->m_skin->m_data);
        md3_fixture::delete_skins(model);
    }
}

TEST_F(md3_hostile, AModelThatIsNotARegularFileIsRefusedAtOnce) {
    ASSERT_EQ(0, mkdir("hostile/dir.md3", 0755));
    ASSERT_EQ(0, mkfifo("hostile/pipe.md3", 0644));
    clear_log();
    EXPECT_FALSE(load_md3("hostile", "dir.md3", &model));
    EXPECT_FALSE(load_md3("hostile", "pipe.md3", &model));
    EXPECT_EQ((std::vector<std::string>{"model hostile/dir.md3 is a directory, not a regular file",
                                        "model hostile/pipe.md3 is a named pipe (FIFO), not a regular file"}),
              errors());
    rmdir("hostile/dir.md3");
    unlink("hostile/pipe.md3");
}

TEST_F(md3_hostile, AFileLargerThanAnyModelWithinTheLimitsIsRefusedUnread) {
    // A valid model followed by a hole: 16 MiB to the file system, nothing on disk.
    const hostile::bytes valid = hostile::md3({surface("a", 30)});
    ASSERT_TRUE(hostile::save_sparse("hostile/model.md3", valid, 16 << 20, {}));
    clear_log();
    heap_meter::start();
    EXPECT_FALSE(load_md3("hostile", "model.md3", &model));
    const std::string size = std::to_string(valid.size() + (16 << 20));
    EXPECT_EQ((std::vector<std::string>{"model hostile/model.md3 is too large (" + size + " bytes, at most 8388608)"}),
              errors());
    EXPECT_LT(heap_meter::peak_growth(), 1 * k_mib);
}
