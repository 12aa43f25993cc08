#include "vegetation/model_instance.h"

#include "base/logger.h"
#include "platform/camera.h"
#include "render/renderer.h"
#include "vegetation/bounds.h"
#include "vegetation/cell_storage.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/tree_pool.h"

#include <cmath>
#include <cstring>
#include <new>

static const float k_pi = 3.14159265f;

// The store of every model_instance made with new: one for the process,
// like the heap it stands in for, made by the first new and never destroyed,
// since an instance may still be deleted while the process exits.
static cell_storage* g_instance_cells = nullptr;

static cell_storage& instance_cells() {
    if (!g_instance_cells) g_instance_cells = new cell_storage(sizeof(model_instance), 1024);
    return *g_instance_cells;
}

void* model_instance::operator new(std::size_t size) {
    void* p = size == sizeof(model_instance) ? instance_cells().allocate() : nullptr;
    return p ? p : ::operator new(size);
}

void model_instance::operator delete(void* p, std::size_t) {
    if (instance_cells().owns(p))
        instance_cells().release(p);
    else
        ::operator delete(p);
}

model_instance::model_instance()
    : m_mesh_offsets(nullptr),
      m_meshes(nullptr),
      m_mesh_count(0),
      m_position(0, 0, 0),
      m_min(k_bound, k_bound, k_bound),
      m_max(-k_bound, -k_bound, -k_bound),
      m_world_min(k_bound, k_bound, k_bound),
      m_world_max(-k_bound, -k_bound, -k_bound),
      m_radius(0),
      m_impostor(nullptr),
      m_pool(nullptr),
      m_placed(false),
      m_owns_offsets(true),
      m_prototype(nullptr),
      m_reported_no_meshes(false),
      m_reported_no_vertices(false) {
    std::memset(static_cast<void*>(m_corners), 0, sizeof m_corners);
    m_corners[1].s = 1;
    m_corners[2].s = 1;
    m_corners[2].t = 1;
    m_corners[3].t = 1;
}

model_instance::~model_instance() {
    remove_meshes();
}

void model_instance::remove_meshes() {
    for (int i = 0; i < m_mesh_count; ++i) delete m_meshes[i];
    delete[] m_meshes;
    m_meshes = nullptr;
    m_mesh_count = 0;
    // The offsets belong to the meshes just destroyed; dropping them here lets
    // the next center_model allocate an array of the right length.
    if (m_owns_offsets) delete[] m_mesh_offsets;
    m_mesh_offsets = nullptr;
    m_owns_offsets = true;
    m_placed = false;
}

vec3 model_instance::center_model() {
    m_position = vec3(0, 0, 0);
    if (!m_mesh_offsets && m_mesh_count > 0) {
        m_mesh_offsets = new (std::nothrow) vec3[m_mesh_count];
        if (!m_mesh_offsets) {
            // Without offsets the meshes cannot be recentred; the model keeps
            // its meshes as they are and set_position places them at p.
            g_log.error("Unable to allocate memory for the mesh offsets of a model");
            return vec3(0, 0, 0);
        }
        m_owns_offsets = true;
    }
    bool any = false;
    m_min = vec3(k_bound, k_bound, k_bound);
    m_max = vec3(-k_bound, -k_bound, -k_bound);
    for (int i = 0; i < m_mesh_count; ++i) {
        md3_mesh* mesh = m_meshes[i];
        m_mesh_offsets[i] = mesh->center_mesh();
        if (mesh->m_vertex_count <= 0) continue;  // an empty mesh adds no box
        any = true;
        grow_box(&m_min, &m_max, m_mesh_offsets[i] + mesh->m_min, m_mesh_offsets[i] + mesh->m_max);
    }
    m_placed = false;
    if (!any) {
        // No geometry: a point at the origin, radius 0.
        m_min = m_max = vec3(0, 0, 0);
        m_radius = 0;
        return vec3(0, 0, 0);
    }
    const vec3 centre = centre_box(&m_min, &m_max);
    for (int i = 0; i < m_mesh_count; ++i) m_mesh_offsets[i] -= centre;
    m_radius = box_radius(m_min, m_max);
    return centre;
}

void model_instance::set_position(const vec3& p) {
    m_position = p;
    for (int i = 0; i < m_mesh_count; ++i) {
        m_meshes[i]->m_translation = m_mesh_offsets ? m_mesh_offsets[i] + p : p;
        m_meshes[i]->m_placed = false;
    }
    m_placed = false;
}

void model_instance::update(float angle) {
    dress();
    for (int i = 0; i < m_mesh_count; ++i) {
        md3_mesh* mesh = m_meshes[i];
        mesh->place_vertices(angle);
        // Without source vertices there is nothing to place; otherwise a
        // mesh left without placed vertices found no memory for them.
        const bool out_of_memory = !mesh->m_placed_vertices && (mesh->m_vertices || mesh->m_vertex_count <= 0);
        if (out_of_memory && !reporter().m_reported_no_vertices) {
            g_log.error("Unable to allocate memory for the placed vertices of mesh %s", mesh->m_name);
            reporter().m_reported_no_vertices = true;
        }
    }
    update_world_bounds();
}

