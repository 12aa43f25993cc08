#pragma once
#include "math/vec3.h"
#include "render/vertex.h"

#include <cstddef>

class camera;
class md3_mesh;
class renderer;
class texture;
class tree_pool;

// A model placed in the world: its meshes, position, bounds and the billboard
// that stands in for it when it is far from the camera.
class model_instance {
public:
    model_instance();
    virtual ~model_instance();
    model_instance(const model_instance&) = delete;
    model_instance& operator=(const model_instance&) = delete;

    // Instances come from shared blocks, side by side in the order they are
    // made, so that the per-frame culling over 5000 trees reads memory in
    // order (see cell_storage).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    // Near (or without a pool): queues the meshes that have placed vertices;
    // far (60 units or more): draws the impostor, when there is a picture.
    virtual void draw(renderer* r, const camera* c);
    // Places every mesh in world space and refreshes the world bounds. A pool
    // copy first makes its meshes, when it has none (see dress). A mesh whose
    // world-space vertices cannot be allocated stays unplaced and is not
    // drawn; the model says so in one error line.
    virtual void update(float angle);

    // Sets the world bounds from the position (unless placed).
    void update_world_bounds();
    // True when draw from c shows the meshes: closer than its pool's switch
    // distance, or not issued by a pool.
    bool is_near(const camera* c) const;
    // A pool copy holds mesh objects and their world-space vertices only
    // while it is drawn with its meshes: dress makes the mesh copies (sharing
    // the prototype's vertices, triangles and skins; placed on the next
    // update), undress releases them again. Both do nothing for an instance
    // that is not a pool copy. dress returns false, after one error line per
    // model, when memory runs out; the tree then shows nothing near.
    bool dress();
    void undress();
    // True when the instance, or the prototype it copies, has meshes.
    bool has_geometry() const;

    // Recentres meshes and model; computes bounds and radius; returns the
    // model centre in load coordinates. Allocates the mesh offsets when there
    // are none; if that fails it logs an error and changes nothing. A model
    // without vertices gets zero bounds and radius 0.
    vec3 center_model();
    // Moves the model centre to p; the meshes are placed again on the next update.
    void set_position(const vec3& p);
    // Turns the billboard towards the camera and picks the impostor picture.
    void update_impostor(const camera* c, renderer* r);
    // Destroys every mesh and the mesh array, and drops the mesh offsets
    // (freed when owned), so that the next meshes get offsets of their own.
    void remove_meshes();

    vec3* m_mesh_offsets;
    md3_mesh** m_meshes;
    int m_mesh_count;
    vec3 m_position;
    vec3 m_min, m_max;
    vec3 m_world_min, m_world_max;
    float m_radius;
    mesh_vertex m_corners[4];
    texture* m_impostor;
    tree_pool* m_pool;
    bool m_placed;
    // False for a pool copy, which shares the prototype's mesh offsets.
    bool m_owns_offsets;
    // The model a pool copy copies (its meshes are made from it); null otherwise.
    const model_instance* m_prototype;
    // The memory failures the model has reported: each in one line per
    // model, however many of its copies fail alike (a pool copy reports
    // through its prototype).
    mutable bool m_reported_no_meshes;
    mutable bool m_reported_no_vertices;

private:
    // The instance whose reports stand for this one: its prototype, or itself.
    const model_instance& reporter() const { return m_prototype ? *m_prototype : *this; }
};

// Squared distance from the camera at which a tree becomes a billboard (the
// pool's switch, tree_pool::m_impostor_distance_squared, in the program).
constexpr float k_impostor_distance_squared = 3600.0f;
