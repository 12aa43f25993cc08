// load_md3 and parse_md3: decoding, skins and their fallbacks, the log, and
// files that must be refused.
#include "md3_fixture.h"

#include "jpeg_writer.h"
#include "render/texture.h"
#include "test_support.h"
#include "tga_writer.h"
#include "vegetation/md3_loader.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace test_support;

namespace {

// A 2 x 2 uncompressed 24-bit TGA, or an 8 x 8 JPEG: skins of known sizes.
bool write_tga(const std::string& path) {
    // Four three-byte pixels fill the 2 x 2 picture at 24 bits each, 12 bytes in all; the tests
    // only check the width of 2 that results.
    bytes pixels;
    for (int i = 0; i < 4; ++i) pixels.insert(pixels.end(), {10, 20, 30});
    return write_file(path, file_writers::tga_true_colour(2, 2, 2, 24, pixels));
}

bool write_jpeg(const std::string& path) {
    // 192 zero bytes, 8 x 8 pixels of three components, give a black RGB picture whose width of 8
    // tells it apart from the 2-wide TGA.
    return write_file(path, file_writers::jpeg(8, 8, JCS_RGB, 3, bytes(8 * 8 * 3, 0)));
}

// Runs parse_md3 over the whole buffer and records a test failure, with the parser's problem text,
// if it refuses; the surfaces vector is returned either way, and the problem text is copied out
// only when a pointer is given.
std::vector<md3_surface> parse(const bytes& b, std::string* problem = nullptr) {
    std::vector<md3_surface> surfaces;
    std::string p;
    EXPECT_TRUE(parse_md3(b.data(), b.size(), &surfaces, &p)) << p;
    if (problem) *problem = p;
    return surfaces;
}

// A surface of one triangle, no skin.
md3_fixture::surface triangle(const std::string& name) {
    md3_fixture::surface s;
    s.name = name;
    // Positions are divided by 2048 when decoded, as the hand-laid test shows, so this is a right
    // triangle with unit legs in the z = 0 plane.
    s.vertices = {{0, 0, 0}, {2048, 0, 0}, {0, 2048, 0}};
    s.st = {{0, 0}, {1, 0}, {0, 1}};
    s.indices = {0, 1, 2};
    return s;
}

class md3_loader : public ::testing::Test {
protected:
    // The folders are relative to the working directory; create_directory returns false without
    // throwing when one already exists, so every test can call it.
    void SetUp() override {
        std::filesystem::create_directory("skins");
        std::filesystem::create_directory("mdl");
        // Cleared last so that each test's log starts empty.
        clear_log();
    }
    // Frees the textures the loader made for the model's meshes; a test that loads twice into one
    // model frees them itself between the loads.
    void TearDown() override { md3_fixture::delete_skins(model); }

    // Writes a one-surface model whose shader records are the given names.
    bool load_with_shaders(const std::vector<std::string>& shaders, const std::string& surface_name = "surface") {
        // The model file is rewritten on each call, so a later call in one test overwrites the
        // earlier file.
        md3_fixture::model m;
        m.surfaces.push_back(triangle(surface_name));
        m.surfaces[0].shaders = shaders;
        EXPECT_TRUE(md3_fixture::write("mdl/skinned.md3", m));
        // Cleared after writing so that log searches and error counts see only this load.
        clear_log();
        return load_md3("mdl", "skinned.md3", &model);
    }

    // The instance each fixture test loads into; loading again into it replaces its meshes.
    model_instance model;
};

}  // namespace