void model_instance::update_world_bounds() {
    if (m_placed) return;
    m_world_min = m_position + m_min;
    m_world_max = m_position + m_max;
}

bool model_instance::is_near(const camera* c) const {
    if (!m_pool) return true;
    const vec3 d = m_position - c->m_position;
    return d.x * d.x + d.y * d.y + d.z * d.z < m_pool->m_impostor_distance_squared;
}

bool model_instance::has_geometry() const { return (m_prototype ? m_prototype : this)->m_mesh_count > 0; }

// A mesh of a pool copy: the prototype mesh's counts, name, source arrays and
// skin (shared, not owned), with world-space vertices of its own to come.
static md3_mesh* copy_mesh(const md3_mesh& src) {
    md3_mesh* m = new (std::nothrow) md3_mesh();
    if (!m) return nullptr;
    m->m_vertex_count = src.m_vertex_count;
    m->m_index_count = src.m_index_count;
    m->m_triangle_count = src.m_triangle_count;
    std::memcpy(m->m_name, src.m_name, sizeof m->m_name);
    m->m_vertices = src.m_vertices;
    m->m_indices = src.m_indices;
    m->m_triangle_list = src.m_triangle_list;
    m->m_skin = src.m_skin;
    m->m_min = src.m_min;
    m->m_max = src.m_max;
    m->m_radius = src.m_radius;
    m->m_shared = true;
    return m;
}

bool model_instance::dress() {
    if (m_meshes || !m_prototype || m_prototype->m_mesh_count <= 0) return true;
    const int count = m_prototype->m_mesh_count;
    md3_mesh** meshes = new (std::nothrow) md3_mesh*[count]();
    bool ok = meshes != nullptr;
    for (int i = 0; ok && i < count; ++i) {
        meshes[i] = copy_mesh(*m_prototype->m_meshes[i]);
        ok = meshes[i] != nullptr;
    }
    if (!ok) {
        if (meshes)
            for (int i = 0; i < count; ++i) delete meshes[i];
        delete[] meshes;
        if (!reporter().m_reported_no_meshes)
            g_log.error("Unable to allocate memory for the meshes of a tree near the camera");
        reporter().m_reported_no_meshes = true;
        return false;
    }
    m_meshes = meshes;
    m_mesh_count = count;
    set_position(m_position);
    return true;
}

void model_instance::undress() {
    if (!m_prototype || !m_meshes) return;
    for (int i = 0; i < m_mesh_count; ++i) delete m_meshes[i];
    delete[] m_meshes;
    m_meshes = nullptr;
    m_mesh_count = 0;
}

void model_instance::draw(renderer* r, const camera* c) {
    // Without meshes (the model never loaded) there is nothing to show, near or far.
    if (!has_geometry()) return;
    if (is_near(c)) {
        for (int i = 0; i < m_mesh_count; ++i)
            if (m_meshes[i]->m_placed_vertices) r->queue_mesh(m_meshes[i]);
        return;
    }
    update_impostor(c, r);
    r->set_camera(c);
    if (m_impostor) r->draw_impostor(this);
}

void model_instance::update_impostor(const camera* c, renderer* r) {
    vec3 v = m_position - c->m_position;
    v.z = 0;
    normalize(v);
    // Rounding can leave |v.x| a hair above 1, where acos has no value.
    float a = std::acos(std::fmax(-1.0f, std::fmin(1.0f, v.x)));
    if (v.y < 0) a = -a;
    if (a < 0) a = a + 2 * k_pi;
    if (!(a >= 0)) a = 0;  // a position that is not a number

    const float R = m_radius;
    const float s = -std::sin(a) * R;
    const float k = std::cos(a) * R;
    m_corners[0].position = m_position + vec3(s, k, -R);
    m_corners[1].position = m_position + vec3(-s, -k, -R);
    m_corners[2].position = m_position + vec3(-s, -k, R);
    m_corners[3].position = m_position + vec3(s, k, R);

    m_impostor = nullptr;
    if (!m_pool) return;
    if (!m_pool->m_impostors) m_pool->create_impostors(r, k_impostor_directions);
    const int count = m_pool->m_impostor_count;
    if (!m_pool->m_impostors || count <= 0) return;
    // trunc(a x 32 / pi) for 64 pictures; a just below 2 pi may round up to
    // the count, so the index is clamped to the last picture.
    int index = static_cast<int>(a * (static_cast<float>(count) * 0.5f) / k_pi);
    if (index >= count) index = count - 1;
    if (index < 0) index = 0;
    m_impostor = m_pool->m_impostors[index];
}
