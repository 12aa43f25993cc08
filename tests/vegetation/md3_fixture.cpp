#include "md3_fixture.h"

#include "render/texture.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"

#include <cmath>
#include <set>

namespace md3_fixture {

using namespace test_support;

test_support::bytes encode(const model& m) {
    bytes body;
    for (const surface& s : m.surfaces) {
        const int nv = static_cast<int>(s.st.size());
        const int nt = static_cast<int>(s.indices.size() / 3);
        const int ns = static_cast<int>(s.shaders.size());
        const int shaders_size = 68 * ns;
        const int records_start = 108 + (s.shaders_last ? 0 : shaders_size);
        const int ofs_triangles = records_start;
        const int ofs_st = ofs_triangles + 12 * nt;
        const int ofs_xyz = ofs_st + 8 * nv;
        const int vertices_end = ofs_xyz + 8 * static_cast<int>(s.vertices.size());
        const int ofs_shaders = s.shaders_last ? vertices_end : 108;
        const int ofs_end = vertices_end + (s.shaders_last ? shaders_size : 0);

        put_text(body, "IDP3", 4);
        put_text(body, s.name.c_str(), 64);
        put_i32(body, 0);
        put_i32(body, s.frames);
        put_i32(body, ns);
        put_i32(body, nv);
        put_i32(body, nt);
        put_i32(body, ofs_triangles);
        put_i32(body, ofs_shaders);
        put_i32(body, ofs_st);
        put_i32(body, ofs_xyz);
        put_i32(body, ofs_end);
        bytes shaders;
        for (int j = 0; j < ns; ++j) {
            put_text(shaders, s.shaders[j].c_str(), 64);
            put_i32(shaders, j);
        }
        if (!s.shaders_last) body.insert(body.end(), shaders.begin(), shaders.end());
        for (int32_t i : s.indices) put_i32(body, i);
        for (const auto& c : s.st) {
            put_f32(body, c[0]);
            put_f32(body, c[1]);
        }
        for (const vertex& v : s.vertices) {
            put_i16(body, v.x);
            put_i16(body, v.y);
            put_i16(body, v.z);
            put_u8(body, v.a);
            put_u8(body, v.b);
        }
        if (s.shaders_last) body.insert(body.end(), shaders.begin(), shaders.end());
    }

    const int ofs_frames = 108, ofs_tags = ofs_frames + 56 * m.frames,
              ofs_surfaces = ofs_tags + 112 * m.frames * m.tags;
    bytes out;
    put_text(out, "IDP3", 4);
    put_i32(out, m.version);
    put_text(out, "fixture", 64);
    put_i32(out, 0);
    put_i32(out, m.frames);
    put_i32(out, m.tags);
    put_i32(out, static_cast<int32_t>(m.surfaces.size()));
    put_i32(out, 0);
    put_i32(out, ofs_frames);
    put_i32(out, ofs_tags);
    put_i32(out, ofs_surfaces);
    put_i32(out, ofs_surfaces + static_cast<int32_t>(body.size()));
    for (int f = 0; f < m.frames; ++f) {
        for (int k = 0; k < 10; ++k) put_f32(out, 0);
        put_text(out, "frame", 16);
    }
    for (int t = 0; t < m.frames * m.tags; ++t) {
        put_text(out, "tag", 64);
        for (int k = 0; k < 12; ++k) put_f32(out, 0);
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

bool write(const std::string& path, const model& m) { return write_file(path, encode(m)); }

surface box(const std::string& name, std::array<float, 3> lo, std::array<float, 3> hi) {
    surface s;
    s.name = name;
    for (int i = 0; i < 8; ++i) {
        const float x = (i & 1) ? hi[0] : lo[0], y = (i & 2) ? hi[1] : lo[1], z = (i & 4) ? hi[2] : lo[2];
        s.vertices.push_back({static_cast<int>(std::lround(x * 2048)), static_cast<int>(std::lround(y * 2048)),
                              static_cast<int>(std::lround(z * 2048))});
        s.st.push_back({static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1)});
    }
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces) s.indices.insert(s.indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    return s;
}

void set_i32(test_support::bytes& b, size_t offset, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) b.at(offset + i) = static_cast<uint8_t>(u >> (8 * i));
}

int32_t get_i32(const test_support::bytes& b, size_t offset) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(b.at(offset + i)) << (8 * i);
    return static_cast<int32_t>(u);
}

void delete_skins(model_instance& m) {
    // Surfaces that name the same picture share one texture.
    std::set<texture*> skins;
    for (int i = 0; i < m.m_mesh_count; ++i) {
        skins.insert(m.m_meshes[i]->m_skin);
        m.m_meshes[i]->m_skin = nullptr;
    }
    for (texture* t : skins) delete t;
}

}  // namespace md3_fixture
