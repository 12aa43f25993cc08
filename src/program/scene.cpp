#include "program/scene.h"

#include "base/c_random.h"
#include "base/loading_observer.h"
#include "image/image_loader.h"
#include "image/picture_budget.h"
#include "math/frustum.h"
#include "particles/particle_system.h"
#include "platform/app.h"
#include "platform/camera.h"
#include "program/loading_window.h"
#include "render/renderer.h"
#include "render/texture.h"
#include "sky/sky_dome.h"
#include "vegetation/md3_loader.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"
#include "vegetation/near_trees.h"
#include "vegetation/tree_pool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

camera* g_camera = nullptr;
sky_dome* g_sky = nullptr;
model_instance** g_trees = nullptr;
frustum* g_frustum = nullptr;
particle_system* g_particles_a = nullptr;
particle_system* g_particles_b = nullptr;
texture* g_grass_texture = nullptr;
tree_pool* g_tree_pool = nullptr;
model_instance* g_oak_model = nullptr;
float g_angle = -1.0f;
char g_status_line[100];

// What no other part of the program reads: the settings the world was built
// with, the trees that hold world-space vertices, and the indices of the
// trees in view as the culling leaves them (room for every tree).
static forest_settings s_settings;
static near_trees s_near_trees;
static std::vector<int> s_visible_trees;

const forest_settings& scene_settings() { return s_settings; }
const near_trees& scene_near_trees() { return s_near_trees; }

// Lifts a model so that the lowest point of its bounding box rests on z = 0.
// A model that never loaded has no box (its bounds keep their start values)
// and is simply put on the ground.
static void stand_on_ground(model_instance* m) {
    const float lift = m->has_geometry() ? -m->m_min.z : 0.0f;
    m->set_position(vec3(m->m_position.x, m->m_position.y, lift));
}

// Clears the screen and draws the sky and, with trees, the trees in view:
// render_scene's drawing, which the first frame's preparation does too.
static void draw_world(bool trees);

// A whole number from -500 to 499 drawn from the C library's generator.
static float random_ground_coordinate() { return static_cast<float>(forest_rand() % 1000 - 500); }

// Frame 0 costs what frame 1 costs and shows what it shows: before it, every
// drawing path and the driver's frame memory are used once, unseen (the first
// frame starts by clearing the buffer). The impostor pictures are made; a
// billboard, the model's meshes and the sky are drawn once each, so that the
// driver has built its code for every kind of drawing whatever the first view
// holds (the sky last, with the state it meets in every frame); then the
// first view itself is drawn and waited for, so that the driver has taken its
// memory for a frame's drawing (the first frame's input step only centres
// the pointer: it draws the same view). The triangles counted here belong to
// no frame. A quit is answered between the steps (and while the skins are
// scaled and between impostor pictures): the rest is left undone.
static void prepare_first_frame() {
    if (!g_oak_model->has_geometry()) return;
    g_tree_pool->create_impostors(g_renderer, k_impostor_directions);
    if (stop_requested()) return;

    g_renderer->set_camera(g_camera);
    model_instance sample;  // a billboard where the prototype stands
    sample.m_position = g_oak_model->m_position;
    sample.m_radius = g_oak_model->m_radius;
    sample.m_pool = g_tree_pool;
    sample.update_impostor(g_camera, g_renderer);
    g_renderer->draw_impostor(&sample);
    for (int i = 0; i < g_oak_model->m_mesh_count; ++i) g_renderer->queue_mesh(g_oak_model->m_meshes[i]);
    g_renderer->draw_queued_meshes(g_camera);
    g_renderer->set_camera_rotation(g_camera);
    g_renderer->draw_colored_strip(g_sky->m_vertices, g_sky->m_indices, g_sky->m_num_indices);
    if (stop_requested()) return;

    g_renderer->set_camera(g_camera);
    g_frustum->extract(g_renderer);
    draw_world(true);
    g_renderer->finish();
    g_renderer->m_triangles = 0;
}

void setup_scene(app* a, const forest_settings& settings) {
    s_settings = settings;
    s_settings.tree_count = std::max(settings.tree_count, 0);
    // The world's objects are required: made with plain new (see
    // base/out_of_memory.h).
    g_camera = new camera();
    g_sky = new sky_dome(60.0f, 5, 5);
    g_trees = new model_instance*[s_settings.tree_count]();
    s_visible_trees.assign(static_cast<size_t>(s_settings.tree_count), 0);
    g_frustum = new frustum();
    // The blade patches draw from rand() before any tree is placed.
    g_particles_a = new particle_system(500, 2, 5.0f, 5.0f);
    g_particles_b = new particle_system(100, 2, 5.0f, 5.0f);
    g_grass_texture = new texture();
    g_tree_pool = new tree_pool();
    g_tree_pool->m_impostor_distance_squared = s_settings.impostor_distance_squared;

    g_camera->place(8, -1, k_eye_height, 0, -1, k_eye_height, 0, 0, 1);
    g_camera->set_speed(15.0f);

    // Every picture of the data folder, the ground and the model's skins,
    // draws from one allowance; a quit is answered, and the window's title
    // says what is loaded, until the first view is ready.
    shared_picture_allowance pictures;
    loading_window window(a);
    loading_expects(2, 1);  // the ground picture and the model, which names its skins
    loading_starts("textures/grass.jpg");
    load_image("textures/grass.jpg", g_grass_texture);
    g_grass_texture->m_keep_pixels = false;  // nothing draws it, let alone reads it
    g_grass_texture->upload();

    g_oak_model = new model_instance();
    loading_starts("models/mapobjects/oak/oak3.md3");
    load_md3("models/mapobjects/oak/", "oak3.md3", g_oak_model);
    if (window.stopped()) return;  // the program ends without building the rest
    stand_on_ground(g_oak_model);
    g_tree_pool->m_model = g_oak_model;

    for (int i = 0; i < s_settings.tree_count; ++i) {
        const float p = random_ground_coordinate();
        const float q = random_ground_coordinate();
        model_instance* tree = g_tree_pool->acquire(q, p, static_cast<float>(i), 0, 0);
        g_trees[i] = tree;
        stand_on_ground(tree);
    }

    g_sky->set_sun(color(1, 1, 1, 1), 1.0f, 20.0f, 0.0f, 60.0f);
    g_sky->compute_colors();
    g_sky->compute_lighting();

    g_particles_b->update(vec3(10, 10, 10), 0.0f, 0.1f);
    g_particles_b->update(vec3(10, 10, 10), 0.0f, 0.2f);

    window.preparing();
    prepare_first_frame();
    window.stopped();  // a quit while the first view was prepared is told as one while loading
}