// Written byte by byte, not through md3_fixture: header, one frame, one
// surface with its shader, one triangle, three texture coordinates and three
// vertices, in the sequential layout.
static bytes hand_laid_md3() {
    // Offsets in the main header count from the file start and those in the surface header from
    // the surface start, so the surface's 236 bytes put the file end at 164 + 236 = 400.
    bytes b;
    put_text(b, "IDP3", 4);
    put_i32(b, 15);
    put_text(b, "hand", 64);
    put_i32(b, 0);    // flags
    put_i32(b, 1);    // frames
    put_i32(b, 0);    // tags
    put_i32(b, 1);    // surfaces
    put_i32(b, 0);    // skins
    // 108 = 4 ident + 4 version + 64 name + nine 4-byte fields; one frame is ten floats and a
    // 16-byte name, 56 bytes, so tags and surfaces both start at 108 + 56 = 164.
    put_i32(b, 108);  // ofs_frames
    put_i32(b, 164);  // ofs_tags
    put_i32(b, 164);  // ofs_surfaces
    put_i32(b, 400);  // ofs_eof
    // In MD3's layout a frame holds two bounds corners, an origin and a radius; all are zero here,
    // and the test checks none of them.
    for (int i = 0; i < 10; ++i) put_f32(b, 0);
    put_text(b, "frame0", 16);
    // Surface at 164: header 108, shader 68, triangle 12, st 24, vertices 24.
    put_text(b, "IDP3", 4);
    put_text(b, "decode", 64);
    put_i32(b, 0);    // flags
    put_i32(b, 1);    // frames
    put_i32(b, 1);    // shaders
    put_i32(b, 3);    // vertices
    put_i32(b, 1);    // triangles
    // 176 = the 108-byte surface header plus one 68-byte shader record (64-byte name, 4-byte
    // index); the 12-byte triangle then puts texture coordinates at 188, and three 8-byte pairs
    // put the vertices at 212.
    put_i32(b, 176);  // ofs_triangles
    put_i32(b, 108);  // ofs_shaders
    put_i32(b, 188);  // ofs_st
    put_i32(b, 212);  // ofs_xyznormal
    // Three vertices of 8 bytes end the surface at 212 + 24 = 236.
    put_i32(b, 236);  // ofs_end
    put_text(b, "skins/none.tga", 64);
    // The shader record's index, after its 64-byte name.
    put_i32(b, 0);
    // The triangle's indices 2, 0, 1, in file order; the test expects that order kept.
    put_i32(b, 2);
    put_i32(b, 0);
    put_i32(b, 1);
    // Texture coordinate pairs (s, t): (0.25, 0.75), (0, 0), (1, 0.5).
    put_f32(b, 0.25f);
    put_f32(b, 0.75f);
    put_f32(b, 0);
    put_f32(b, 0);
    put_f32(b, 1);
    put_f32(b, 0.5f);
    // Each vertex is three 16-bit positions and two normal bytes; this one decodes to 2048 / 2048
    // = 1 and -512 / 2048 = -0.25.
    put_i16(b, 2048);
    put_i16(b, -512);
    put_i16(b, 0);
    // The first normal byte is the angle from +z and the second the angle about z, each in steps
    // of 2 pi / 255; with a first byte of 0 the normal is straight up, so the 77 must have no
    // effect.
    put_u8(b, 0);
    put_u8(b, 77);
    put_i16(b, 0);
    put_i16(b, 0);
    // 32767 here and -32768 in the next vertex are the ends of the 16-bit range: about 15.9995 and
    // exactly -16 units.
    put_i16(b, 32767);
    put_u8(b, 64);
    put_u8(b, 0);
    put_i16(b, -32768);
    put_i16(b, 1);
    put_i16(b, -1);
    put_u8(b, 32);
    put_u8(b, 64);
    return b;
}

TEST(md3_parse, DecodesPositionsNormalsTextureCoordinatesAndIndices) {
    const bytes b = hand_laid_md3();
    // The buffer's size matches the ofs_eof field, so the hand-made layout adds up.
    ASSERT_EQ(400u, b.size());
    std::vector<md3_surface> s = parse(b);
    ASSERT_EQ(1u, s.size());
    const md3_mesh& m = *s[0].mesh;
    EXPECT_STREQ("decode", m.m_name);
    // Counts are per frame: three vertices, one triangle, three indices.
    EXPECT_EQ(3, m.m_vertex_count);
    EXPECT_EQ(1, m.m_triangle_count);
    EXPECT_EQ(3, m.m_index_count);
    EXPECT_EQ(std::vector<std::string>{"skins/none.tga"}, s[0].shaders);
    EXPECT_EQ(1, s[0].frame_count);

    const mesh_vertex* v = m.m_vertices;
    // Vertex 0's stored (2048, -512, 0) divided by 2048.
    EXPECT_EQ(vec3(1.0f, -0.25f, 0.0f), v[0].position);
    EXPECT_EQ(vec3(0, 0, 32767 / 2048.0f), v[1].position);
    EXPECT_EQ(vec3(-16.0f, 1 / 2048.0f, -1 / 2048.0f), v[2].position);
    // Normal bytes (0, anything) point straight up.
    EXPECT_EQ(vec3(0, 0, 1), v[0].normal);
    // (64, 0): a = 64 x 2 pi / 255, just past a right angle: about +x.
    EXPECT_NEAR(1.0f, v[1].normal.x, 1e-4);
    EXPECT_NEAR(0.0f, v[1].normal.y, 1e-6);
    EXPECT_NEAR(std::cos(64 * 0.0246399f), v[1].normal.z, 1e-6);
    // 64 steps of 2 pi / 255 is a little over pi / 2, so the cosine, the z part, is slightly below
    // zero.
    EXPECT_LT(v[1].normal.z, 0.0f);
    // (32, 64): 45 degrees from up, towards +y.
    EXPECT_NEAR(std::sin(32 * 0.0246399f) * std::cos(64 * 0.0246399f), v[2].normal.x, 1e-6);
    EXPECT_NEAR(std::sin(32 * 0.0246399f) * std::sin(64 * 0.0246399f), v[2].normal.y, 1e-6);
    // Texture coordinates keep s and negate t.
    EXPECT_EQ(0.25f, v[0].s);
    EXPECT_EQ(-0.75f, v[0].t);
    EXPECT_EQ(1.0f, v[2].s);
    EXPECT_EQ(-0.5f, v[2].t);

    // The index list and the triangle list both keep the file order 2, 0, 1.
    EXPECT_EQ(2, m.m_indices[0]);
    EXPECT_EQ(0, m.m_indices[1]);
    EXPECT_EQ(1, m.m_indices[2]);
    EXPECT_EQ(2, m.m_triangle_list[0].index[0]);
    EXPECT_EQ(1, m.m_triangle_list[0].index[2]);
    // parse_md3 leaves the skin unset; the shader names come back only as text.
    EXPECT_EQ(nullptr, m.m_skin);
}

