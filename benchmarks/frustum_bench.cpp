// Cost of the per-frame view culling: one plane extraction and 5000 sphere
// tests laid out like the forest (uniform over the 1000 x 1000 square, centres
// at z 5, radius 6, seen from eye height near the centre along -x).
#include "math/frustum.h"
#include "math/matrix4x4.h"
#include "null_renderer.h"
#include "render/renderer.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Reports fixed matrices and draws nothing.
class fixed_matrix_renderer : public null_renderer {
public:
    void get_projection_matrix(float out[16]) override {
        for (int i = 0; i < 16; ++i) out[i] = m_projection.m_entries[i];
    }
    void get_modelview_matrix(float out[16]) override {
        for (int i = 0; i < 16; ++i) out[i] = m_modelview.m_entries[i];
    }

    matrix4x4 m_projection, m_modelview;
};

// The forest's view: 45 degrees, 16:9, near 0.5, far 10000, eye at 1.75
// near the centre, looking along -x with z up. The look-at rows are
// side (0, 1, 0), up (0, 0, 1) and backwards (1, 0, 0).
void set_forest_view(fixed_matrix_renderer& r) {
    r.m_projection.set_perspective(45, 16.0f / 9.0f, 0.5f, 10000);
    const vec3 eye(3, -2, 1.75f);
    r.m_modelview = matrix4x4(0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, -eye.y, -eye.z, -eye.x, 1);
}

struct sphere {
    float x, y, z, r;
};

std::vector<sphere> forest_spheres() {
    std::mt19937 rng(5000);
    std::uniform_real_distribution<float> coordinate(-500, 500);
    std::vector<sphere> spheres(5000);
    for (sphere& s : spheres) s = {coordinate(rng), coordinate(rng), 5, 6};
    return spheres;
}

void BM_FrustumSphereVisible5000(benchmark::State& state) {
    fixed_matrix_renderer r;
    set_forest_view(r);
    frustum f;
    f.extract(&r);
    const std::vector<sphere> spheres = forest_spheres();
    float visible = 0;
    for (auto _ : state) {
        visible = 0;
        for (const sphere& s : spheres) visible += f.sphere_visible(s.x, s.y, s.z, s.r);
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(spheres.size()));
    state.counters["visible"] = visible;
}
BENCHMARK(BM_FrustumSphereVisible5000);

void BM_FrustumExtract(benchmark::State& state) {
    fixed_matrix_renderer r;
    set_forest_view(r);
    frustum f;
    for (auto _ : state) {
        f.extract(&r);
        benchmark::DoNotOptimize(f.m_planes);
    }
}
BENCHMARK(BM_FrustumExtract);

}  // namespace
