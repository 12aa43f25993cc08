#pragma once
#include "base/dynamic_array.h"
#include "base/list.h"
#include "render/vertex.h"

#include <cstdint>

class camera;
class md3_mesh;
class model_instance;
class texture;
struct sky_vertex;

// The drawing interface of the system: everything that reaches the screen,
// the off-screen impostor drawing and the matrix queries of the frustum go
// through these operations. Callers own the vertex and index arrays they pass.
class renderer {
public:
    renderer();
    virtual ~renderer();
    renderer(const renderer&) = delete;
    renderer& operator=(const renderer&) = delete;

    // 0: stores the settings, computes the viewport (a centred 16:9 band when
    //    widescreen) and applies it.
    virtual void init(int screen_width, int screen_height, bool fullscreen, bool widescreen, int screen_bpp,
                      int color_bits, int stencil_bits) = 0;
    // 1: viewport (x, y, width, height) with the 4.5 degree impostor projection.
    virtual void set_impostor_viewport(int width, int height, int x, int y) = 0;
    // 2: the stored viewport with the 45 degree projection; modelview identity.
    virtual void apply_viewport() = 0;
    // 3: copies the lower-left corner of the frame buffer into t.
    virtual void copy_to_texture(texture* t) = 0;
    // 4: modelview = look-at from the camera.
    virtual void set_camera(const camera* c) = 0;
    // 5: modelview = the camera's orientation without its translation.
    virtual void set_camera_rotation(const camera* c) = 0;
    // 6, 7: the current matrices, column-major.
    virtual void get_projection_matrix(float out[16]) = 0;
    virtual void get_modelview_matrix(float out[16]) = 0;
    // 8: clears the colour buffer only.
    virtual void clear_color_buffer() = 0;
    // 9: clears colour and depth with the scene's clear colour.
    virtual void clear_buffers() = 0;
    // 10: red wire-frame box.
    virtual void draw_box(float x1, float y1, float z1, float x2, float y2, float z2) = 0;
    // 11: indexed triangles with texture name 1, unlit.
    virtual void draw_textured_triangles(const mesh_vertex* v, const uint16_t* indices, int index_count) = 0;
    // 12: 3 x triangle_count consecutive coloured vertices.
    virtual void draw_colored_triangles(const colored_vertex* v, uint16_t triangle_count) = 0;
    // 13: lit triangle strip of count vertices from first, texture name 1.
    virtual void draw_textured_strip(const mesh_vertex* v, int first, int count) = 0;
    // 14: indexed strip of coloured sky vertices with the depth test off.
    virtual void draw_colored_strip(const sky_vertex* v, const uint16_t* indices, int index_count) = 0;
    // 15: indexed strip with positions and normals, untextured.
    virtual void draw_normal_strip(const mesh_vertex* v, const uint16_t* indices, int index_count) = 0;
    // 16: one mesh, lit, textured with its skin and alpha-tested.
    virtual void draw_mesh(md3_mesh* m) = 0;
    // 17: every queued mesh as draw_mesh does, then empties the queue.
    virtual void draw_queued_meshes(const camera* c) = 0;
    // 18, 19: no effect.
    virtual void reserved_1(void*) = 0;
    virtual void reserved_2(void*) = 0;
    // 20: the instance's billboard as two alpha-tested triangles.
    virtual void draw_impostor(const model_instance* i) = 0;
    // 21: a new empty texture owned by the caller; null when out of memory.
    virtual texture* create_texture() = 0;
    // 22: returns when everything drawn so far is in the frame buffer. No
    // effect by default (a renderer that draws at once).
    virtual void finish() {}

    // Appends m to the mesh queue drawn by draw_queued_meshes.
    void queue_mesh(md3_mesh* m);
    int get_triangle_count() const { return m_triangles; }
    void reset_triangle_count() { m_triangles = 0; }
    // Registers t in the texture list and logs it; returns t.
    texture* add_texture(texture* t);

    dynamic_array<md3_mesh>* m_mesh_queue;
    int m_triangles;
    int m_screen_width, m_screen_height;
    int m_viewport_width, m_viewport_height, m_viewport_y, m_viewport_x;
    bool m_fullscreen, m_widescreen;
    int m_screen_bpp, m_color_bits, m_stencil_bits;
    list<texture> m_textures;
};