TEST(md3_parse, ThreeFramesKeepThreeTimesTheVerticesWithSharedTextureCoordinates) {
    md3_fixture::model m;
    m.frames = 3;
    md3_fixture::surface s = triangle("moving");
    s.frames = 3;
    for (int f = 1; f < 3; ++f)
        for (int v = 0; v < 3; ++v) s.vertices.push_back({s.vertices[v].x, s.vertices[v].y, 1024 * f});
    m.surfaces.push_back(s);
    std::vector<md3_surface> out = parse(md3_fixture::encode(m));
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(3, out[0].frame_count);
    const md3_mesh& mesh = *out[0].mesh;
    // m_vertex_count stays the per-frame count of 3 while m_vertices holds all 9, frame after
    // frame.
    EXPECT_EQ(3, mesh.m_vertex_count);
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        // Vertex k belongs to frame k / 3, so z is 0, 0.5 or 1.
        EXPECT_EQ(0.5f * (k / 3), mesh.m_vertices[k].position.z);
        // Texture coordinates are stored once per surface, so every frame's vertex k carries those
        // of vertex k % 3.
        EXPECT_EQ(mesh.m_vertices[k % 3].s, mesh.m_vertices[k].s);
        EXPECT_EQ(mesh.m_vertices[k % 3].t, mesh.m_vertices[k].t);
    }
}

TEST(md3_parse, ShaderRecordsAfterTheVerticesAreReadFromTheirOffset) {
    md3_fixture::model m;
    m.surfaces.push_back(triangle("first"));
    m.surfaces.push_back(triangle("second"));
    m.surfaces[0].shaders = {"skins/one"};
    m.surfaces[1].shaders = {"skins/two", "skins/three.jpg"};
    // shaders_last moves the second surface's shader records behind its vertices, so they are
    // found only by following the offset field.
    m.surfaces[1].shaders_last = true;
    const bytes b = md3_fixture::encode(m);
    // A surface's end offset at +104 counts from the surface's start, so the second surface begins
    // at the first's start plus that value.
    const int second = md3_fixture::k_first_surface + md3_fixture::get_i32(b, md3_fixture::k_first_surface + 104);
    // The second surface's shader offset at +92 is not 108, so its records do not follow the
    // header.
    ASSERT_NE(108, md3_fixture::get_i32(b, second + 92));
    std::vector<md3_surface> out = parse(b);
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(std::vector<std::string>{"skins/one"}, out[0].shaders);
    EXPECT_EQ((std::vector<std::string>{"skins/two", "skins/three.jpg"}), out[1].shaders);
    // The vertices ahead of the moved records still decode: 2048 / 2048 = 1.
    EXPECT_EQ(2048 / 2048.0f, out[1].mesh->m_vertices[1].position.x);
}

