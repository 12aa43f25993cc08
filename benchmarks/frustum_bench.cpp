// Cost of the per-frame view culling: one plane extraction and 5000 sphere
// tests laid out like the forest (uniform over the 1000 x 1000 square, centres
// at z 5, radius 6, seen from eye height near the centre along -x), and the
// same tests from a view that turns by 3 degrees a frame as in the benchmark
// flight's first turn: from one repeated view the processor learns which
// branch each sphere takes, which no turning view allows.
#include "math/frustum.h"
#include "math/matrix4x4.h"
#include "null_renderer.h"
#include "render/renderer.h"

#include <benchmark/benchmark.h>

#include <cmath>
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

// The same eye looking level along azimuth a (radians from +x towards +y):
// the look-at rows are side (sin a, -cos a, 0), up (0, 0, 1) and backwards
// (-cos a, -sin a, 0). At a = pi this is set_forest_view's view.
void set_turned_view(fixed_matrix_renderer& r, float a) {
    r.m_projection.set_perspective(45, 16.0f / 9.0f, 0.5f, 10000);
    const vec3 eye(3, -2, 1.75f);
    const vec3 side(std::sin(a), -std::cos(a), 0), back(-std::cos(a), -std::sin(a), 0);
    r.m_modelview = matrix4x4(side.x, 0, back.x, 0, side.y, 0, back.y, 0, 0, 1, 0, 0, -dot(side, eye), -eye.z,
                              -dot(back, eye), 1);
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

// One frame of the turn per iteration: the planes of 120 views, 3 degrees
// apart, are extracted beforehand and taken in turn.
void BM_FrustumSphereVisible5000Turning(benchmark::State& state) {
    constexpr int k_views = 120;
    std::vector<frustum> views(k_views);
    for (int i = 0; i < k_views; ++i) {
        fixed_matrix_renderer r;
        set_turned_view(r, float(M_PI) + 2 * float(M_PI) * i / k_views);
        views[i].extract(&r);
    }
    const std::vector<sphere> spheres = forest_spheres();
    float visible = 0, total = 0;
    int view = 0;
    for (auto _ : state) {
        const frustum& f = views[view];
        view = (view + 1) % k_views;
        visible = 0;
        for (const sphere& s : spheres) visible += f.sphere_visible(s.x, s.y, s.z, s.r);
        benchmark::DoNotOptimize(visible);
        total += visible;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(spheres.size()));
    state.counters["visible"] = total / float(state.iterations());
}
BENCHMARK(BM_FrustumSphereVisible5000Turning);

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
