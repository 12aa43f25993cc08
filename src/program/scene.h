#pragma once
#include "program/forest_settings.h"


class app;
class camera;
struct frustum;
class model_instance;
class near_trees;
class particle_system;
class sky_dome;
class texture;
class tree_pool;

// The world: built once by setup_scene (with the program's settings unless
// a measuring tool gives others), advanced and drawn every frame, torn down
// by cleanup_scene. Each object lives from setup_scene to cleanup_scene;
// only the frame loop's thread touches them.
void setup_scene(app* a, const forest_settings& settings = forest_settings());
void update_scene(app* a);
void render_scene(app* a);
void cleanup_scene();
// The culling of render_scene: writes the indices of the trees whose bounding
// sphere meets g_frustum into visible (room for scene_settings().tree_count),
// in increasing order, and returns how many there are.
int find_visible_trees(int* visible);
// The settings the world was built with.
const forest_settings& scene_settings();
// The trees that hold world-space vertices, as the last frame left them.
const near_trees& scene_near_trees();

constexpr float k_eye_height = 1.75f;

extern camera* g_camera;
extern sky_dome* g_sky;
extern model_instance** g_trees;  // scene_settings().tree_count entries
extern frustum* g_frustum;
extern particle_system* g_particles_a;
extern particle_system* g_particles_b;
extern texture* g_grass_texture;
extern tree_pool* g_tree_pool;
extern model_instance* g_oak_model;  // the prototype of every tree; never drawn
extern float g_angle;
extern char g_status_line[100];