TEST(md3_parse, NamesThatFillTheirFieldAreCut) {
    md3_fixture::model m;
    m.surfaces.push_back(triangle(std::string(64, 'n')));
    m.surfaces[0].shaders = {std::string(64, 's')};
    bytes b = md3_fixture::encode(m);
    // put_text leaves the last byte 0; fill it too.
    b[md3_fixture::k_first_surface + 4 + 63] = 'n';
    b[md3_fixture::k_first_surface + 108 + 63] = 's';
    std::vector<md3_surface> out = parse(b);
    ASSERT_EQ(1u, out.size());
    // The mesh name keeps at most 63 characters, while the shader name, returned as a std::string,
    // keeps all 64.
    EXPECT_EQ(std::string(63, 'n'), out[0].mesh->m_name);
    EXPECT_EQ(std::string(64, 's'), out[0].shaders[0]);
}

TEST_F(md3_loader, LogsEveryStepInOrderAndCentresTheModel) {
    ASSERT_TRUE(write_tga("skins/a.tga"));
    md3_fixture::model m;
    m.surfaces.push_back(md3_fixture::box("first", {0, 0, 0}, {2, 2, 2}));
    m.surfaces.push_back(md3_fixture::box("second", {4, 0, 0}, {6, 2, 2}));
    m.surfaces[0].shaders = {"skins/a.tga"};
    m.surfaces[1].shaders = {"skins/a.tga"};
    ASSERT_TRUE(md3_fixture::write("mdl/two.md3", m));
    clear_log();
    // Both surfaces name the same picture, so it should be loaded once and shared.
    ASSERT_TRUE(load_md3("mdl", "two.md3", &model));

    const std::vector<std::string> lines = log_lines();
    std::vector<std::string> ours;
    // Drops the texture loader's own lines about skins/a.tga, leaving only the model loader's
    // lines.
    for (const std::string& l : lines)
        if (l.find("skins/a.tga in ") == std::string::npos && l.find("loaded skins/a.tga") == std::string::npos)
            ours.push_back(l);
    EXPECT_EQ((std::vector<std::string>{
                  "<-> loading model mdl/two.md3 in load_md3()", "<->   2 meshes found", "<->   mesh 0",
                  "<->    skin 0: first of skins/a.tga", "<->    1 frames", "<->   mesh 1",
                  "<->    skin 0: second of skins/a.tga", "<->    1 frames", "<-> loaded mdl/two.md3 correctly."}),
              ours);
    // The skin's loader lines sit between its skin line and the frames line;
    // the second surface names the same picture, which is not loaded again.
    ASSERT_EQ(lines.size(), ours.size() + 2);
    // Index 3 is surface 0's skin line, so indices 4 and 5 are the picture's loader lines and 6 is
    // the frames line.
    EXPECT_NE(std::string::npos, lines[4].find("skins/a.tga"));
    EXPECT_NE(std::string::npos, lines[5].find("skins/a.tga"));
    EXPECT_EQ("<->    1 frames", lines[6]);
    EXPECT_EQ(0, count_log_errors());

    ASSERT_EQ(2, model.m_mesh_count);
    // Both meshes hold the same texture pointer.
    EXPECT_EQ(model.m_meshes[0]->m_skin, model.m_meshes[1]->m_skin);
    EXPECT_EQ(2, model.m_meshes[0]->m_skin->m_width);
    // Loading centres the meshes within the model but leaves the instance's own position at the
    // origin and unplaced.
    EXPECT_EQ(vec3(0, 0, 0), model.m_position);
    EXPECT_FALSE(model.m_placed);
}

