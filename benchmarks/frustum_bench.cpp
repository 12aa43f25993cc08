// Cost of the per-frame view culling: one plane extraction and 5000 sphere
// tests laid out like the forest (uniform over the 1000 x 1000 square, centres
// at z 5, radius 6, seen from eye height near the centre along -x).
#include "math/frustum.h"
#include "math/matrix4x4.h"
#include "render/renderer.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Reports fixed matrices and draws nothing.
class fixed_matrix_renderer : public renderer {
public:
    void init(int, int, bool, bool, int, int, int) override {}
    void set_impostor_viewport(int, int, int, int) override {}
    void apply_viewport() override {}
    void copy_to_texture(texture*) override {}
    void set_camera(const camera*) override {}
    void set_camera_rotation(const camera*) override {}
    void get_projection_matrix(float out[16]) override {
        for (int i = 0; i < 16; ++i) out[i] = m_projection.m_entries[i];
    }
    void get_modelview_matrix(float out[16]) override {
        for (int i = 0; i < 16; ++i) out[i] = m_modelview.m_entries[i];
    }
    void clear_color_buffer() override {}
    void clear_buffers() override {}
    void draw_box(float, float, float, float, float, float) override {}
    void draw_textured_triangles(const mesh_vertex*, const uint16_t*, int) override {}
    void draw_colored_triangles(const colored_vertex*, uint16_t) override {}
    void draw_textured_strip(const mesh_vertex*, int, int) override {}
    void draw_colored_strip(const sky_vertex*, const uint16_t*, int) override {}
    void draw_normal_strip(const mesh_vertex*, const uint16_t*, int) override {}
    void draw_mesh(md3_mesh*) override {}
    void draw_queued_meshes(const camera*) override {}
    void reserved_1(void*) override {}
    void reserved_2(void*) override {}
    void draw_impostor(const model_instance*) override {}
    texture* create_texture() override { return nullptr; }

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
