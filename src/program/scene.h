#pragma once
#include <vector>


class app;
class camera;
struct frustum;
class model_instance;
class near_trees;
class particle_system;
class sky_dome;
class texture;
class tree_pool;

// The world: built once by setup_scene, advanced and drawn every frame,
// torn down by cleanup_scene. Each object lives from setup_scene to
// cleanup_scene; only the frame loop's thread touches them.
void setup_scene(app* a);
void update_scene(app* a);
void render_scene(app* a);
void cleanup_scene();
// The culling of render_scene: writes the indices of the trees whose bounding
// sphere meets g_frustum into visible (room for g_tree_count), in increasing
// order, and returns how many there are.
int find_visible_trees(int* visible);

constexpr int k_tree_count = 5000;
constexpr float k_eye_height = 1.75f;

// The trees setup_scene scatters over the square and every loop over trees
// runs over: k_tree_count in the program. Measuring tools may set another
// count (0 or more) while no world exists, to see how the cost grows.
extern int g_tree_count;

extern camera* g_camera;
extern sky_dome* g_sky;
extern model_instance** g_trees;  // g_tree_count entries
extern frustum* g_frustum;
extern particle_system* g_particles_a;
extern particle_system* g_particles_b;
extern texture* g_grass_texture;
extern tree_pool* g_tree_pool;
extern model_instance* g_oak_model;  // the prototype of every tree; never drawn
extern near_trees g_near_trees;      // the trees that hold world-space vertices
// The indices of the trees in view, as render_scene's culling leaves them
// (room for g_tree_count).
extern std::vector<int> g_visible_trees;
// Whether render_scene draws the trees: always in the program. A measuring
// tool switches them off for frames of clear, sky and swap only, the least a
// frame can cost.
extern bool g_draw_trees;
extern float g_angle;
extern char g_status_line[100];