TEST_F(md3_loader, TheCentringOfTwoBoxes) {
    md3_fixture::model m;
    m.surfaces.push_back(md3_fixture::box("left", {0, 0, 0}, {2, 2, 2}));
    m.surfaces.push_back(md3_fixture::box("right", {4, 0, 0}, {6, 2, 2}));
    ASSERT_TRUE(md3_fixture::write("mdl/boxes.md3", m));
    ASSERT_TRUE(load_md3("mdl", "boxes.md3", &model));
    ASSERT_EQ(2, model.m_mesh_count);
    // The boxes span x 0..6 and y, z 0..2, so the model's centre is (3, 1, 1); box centres (1, 1,
    // 1) and (5, 1, 1) give offsets of -2 and +2 along x.
    EXPECT_EQ(vec3(-2, 0, 0), model.m_mesh_offsets[0]);
    EXPECT_EQ(vec3(2, 0, 0), model.m_mesh_offsets[1]);
    // The model's bounds are measured from its centre: (0, 0, 0) - (3, 1, 1) = (-3, -1, -1), and
    // the radius is the corner's distance, sqrt(9 + 1 + 1).
    EXPECT_EQ(vec3(-3, -1, -1), model.m_min);
    EXPECT_EQ(vec3(3, 1, 1), model.m_max);
    EXPECT_FLOAT_EQ(std::sqrt(11.0f), model.m_radius);
    for (int i = 0; i < 2; ++i) {
        const md3_mesh* mesh = model.m_meshes[i];
        // Each mesh is moved onto its own centre, so both 2-unit boxes span -1..1 with radius
        // sqrt(3).
        EXPECT_EQ(vec3(-1, -1, -1), mesh->m_min);
        EXPECT_EQ(vec3(1, 1, 1), mesh->m_max);
        EXPECT_FLOAT_EQ(std::sqrt(3.0f), mesh->m_radius);
        // The box's first vertex, after the move, sits at its min corner.
        EXPECT_EQ(vec3(-1, -1, -1), mesh->m_vertices[0].position);
    }
}

TEST_F(md3_loader, LoadingAgainReplacesTheMeshesAndTheirOffsets) {
    md3_fixture::model two;
    two.surfaces = {md3_fixture::box("a", {0, 0, 0}, {2, 2, 2}), md3_fixture::box("b", {4, 0, 0}, {6, 2, 2})};
    md3_fixture::model three = two;
    three.surfaces.push_back(md3_fixture::box("c", {0, 4, 0}, {2, 6, 2}));
    ASSERT_TRUE(md3_fixture::write("mdl/two.md3", two));
    ASSERT_TRUE(md3_fixture::write("mdl/three.md3", three));
    ASSERT_TRUE(load_md3("mdl", "two.md3", &model));
    ASSERT_TRUE(load_md3("mdl", "three.md3", &model));
    ASSERT_EQ(3, model.m_mesh_count);
    EXPECT_STREQ("c", model.m_meshes[2]->m_name);
    // The third box adds y 4..6, moving the model's centre to (3, 3, 1); box c's centre (1, 5, 1)
    // then gives the offset (-2, 2, 0).
    EXPECT_EQ(vec3(-2, 2, 0), model.m_mesh_offsets[2]);
}

TEST_F(md3_loader, AVersion16FileIsRefused) {
    md3_fixture::model m;
    m.version = 16;
    m.surfaces.push_back(triangle("t"));
    ASSERT_TRUE(md3_fixture::write("mdl/v16.md3", m));
    clear_log();
    // Version 16 is reported with the same line as a wrong ident.
    EXPECT_FALSE(load_md3("mdl", "v16.md3", &model));
    EXPECT_EQ((std::vector<std::string>{"<-> loading model mdl/v16.md3 in load_md3()",
                                        "<!> model mdl/v16.md3 doesn't have IDP3 ID"}),
              log_lines());
    // The refused load leaves the empty model empty.
    EXPECT_EQ(0, model.m_mesh_count);
}

TEST_F(md3_loader, AMissingFileIsReported) {
    // Nothing is read, so only the loading line and the open error are logged, and the model keeps
    // its empty state with radius 0.
    EXPECT_FALSE(load_md3("mdl", "absent.md3", &model));
    EXPECT_EQ((std::vector<std::string>{"<-> loading model mdl/absent.md3 in load_md3()",
                                        "<!> Unable to open model mdl/absent.md3 in load_md3()"}),
              log_lines());
    EXPECT_EQ(0, model.m_mesh_count);
    EXPECT_EQ(0.0f, model.m_radius);
}

TEST_F(md3_loader, AShaderWithItsExtensionLoadsWithoutAnError) {
    ASSERT_TRUE(write_tga("skins/bark.tga"));
    ASSERT_TRUE(load_with_shaders({"skins/bark.tga"}));
    EXPECT_EQ(0, count_log_errors());
    ASSERT_NE(nullptr, model.m_meshes[0]->m_skin);
    EXPECT_EQ(2, model.m_meshes[0]->m_skin->m_width);
}

