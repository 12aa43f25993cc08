#pragma once
// A renderer that draws nothing and records the calls it is given, with the
// cameras, textures, meshes and strips they name, so that what the scene's
// parts draw (and in which order) can be checked without OpenGL.
#include "math/vec3.h"
#include "platform/camera.h"
#include "render/renderer.h"
#include "render/texture.h"

#include <memory>
#include <string>
#include <vector>

class recording_renderer : public renderer {
public:
    struct view {
        vec3 position, target, up;
    };
    struct strip {
        const mesh_vertex* vertices;
        int first, count;
    };

    std::vector<std::string> calls;   // every call's name, in order
    std::vector<view> cameras;        // every set_camera, in order
    std::vector<texture*> copied;     // every copy_to_texture, in order
    std::vector<md3_mesh*> drawn;     // every draw_mesh, in order
    std::vector<strip> strips;        // every draw_textured_strip, in order
    std::vector<std::unique_ptr<texture>> made;  // what create_texture handed out

    int count(const std::string& name) const {
        int n = 0;
        for (const std::string& c : calls) n += c == name;
        return n;
    }

    void init(int, int, bool, bool, int, int, int) override { calls.push_back("init"); }
    void set_impostor_viewport(int w, int h, int x, int y) override {
        calls.push_back("set_impostor_viewport " + std::to_string(w) + " " + std::to_string(h) + " " +
                        std::to_string(x) + " " + std::to_string(y));
    }
    void apply_viewport() override { calls.push_back("apply_viewport"); }
    void copy_to_texture(texture* t) override {
        calls.push_back("copy_to_texture");
        copied.push_back(t);
    }
    void set_camera(const camera* c) override {
        calls.push_back("set_camera");
        cameras.push_back({c->m_position, c->m_target, c->m_up});
    }
    void set_camera_rotation(const camera*) override { calls.push_back("set_camera_rotation"); }
    void get_projection_matrix(float out[16]) override {
        for (int i = 0; i < 16; ++i) out[i] = 0;
    }
    void get_modelview_matrix(float out[16]) override {
        for (int i = 0; i < 16; ++i) out[i] = 0;
    }
    void clear_color_buffer() override { calls.push_back("clear_color_buffer"); }
    void clear_buffers() override { calls.push_back("clear_buffers"); }
    void draw_box(float, float, float, float, float, float) override { calls.push_back("draw_box"); }
    void draw_textured_triangles(const mesh_vertex*, const uint16_t*, int) override {
        calls.push_back("draw_textured_triangles");
    }
    void draw_colored_triangles(const colored_vertex*, uint16_t) override { calls.push_back("draw_colored_triangles"); }
    // Counts the strip's triangles as the OpenGL renderer does.
    void draw_textured_strip(const mesh_vertex* v, int first, int count) override {
        calls.push_back("draw_textured_strip");
        strips.push_back({v, first, count});
        m_triangles += count;
    }
    void draw_colored_strip(const sky_vertex*, const uint16_t*, int) override { calls.push_back("draw_colored_strip"); }
    void draw_normal_strip(const mesh_vertex*, const uint16_t*, int) override { calls.push_back("draw_normal_strip"); }
    void draw_mesh(md3_mesh* m) override {
        calls.push_back("draw_mesh");
        drawn.push_back(m);
    }
    void draw_queued_meshes(const camera*) override { calls.push_back("draw_queued_meshes"); }
    void reserved_1(void*) override {}
    void reserved_2(void*) override {}
    void draw_impostor(const model_instance*) override { calls.push_back("draw_impostor"); }
    texture* create_texture() override {
        calls.push_back("create_texture");
        made.emplace_back(new texture());
        return made.back().get();
    }
};
