#include "md3_fixture.h"

#include "render/texture.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"

#include <cmath>
#include <set>

namespace md3_fixture {

bool write(const std::string& path, const model& m) { return test_support::write_file(path, encode(m)); }

surface mesh(const std::string& name, const std::vector<std::array<float, 3>>& corners,
             const std::vector<int32_t>& indices) {
    surface s;
    s.name = name;
    for (const auto& c : corners) {
        s.vertices.push_back({static_cast<int>(std::lround(c[0] * 2048)), static_cast<int>(std::lround(c[1] * 2048)),
                              static_cast<int>(std::lround(c[2] * 2048))});
        s.st.push_back({0, 0});
    }
    s.indices = indices;
    return s;
}

surface box(const std::string& name, std::array<float, 3> lo, std::array<float, 3> hi) {
    // Corner i has x from bit 0, y from bit 1 and z from bit 2 of i.
    std::vector<std::array<float, 3>> corners;
    for (int i = 0; i < 8; ++i) corners.push_back({(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]});
    // The faces at low z, high z, low y, high y, low x and high x.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<int32_t> indices;
    for (const auto& f : faces) indices.insert(indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    surface s = mesh(name, corners, indices);
    for (int i = 0; i < 8; ++i) s.st[size_t(i)] = {static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1)};
    return s;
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