TEST_F(md3_loader, AShaderWithoutExtensionTriesTgaThenJpg) {
    ASSERT_TRUE(write_tga("skins/plain.tga"));
    ASSERT_TRUE(load_with_shaders({"skins/plain"}));
    ASSERT_NE(nullptr, model.m_meshes[0]->m_skin);
    EXPECT_EQ(2, model.m_meshes[0]->m_skin->m_width);
    // The name as given is tried first and logged as an error for lacking a known extension; then
    // plain.tga is found.
    EXPECT_EQ(1, count_log_errors());  // the name as it is has no known extension

    // Frees the first skin before the model is loaded again.
    md3_fixture::delete_skins(model);
    ASSERT_TRUE(write_jpeg("skins/photo.jpg"));
    ASSERT_TRUE(load_with_shaders({"skins/photo"}));
    ASSERT_NE(nullptr, model.m_meshes[0]->m_skin);
    EXPECT_EQ(8, model.m_meshes[0]->m_skin->m_width);
    const std::string log = read_log();
    // photo.tga is tried and missed before photo.jpg, so the log names the .tga first.
    const size_t tga = log.find("skins/photo.tga"), jpg = log.find("skins/photo.jpg");
    ASSERT_NE(std::string::npos, tga);
    ASSERT_NE(std::string::npos, jpg);
    EXPECT_LT(tga, jpg);
}

TEST_F(md3_loader, AnEmptyShaderNameLoadsTheSurfaceNameFromTheModelDirectory) {
    ASSERT_TRUE(write_tga("mdl/leafy.tga"));
    ASSERT_TRUE(load_with_shaders({""}, "leafy"));
    // The empty shader name shows as nothing after "of"; the skin is then looked up as the surface
    // name plus .tga in the model's folder.
    EXPECT_NE(std::string::npos, read_log().find("<->    skin 0: leafy of \n"));
    EXPECT_NE(std::string::npos, read_log().find("mdl/leafy.tga"));
    ASSERT_NE(nullptr, model.m_meshes[0]->m_skin);
    EXPECT_EQ(2, model.m_meshes[0]->m_skin->m_width);
    EXPECT_EQ(0, count_log_errors());
}

TEST_F(md3_loader, TheLastOfTwoShadersIsTheSkin) {
    ASSERT_TRUE(write_tga("skins/first.tga"));
    ASSERT_TRUE(write_jpeg("skins/second.jpg"));
    ASSERT_TRUE(load_with_shaders({"skins/first.tga", "skins/second.jpg"}));
    const std::string log = read_log();
    // Both records are logged with their indices, but the skin that remains is the second, the
    // 8-wide JPEG.
    EXPECT_NE(std::string::npos, log.find("skin 0: surface of skins/first.tga"));
    EXPECT_NE(std::string::npos, log.find("skin 1: surface of skins/second.jpg"));
    ASSERT_NE(nullptr, model.m_meshes[0]->m_skin);
    EXPECT_EQ(8, model.m_meshes[0]->m_skin->m_width);
}

TEST_F(md3_loader, AMissingSkinLeavesAnEmptyTextureAndTheModelLoads) {
    ASSERT_TRUE(load_with_shaders({"skins/nothing"}));
    ASSERT_NE(nullptr, model.m_meshes[0]->m_skin);
    // A missing picture still gives the mesh a texture object, with no pixel data and id 0.
    EXPECT_EQ(nullptr, model.m_meshes[0]->m_skin->m_data);
    EXPECT_EQ(0u, model.m_meshes[0]->m_skin->m_id);
    // One error for each of the three names tried.
    EXPECT_EQ(3, count_log_errors());  // the name, ".tga" and ".jpg"
}

TEST_F(md3_loader, NoShaderRecordsMeansNoSkin) {
    ASSERT_TRUE(load_with_shaders({}));
    // Unlike a missing picture, having no record at all leaves the skin pointer null.
    EXPECT_EQ(nullptr, model.m_meshes[0]->m_skin);
}

