#pragma once
#include "base/dynamic_array.h"

class model_instance;
class renderer;
class texture;

// Issues copies of one prototype model that share its geometry, and owns the
// impostor pictures of the prototype seen from evenly spaced directions.
class tree_pool {
public:
    tree_pool();
    virtual ~tree_pool();
    tree_pool(const tree_pool&) = delete;
    tree_pool& operator=(const tree_pool&) = delete;

    // A new instance sharing the prototype's geometry (a default one without prototype).
    virtual model_instance* create();
    // Moves i to (x, y, z); the two further values are accepted and not used.
    virtual void init(model_instance* i, float x, float y, float z, float e1, float e2);

    // Reuses a returned instance or creates one, and places it.
    model_instance* acquire(float x, float y, float z, float e1, float e2);
    // Moves i from the active to the free list.
    void release(model_instance* i);
    // Renders n pictures of the prototype (128 x 128 RGBA) into textures,
    // replacing the picture array (earlier pictures are not deleted). Without
    // a prototype, or with one of radius 0, the pictures come out empty.
    // When the program asks to stop (stop_requested), the pictures not yet
    // made stay null.
    void create_impostors(renderer* r, int n);

    dynamic_array<model_instance>* m_active;
    dynamic_array<model_instance>* m_free;
    model_instance* m_model;
    texture** m_impostors;
    int m_impostor_count;
    // The squared distance from the camera at which a copy turns from its
    // meshes to a billboard: k_impostor_distance_squared in the program.
    float m_impostor_distance_squared;
};

constexpr int k_impostor_directions = 64;
constexpr int k_impostor_size = 128;
