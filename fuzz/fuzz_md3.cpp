// Feeds bytes to load_md3 as a model file, measures what near views of the
// model from ten sides cost to draw against the limits (a model cheap to
// store and costly to draw is a finding), then takes the model through what the
// program does with it: a pool of copies stood on the ground, frames seen
// from several places (the near/far choice, mesh copies made and released,
// impostor pictures made and chosen), drawn into a renderer that checks what
// it is given instead of drawing. The skins a model names are plain
// load_image calls on those names: most do not exist; "skin.tga", written
// here at start, does, so that skins can load too.
#include "draw_cost.h"
#include "fuzz_file.h"
#include "null_renderer.h"

#include "platform/camera.h"
#include "render/texture.h"
#include "vegetation/md3_loader.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"
#include "vegetation/near_trees.h"
#include "vegetation/tree_pool.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

namespace {

// A 2 x 2 uncompressed 24-bit TGA.
const uint8_t k_skin_tga[] = {0, 0,  2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2,  0,  2,
                              0, 24, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Processor time the loader may take for a model's own work besides what
// it charges (a step a byte of its file, and its skins' pictures): parsing
// and measuring what it costs to draw, which the model limits bound (the
// costliest model within them, 4096 vertices and triangles, takes 0.17 s
// under the sanitizers on a 2-core machine).
const unsigned long long k_model_ns = 500000000;

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Reads every vertex a mesh is drawn with, so that ASan sees any index or
// array that does not match its counts.
float touch_mesh(const md3_mesh* m, bool placed) {
    const mesh_vertex* v = placed ? m->m_placed_vertices : m->m_vertices;
    if (!v) fault("a mesh is drawn without vertices");
    float sum = 0;
    for (int i = 0; i < m->m_index_count; ++i) {
        if (m->m_indices[i] >= m->m_vertex_count) fault("an index points past the vertices");
        sum += v[m->m_indices[i]].position.x;
    }
    return sum;
}

class checking_renderer : public null_renderer {
public:
    void draw_mesh(md3_mesh* m) override { m_sink += touch_mesh(m, true); }
    void draw_queued_meshes(const camera*) override {
        for (int i = 0; i < m_mesh_queue->m_count; ++i) m_sink += touch_mesh((*m_mesh_queue)[i], true);
        m_mesh_queue->m_count = 0;
    }
    void draw_impostor(const model_instance* t) override {
        if (!t->m_impostor) fault("an impostor is drawn without a picture");
        for (const mesh_vertex& c : t->m_corners) m_sink += c.position.z;
    }
    texture* create_texture() override {
        m_made.emplace_back(new texture());
        return m_made.back().get();
    }

    std::vector<std::unique_ptr<texture>> m_made;
    volatile float m_sink = 0;
};

void check_model(const model_instance& model) {
    if (model.m_mesh_count < 0 || (model.m_mesh_count > 0 && !model.m_meshes)) fault("a loaded model is incoherent");
    for (int i = 0; i < model.m_mesh_count; ++i) {
        const md3_mesh* mesh = model.m_meshes[i];
        touch_mesh(mesh, false);
        if (mesh->m_skin) check_result(mesh->m_skin->m_data != nullptr, *mesh->m_skin);
    }
}

// A model that loads costs no more to draw than the limits allow: near
// views from ten sides, measured on what the tree hands the renderer, against
// the bounds that the vertex, triangle, view area and extent limits give each.
void check_drawing_cost(model_instance& model) {
    long long vertices = 0;
    for (int i = 0; i < model.m_mesh_count; ++i) vertices += model.m_meshes[i]->m_vertex_count;
    if (vertices > k_md3_max_model_vertices) fault("a model has more vertices than the limit");
    // The loader measures in double precision, the model keeps a float.
    if (model.m_radius > k_md3_max_radius * (1 + 1e-5)) fault("a model is larger than the limit");
    checking_renderer r;
    for (const vec3& side : draw_cost::k_view_directions) {
        const draw_cost::view_cost view = draw_cost::measure_near_view(model, r, side);
        if (view.triangles > k_md3_max_model_triangles) fault("a near view draws more triangles than the limit");
        if (!(view.pixels <= view.max_pixels)) fault("a near view covers more pixels than the view area limit allows");
        if (!(view.edge_pixels <= view.max_edge_pixels))
            fault("a near view's triangles reach further than the extent limit allows");
    }
}

// The program's course with a loaded model, on a small scale: eight trees
// from 5 to 320 units away, seen from three places in turn, one of them given
// back to the pool and issued again after each.
void fly(model_instance& model) {
    model.set_position(vec3(0, 0, model.m_mesh_count > 0 ? -model.m_min.z : 0.0f));
    tree_pool pool;
    pool.m_model = &model;
    std::vector<std::unique_ptr<model_instance>> trees;
    for (int i = 0; i < 8; ++i) {
        const float d = 5.0f * static_cast<float>(1 << (i % 7));
        const float a = 0.8f * static_cast<float>(i);
        trees.emplace_back(pool.acquire(d * std::cos(a), d * std::sin(a), 0, 0, 0));
        trees.back()->set_position(trees.back()->m_position + vec3(0, 0, -trees.back()->m_min.z));
    }
    checking_renderer r;
    near_trees set;
    const vec3 places[] = {vec3(0, 0, 1.75f), vec3(200, 50, 1.75f), vec3(-3, 4, 1.75f)};
    for (const vec3& p : places) {
        camera c;
        c.place(p.x, p.y, p.z, p.x - 1, p.y, p.z, 0, 0, 1);
        model.update(0);
        for (auto& t : trees) {
            set.prepare(t.get(), &c, 0);
            t->draw(&r, &c);
        }
        r.draw_queued_meshes(&c);
        set.release_far(&c);
        for (auto& t : trees) {
            if (t->m_meshes && !t->is_near(&c)) fault("a far tree keeps its mesh copies");
            if (t->m_meshes && t->m_mesh_count != model.m_mesh_count) fault("a tree has the wrong mesh count");
        }
        // A tree given back to the pool and issued again elsewhere.
        model_instance* back = trees[0].release();
        pool.release(back);
        trees[0].reset(pool.acquire(p.x + 30, p.y, 0, 0, 0));
        if (trees[0].get() != back) fault("the pool did not reuse a returned tree");
    }
    set.clear();
}

// Meshes do not own their skins (surfaces and pool copies share them); the
// program releases them once at the end, and so does this.
void delete_skins(model_instance& model) {
    std::set<texture*> skins;
    for (int i = 0; i < model.m_mesh_count; ++i)
        if (model.m_meshes[i]->m_skin) skins.insert(model.m_meshes[i]->m_skin);
    for (texture* t : skins) delete t;
    for (int i = 0; i < model.m_mesh_count; ++i) model.m_meshes[i]->m_skin = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    write_input("skin.tga", k_skin_tga, sizeof k_skin_tga);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_input("input.md3", data, size);
    model_instance model;
    bool loaded = false;
    check_reading([&] { loaded = load_md3(".", "input.md3", &model); }, [&] { delete_skins(model); }, k_model_ns);
    if (loaded) {
        check_model(model);
        check_drawing_cost(model);
        fly(model);
    }
    delete_skins(model);
    return 0;
}