// Every damaged file is refused with one error line naming it, and the model
// keeps what it had.
TEST_F(md3_loader, DamagedFilesAreRefusedAndLeaveTheModelAsItWas) {
    md3_fixture::model good;
    good.tags = 1;
    // One tag, so the header's tag block is not empty.
    good.surfaces.push_back(md3_fixture::box("a", {0, 0, 0}, {2, 2, 2}));
    good.surfaces.push_back(md3_fixture::box("b", {4, 0, 0}, {6, 2, 2}));
    good.surfaces[1].shaders = {"skins/b.tga"};
    const bytes base = md3_fixture::encode(good);
    // The header's surface offset sits at byte 100.
    const int s0 = md3_fixture::get_i32(base, 100);
    const int s1 = s0 + md3_fixture::get_i32(base, s0 + 104);
    // The file ends exactly at surface 1's end, so cutting even one byte cuts into surface 1.
    ASSERT_EQ(static_cast<int>(base.size()), s1 + md3_fixture::get_i32(base, s1 + 104));

    using mutation = std::function<void(bytes&)>;
    // Header fields used below: frame, tag and surface counts at 76, 80 and 84, and their offsets
    // at 92, 96 and 100. Surface fields: frame, shader, vertex and triangle counts at +72 to +84,
    // then the triangle, shader, texture coordinate, vertex and end offsets at +88 to +104.
    auto set = [](int offset, int32_t v) { return mutation([=](bytes& b) { md3_fixture::set_i32(b, offset, v); }); };
    auto cut = [](size_t size) { return mutation([=](bytes& b) { b.resize(size); }); };
    // Each case has a name, a mutation applied to a fresh copy of base, and text the single error
    // line must contain. Surface 0 has no shader records, so its triangles start at s0 + 108;
    // surface 1 has one 68-byte record, so its triangles start at s1 + 176, and s1 + 176 + 12 * 11
    // + 8 is the third index of triangle 11. A box has 8 vertices, so index 8 is the first past
    // the end.
    const struct {
        const char* name;
        mutation damage;
        const char* message;
    } cases[] = {
        {"empty file", cut(0), "doesn't have IDP3 ID"},
        {"other ident", [](bytes& b) { b[3] = '2'; }, "doesn't have IDP3 ID"},
        {"header cut short", cut(100), "header is cut short"},
        {"no frames", set(76, 0), "no frames"},
        {"negative frames", set(76, -1), "no frames"},
        {"absurd frame count", set(76, 0x7fffffff), "has 2147483647 frames (at most 1024)"},
        {"negative tags", set(80, -3), "negative tag or surface count"},
        {"absurd tag count", set(80, 0x40000000), "has 1073741824 tags (at most 16)"},
        {"negative surfaces", set(84, -1), "negative tag or surface count"},
        {"absurd surface count", set(84, 0x7fffffff), "has 2147483647 surfaces (at most 32)"},
        {"one surface too many", set(84, 3), "surface 2 lies outside"},
        {"frames past the end", set(92, 1 << 30), "frames lie outside"},
        {"negative frame offset", set(92, -8), "frames lie outside"},
        {"tags past the end", set(96, static_cast<int32_t>(base.size()) - 50), "tags lie outside"},
        {"surfaces past the end", set(100, static_cast<int32_t>(base.size())), "surfaces lie outside"},
        {"negative surface offset", set(100, -108), "surfaces lie outside"},
        {"surface without frames", set(s0 + 72, 0), "surface 0 has no frames"},
        {"negative vertex count", set(s1 + 80, -8), "surface 1 has a negative count"},
        {"negative triangle count", set(s0 + 84, -1), "surface 0 has a negative count"},
        {"negative shader count", set(s1 + 76, -1), "surface 1 has a negative count"},
        {"more vertices than 16 bits address", set(s0 + 80, 65537), "surface 0 has 65537 vertices (at most 65536)"},
        {"absurd shader count", set(s1 + 76, 0x7fffffff), "surface 1 has 2147483647 shader records (at most 256)"},
        {"absurd triangle count", set(s0 + 84, 0x7fffffff), "surface 0 has 2147483647 triangles"},
        {"absurd frame count in a surface", set(s1 + 72, 0x7fffffff), "surface 1 has 2147483647 frames"},
        {"triangles before the file", set(s0 + 88, -s0 - 4), "triangles of surface 0"},
        {"shaders past the end", set(s1 + 92, static_cast<int32_t>(base.size())), "shader records of surface 1"},
        {"texture coordinates past the end", set(s0 + 96, 1 << 30), "texture coordinates of surface 0"},
        {"negative vertex offset", set(s1 + 100, -s1 - 1000), "vertices of surface 1"},
        {"end offset inside the header", set(s0 + 104, 0), "surface 0 has a bad end offset"},
        {"end offset past the file", set(s1 + 104, 1 << 30), "surface 1 ends past the end of the file"},
        {"next surface past the file", set(s0 + 104, static_cast<int32_t>(base.size()) - s0 - 20),
         "surface 1 lies outside"},
        {"index equal to the vertex count", set(s0 + 108 + 4, 8), "triangle 0 of surface 0 uses vertex 8 of 8"},
        {"negative index", set(s1 + 176 + 12 * 11 + 8, -1), "triangle 11 of surface 1 uses vertex -1 of 8"},
        {"index far out", set(s0 + 108 + 12 * 5, 70000), "uses vertex 70000 of 8"},
        {"vertices cut short", cut(base.size() - 1), "surface 1 ends past the end of the file"},
        {"cut inside a surface header", cut(s1 + 50), "surface 1 lies outside"},
    };

    md3_fixture::model before;
    before.surfaces.push_back(md3_fixture::box("kept", {1, 1, 1}, {3, 5, 7}));
    ASSERT_TRUE(md3_fixture::write("mdl/before.md3", before));
    // A good model is loaded first; every refused load afterwards must leave it untouched.
    ASSERT_TRUE(load_md3("mdl", "before.md3", &model));
    ASSERT_EQ(1, model.m_mesh_count);
    // Compared by pointer: a refused load must neither free nor replace the mesh.
    md3_mesh* const kept = model.m_meshes[0];
    const vec3 kept_offset = model.m_mesh_offsets[0];
    const float kept_radius = model.m_radius;

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy, so damage never adds up across cases.
        bytes b = base;
        c.damage(b);
        ASSERT_TRUE(write_file("mdl/damaged.md3", b));
        clear_log();
        EXPECT_FALSE(load_md3("mdl", "damaged.md3", &model));
        const std::vector<std::string> lines = log_lines();
        // Exactly the loading line and one error line.
        ASSERT_EQ(2u, lines.size());
        EXPECT_EQ(1, count_log_errors());
        EXPECT_EQ(0u, lines[1].find("<!> model mdl/damaged.md3 ")) << lines[1];
        EXPECT_NE(std::string::npos, lines[1].find(c.message)) << lines[1];
        ASSERT_EQ(1, model.m_mesh_count);
        EXPECT_EQ(kept, model.m_meshes[0]);
        EXPECT_EQ(kept_offset, model.m_mesh_offsets[0]);
        EXPECT_EQ(kept_radius, model.m_radius);
        EXPECT_STREQ("kept", kept->m_name);
    }
}