void update_scene(app* a) {
    g_angle += 0.1f;
    if (g_angle > 360.0f || g_angle < 0.0f) g_angle = 0.0f;

    // The triangles counted are those the previous frame submitted.
    const vec3 p = g_camera->get_position();
    std::snprintf(g_status_line, sizeof g_status_line, "fps: %f, triangles: %d, pos: %f, %f, %f", a->get_fps(),
                  g_renderer->m_triangles, p.x, p.y, k_eye_height);
    a->set_caption(g_status_line);
    g_renderer->m_triangles = 0;

    a->handle_input(g_camera);
    const vec3 moved = g_camera->m_position;
    g_camera->move_to(vec3(moved.x, moved.y, k_eye_height));

    g_renderer->set_camera(g_camera);
    g_frustum->extract(g_renderer);

    const vec3 c = g_oak_model->m_position;
    if (g_frustum->sphere_visible(c.x, c.y, c.z, g_oak_model->m_radius) != 0.0f) g_oak_model->update(g_angle);
}

int find_visible_trees(int* visible) {
    // How far ahead the position and radius of a tree are fetched: the trees
    // lie side by side in memory, but their addresses come from g_trees.
    constexpr int k_ahead = 32;
    int count = 0;
    const int trees = s_settings.tree_count;
    for (int i = 0; i < trees; ++i) {
        if (i + k_ahead < trees) {
            const model_instance* next = g_trees[i + k_ahead];
            __builtin_prefetch(&next->m_position);
            __builtin_prefetch(&next->m_radius);
        }
        const model_instance* t = g_trees[i];
        const vec3& c = t->m_position;
        if (g_frustum->sphere_visible(c.x, c.y, c.z, t->m_radius) != 0.0f) visible[count++] = i;
    }
    return count;
}

void render_scene(app*) { draw_world(s_settings.draw_trees); }

static void draw_world(bool trees) {
    g_renderer->clear_buffers();
    // The sky moves with the viewer: drawn with the camera's orientation only.
    g_renderer->set_camera_rotation(g_camera);
    g_renderer->draw_colored_strip(g_sky->m_vertices, g_sky->m_indices, g_sky->m_num_indices);
    if (!trees) return;
    g_renderer->set_camera(g_camera);

    // The sphere test has no side effects, so testing every tree first and
    // then updating and drawing the visible ones in index order is the same
    // as doing both tree by tree, and keeps the test's loop tight.
    // Only the trees drawn with their meshes get world-space vertices.
    const int count = find_visible_trees(s_visible_trees.data());
    for (int k = 0; k < count; ++k) {
        model_instance* t = g_trees[s_visible_trees[k]];
        s_near_trees.prepare(t, g_camera, g_angle);
        t->draw(g_renderer, g_camera);
    }
    g_renderer->draw_queued_meshes(g_camera);
    s_near_trees.release_far(g_camera);
}


void cleanup_scene() {
    delete g_camera;
    g_camera = nullptr;
    delete g_sky;
    g_sky = nullptr;

    // The trees are released with their array, so that a leak check of the
    // whole program shows only what the libraries keep. Pool copies own
    // only their mesh objects and placed vertices.
    s_near_trees.clear();
    if (g_trees) {
        std::set<model_instance*> unique(g_trees, g_trees + s_settings.tree_count);
        for (model_instance* t : unique) delete t;
    }
    delete[] g_trees;
    g_trees = nullptr;
    s_visible_trees = std::vector<int>();

    // Skins are shared by every copy of the model and owned by no mesh.
    std::set<texture*> skins;
    if (g_oak_model)
        for (int i = 0; i < g_oak_model->m_mesh_count; ++i)
            if (g_oak_model->m_meshes[i]->m_skin) skins.insert(g_oak_model->m_meshes[i]->m_skin);
    delete g_oak_model;
    g_oak_model = nullptr;
    for (texture* t : skins) delete t;

    delete g_renderer;
    g_renderer = nullptr;
    if (g_app) g_app->set_renderer(nullptr);
    delete g_particles_a;
    g_particles_a = nullptr;
    delete g_particles_b;
    g_particles_b = nullptr;

    if (g_tree_pool) {
        for (int i = 0; i < g_tree_pool->m_impostor_count; ++i)
            if (g_tree_pool->m_impostors) delete g_tree_pool->m_impostors[i];
    }
    delete g_tree_pool;
    g_tree_pool = nullptr;

    delete g_frustum;
    g_frustum = nullptr;
    delete g_grass_texture;
    g_grass_texture = nullptr;
}
