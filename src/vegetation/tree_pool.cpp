#include "vegetation/tree_pool.h"

#include "base/loading_observer.h"
#include "platform/camera.h"
#include "render/renderer.h"
#include "render/texture.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"

#include <cmath>
#include <new>

static const float k_pi = 3.14159265f;
// Picture camera distance in model radii: with the 4.5 degree field of view
// the picture then spans the same 2 x radius square as the billboard.
static const float k_impostor_distance_factor = 25.347f;
static const float k_impostor_camera_height = 1.75f;

tree_pool::tree_pool()
    : m_active(new dynamic_array<model_instance>()),
      m_free(new dynamic_array<model_instance>()),
      m_model(nullptr),
      m_impostors(nullptr),
      m_impostor_count(0),
      m_impostor_distance_squared(k_impostor_distance_squared) {}

tree_pool::~tree_pool() {
    delete m_active;
    delete m_free;
    delete[] m_impostors;
}

model_instance* tree_pool::create() {
    // A tree is required, like every object of the world's start-up (see
    // base/out_of_memory.h).
    model_instance* inst = new model_instance();
    const model_instance* proto = m_model;
    if (!proto) return inst;
    inst->m_min = proto->m_min;
    inst->m_max = proto->m_max;
    inst->m_radius = proto->m_radius;
    inst->m_position = proto->m_position;
    inst->m_mesh_offsets = proto->m_mesh_offsets;
    inst->m_owns_offsets = false;
    // The mesh copies are made when the tree is first drawn near (dress), so
    // that a tree that is only ever seen from afar costs its instance alone.
    inst->m_prototype = proto;
    return inst;
}

void tree_pool::init(model_instance* i, float x, float y, float z, float, float) {
    if (i) i->set_position(vec3(x, y, z));
}

model_instance* tree_pool::acquire(float x, float y, float z, float e1, float e2) {
    model_instance* inst = nullptr;
    if (m_free->m_count > 0) {
        inst = m_free->pop();
        if (inst) m_active->push(inst);  // a growth failure only leaves it unrecorded
    }
    if (!inst) inst = create();
    inst->m_pool = this;
    init(inst, x, y, z, e1, e2);
    return inst;
}

void tree_pool::release(model_instance* i) {
    m_active->remove(i);
    m_free->push(i);  // on failure i is in neither list
}

void tree_pool::create_impostors(renderer* r, int n) {
    if (!r || n <= 0) return;
    texture** pictures = new (std::nothrow) texture*[n];
    if (!pictures) {
        g_log.error("Unable to allocate memory for %d impostor pictures", n);
        return;
    }
    for (int i = 0; i < n; ++i) pictures[i] = nullptr;
    camera cam;
    // A model without geometry has radius 0; keep the look-at defined.
    float d = m_model ? m_model->m_radius * k_impostor_distance_factor : 0.0f;
    if (!(d > 0)) d = 1.0f;
    const vec3 centre = m_model ? m_model->m_position : vec3(0, 0, 0);

    delete[] m_impostors;  // the array only: earlier pictures stay allocated
    m_impostors = pictures;
    m_impostor_count = n;

    if (m_model) m_model->update(0);
    r->set_impostor_viewport(k_impostor_size, k_impostor_size, 0, 0);
    for (int i = 0; i < n && !stop_requested(); ++i) {
        const float angle = i * 2 * k_pi / n + k_pi;
        const vec3 offset(std::cos(angle) * d, std::sin(angle) * d, k_impostor_camera_height);
        texture* t = r->create_texture();
        m_impostors[i] = t;
        if (!t) continue;
        // allocate logs "Unable to allocate memory for texture" on failure and
        // leaves the sizes as they were.
        t->allocate(k_impostor_size, k_impostor_size, 32);
        t->m_format = 1;
        t->m_keep_pixels = false;  // the frame buffer's copy replaces them
        r->clear_buffers();
        cam.m_position = vec3(centre.x, centre.y, 0) + offset;
        cam.m_target = centre;
        cam.m_up = vec3(0, 0, 1);
        r->set_camera(&cam);
        if (m_model)
            for (int j = 0; j < m_model->m_mesh_count; ++j)
                if (m_model->m_meshes[j]->m_placed_vertices) r->draw_mesh(m_model->m_meshes[j]);
        r->copy_to_texture(t);
    }
    r->apply_viewport();
}