// Whatever a cut or scribbled-on file holds, parsing stays inside the bytes
// (the sanitizer build checks every access) and either succeeds or reports.
TEST(md3_parse, CutAndScribbledFilesNeverReadOutside) {
    // Two frames, a tag and a shader record make every block of the format non-empty.
    md3_fixture::model good;
    good.frames = 2;
    good.tags = 1;
    md3_fixture::surface s = md3_fixture::box("a", {0, 0, 0}, {1, 1, 1});
    s.frames = 2;
    // Doubling the vertex list supplies the second frame's vertices.
    s.vertices.insert(s.vertices.end(), s.vertices.begin(), s.vertices.end());
    s.shaders = {"x"};
    good.surfaces = {s, md3_fixture::box("b", {0, 0, 0}, {1, 2, 3})};
    const bytes base = md3_fixture::encode(good);

    std::vector<md3_surface> out;
    std::string problem;
    // The undamaged file must parse, so each refusal below comes from the cut or the scribbling.
    ASSERT_TRUE(parse_md3(base.data(), base.size(), &out, &problem)) << problem;
    for (size_t size = 0; size < base.size(); ++size) {
        // An exactly sized copy, so that any read past the end is caught.
        std::vector<unsigned char> cut(base.begin(), base.begin() + size);
        EXPECT_FALSE(parse_md3(cut.data(), cut.size(), &out, &problem)) << size;
        // out is left empty on refusal, even though the previous call had filled it.
        EXPECT_TRUE(out.empty());
    }
    // A linear congruential generator with a fixed seed, so every run scribbles on the same bytes;
    // each round overwrites four bytes.
    uint32_t state = 12345;
    for (int round = 0; round < 3000; ++round) {
        bytes b = base;
        for (int k = 0; k < 4; ++k) {
            state = state * 1103515245u + 12345u;
            // Bits from 8 upwards pick the position, and after the next step bits from 16 give the
            // new byte value.
            const size_t at = (state >> 8) % b.size();
            state = state * 1103515245u + 12345u;
            b[at] = static_cast<uint8_t>(state >> 16);
        }
        // A scribbled file that still parses must at least have every index within its surface's
        // vertex count.
        if (parse_md3(b.data(), b.size(), &out, &problem)) {
            for (const md3_surface& surface : out)
                for (int i = 0; i < surface.mesh->m_index_count; ++i)
                    ASSERT_LT(surface.mesh->m_indices[i], surface.mesh->m_vertex_count);
        }
    }
}
