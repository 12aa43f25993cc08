/*
 * Every operation is overridden with an empty body, and create_texture returns nullptr, so a
 * subclass replaces only the calls it watches while every other call discards its arguments and
 * leaves no state behind.
 */
#pragma once
// A renderer whose operations do nothing (create_texture gives null), for
// tests and benchmarks that override only the operations they watch.
#include "render/renderer.h"

class null_renderer : public renderer {
public:
    void init(int, int, bool, bool, int, int, int) override {}
    void set_impostor_viewport(int, int, int, int) override {}
    void apply_viewport() override {}
    void copy_to_texture(texture*) override {}
    void set_camera(const camera*) override {}
    void set_camera_rotation(const camera*) override {}
    void get_projection_matrix(float[16]) override {}
    void get_modelview_matrix(float[16]) override {}
    void clear_color_buffer() override {}
    void clear_buffers() override {}
    void draw_box(float, float, float, float, float, float) override {}
    void draw_textured_triangles(const mesh_vertex*, const uint16_t*, int) override {}
    void draw_colored_triangles(const colored_vertex*, uint16_t) override {}
    void draw_textured_strip(const mesh_vertex*, int, int) override {}
    void draw_colored_strip(const sky_vertex*, const uint16_t*, int) override {}
    void draw_normal_strip(const mesh_vertex*, const uint16_t*, int) override {}
    // Drawing a mesh here records nothing, so anything that reads what reached this renderer
    // afterwards needs a subclass that overrides draw_mesh.
    void draw_mesh(md3_mesh*) override {}
    void draw_queued_meshes(const camera*) override {}
    void reserved_1(void*) override {}
    void reserved_2(void*) override {}
    void draw_impostor(const model_instance*) override {}
    // Callers get a null texture from every call, so any code that writes through the result needs
    // an override here.
    texture* create_texture() override { return nullptr; }
};
