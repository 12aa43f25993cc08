#include "md3_fixture.h"

#include "render/texture.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"

#include <cmath>
#include <set>

namespace md3_fixture {

bool write(const std::string& path, const model& m) { return test_support::write_file(path, encode(m)); }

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
