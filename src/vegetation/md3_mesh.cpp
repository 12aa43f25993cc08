/*
 * Keeps one model surface's source vertices and a world-space copy of them. center_mesh recentres
 * the source positions on their box centre and clears placement; the caller then sets
 * m_translation, and place_vertices fills the placed copy once, until m_placed is cleared again.
 * The destructor always frees the placed vertices but frees the source arrays only when the mesh
 * is not shared.
 */
#include "vegetation/md3_mesh.h"

#include "vegetation/bounds.h"

#include <cmath>
#include <cstring>
#include <new>

md3_mesh::md3_mesh()
    : m_vertex_count(0),
      m_index_count(0),
      m_triangle_count(0),
      m_vertices(nullptr),
      m_placed_vertices(nullptr),
      m_indices(nullptr),
      m_triangle_list(nullptr),
      m_skin(nullptr),
      m_translation(0, 0, 0),
      m_min(k_bound, k_bound, k_bound),
      m_max(-k_bound, -k_bound, -k_bound),
      m_radius(0),
      m_placed(false),
      m_shared(false) {
    std::memset(m_name, 0, sizeof m_name);
}

md3_mesh::~md3_mesh() {
    delete[] m_placed_vertices;
    // A shared mesh's source arrays belong to the prototype mesh, so deleting them here would free
    // them twice.
    if (!m_shared) {
        delete[] m_vertices;
        delete[] m_indices;
        delete[] m_triangle_list;
    }
}

void md3_mesh::place_vertices(float) {
    if (m_placed) return;
    // A positive count without source vertices leaves nothing to copy, so the mesh stays unplaced.
    if (m_vertex_count > 0 && !m_vertices) return;
    if (!m_placed_vertices) {
        // At least one element is allocated, so a mesh with no vertices still gets a non-null
        // array, which model_instance::update counts as placed rather than out of memory.
        m_placed_vertices = new (std::nothrow) mesh_vertex[m_vertex_count > 0 ? m_vertex_count : 1];
        if (!m_placed_vertices) return;
    }
    for (int i = 0; i < m_vertex_count; ++i) {
        m_placed_vertices[i].position = m_vertices[i].position + m_translation;
        m_placed_vertices[i].normal = m_vertices[i].normal;
        m_placed_vertices[i].s = m_vertices[i].s;
        m_placed_vertices[i].t = m_vertices[i].t;
    }
    m_placed = true;
}

vec3 md3_mesh::center_mesh() {
    m_translation = vec3(0, 0, 0);
    // Recentring moves the source positions, so any placed copy is stale.
    m_placed = false;
    if (m_vertex_count <= 0 || !m_vertices) {
        // Nothing to bound: an empty box at the origin rather than the
        // +-99999.9 sentinels, which would give an absurd radius.
        m_min = m_max = vec3(0, 0, 0);
        m_radius = 0;
        return vec3(0, 0, 0);
    }
    m_min = vec3(k_bound, k_bound, k_bound);
    m_max = vec3(-k_bound, -k_bound, -k_bound);
    for (int i = 0; i < m_vertex_count; ++i) grow_box(&m_min, &m_max, m_vertices[i].position, m_vertices[i].position);
    const vec3 centre = centre_box(&m_min, &m_max);
    // For example, x spanning 2 to 6 gives a centre of 4 and positions from -2 to 2.
    for (int i = 0; i < m_vertex_count; ++i) m_vertices[i].position -= centre;
    m_radius = box_radius(m_min, m_max);
    return centre;
}
