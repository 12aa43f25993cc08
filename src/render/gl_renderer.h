#pragma once
#include "render/renderer.h"

// The renderer on OpenGL 1.1 and GLU: client-side vertex arrays for meshes,
// immediate mode for boxes, coloured triangles and billboards, one
// directional light, alpha testing for foliage and frame-buffer copies for
// impostor pictures.
//
// The window's frame is opaque in every pixel, for free. A window may have
// an alpha channel (on a screen whose only visual with 8 bits a channel is
// the 32-bit ARGB one), and a compositing window manager shows the desktop
// through it wherever a frame leaves alpha below 1. clear_buffers clears the
// frame with alpha 1; the sky strip is drawn with alpha 1 (its colours'
// red, green and blue alone); from the first drawing that brings alpha of
// its own (a texture's: leaves, billboards; or a vertex colour's) to the end
// of the frame, alpha is unwritable (glColorMask). So the sky, which covers
// the window, is drawn without the cost a colour mask has. The impostor
// pictures (set_impostor_viewport, then clear_buffers, drawing and
// copy_to_texture, up to apply_viewport) are drawn with alpha writable and
// cleared with alpha 0, their transparent background (a clear reaches the
// whole window, whatever the viewport); apply_viewport makes the window
// opaque again, once for all the pictures.
//
// Every drawing operation sets the state it needs on entry. Left behind:
// the depth test on after every operation that draws with it, off after the
// sky strip; GL_TEXTURE_2D on after copy_to_texture; light 0 on after the lit
// operations (lighting itself off again); no client array enabled.
class gl_renderer : public renderer {
public:
    void init(int screen_width, int screen_height, bool fullscreen, bool widescreen, int screen_bpp, int color_bits,
              int stencil_bits) override;
    void set_impostor_viewport(int width, int height, int x, int y) override;
    void apply_viewport() override;
    // A null texture is ignored. A texture copied into before it had pixels
    // gets linear minification, so that its single level is complete.
    void copy_to_texture(texture* t) override;
    // A null camera leaves the modelview as it is.
    void set_camera(const camera* c) override;
    void set_camera_rotation(const camera* c) override;
    void get_projection_matrix(float out[16]) override;
    void get_modelview_matrix(float out[16]) override;
    void clear_color_buffer() override;
    // The window's frame with alpha 1; an impostor picture's (after
    // set_impostor_viewport) with alpha 0. Alpha is writable after it.
    void clear_buffers() override;
    void draw_box(float x1, float y1, float z1, float x2, float y2, float z2) override;
    void draw_textured_triangles(const mesh_vertex* v, const uint16_t* indices, int index_count) override;
    void draw_colored_triangles(const colored_vertex* v, uint16_t triangle_count) override;
    void draw_textured_strip(const mesh_vertex* v, int first, int count) override;
    void draw_colored_strip(const sky_vertex* v, const uint16_t* indices, int index_count) override;
    void draw_normal_strip(const mesh_vertex* v, const uint16_t* indices, int index_count) override;
    // A null mesh, or one without placed vertices, source vertices or
    // indices, is not drawn: nothing happens and nothing is counted.
    void draw_mesh(md3_mesh* m) override;
    // Queued meshes that draw_mesh would not draw are skipped and not counted;
    // the queue is emptied all the same.
    void draw_queued_meshes(const camera* c) override;
    void reserved_1(void*) override {}
    void reserved_2(void*) override {}
    // A null instance, or one without impostor picture, is not drawn: nothing
    // happens and nothing is counted.
    void draw_impostor(const model_instance* i) override;
    texture* create_texture() override;
    // glFinish: the driver may keep drawing commands queued until the frame
    // is presented or read.
    void finish() override;

private:
    // Sets alpha 1 in every pixel of the window (a clear is bounded by no
    // viewport), keeping the colours and the clear colour.
    void make_window_opaque();
    // The colour mask with alpha writable, or, in the window's frame (not
    // the impostor pictures), unwritable from now to the frame's end.
    void write_alpha();
    void keep_alpha();
    // Points the three arrays at m's vertices, draws and counts its
    // triangles. m must have placed and source vertices and indices.
    void submit_mesh(const md3_mesh* m);

    // Whether the impostor pictures are being drawn (from
    // set_impostor_viewport to apply_viewport) rather than the window's frame.
    bool m_drawing_impostors = false;
    // Whether alpha is unwritable (keep_alpha) until the next clear.
    bool m_alpha_kept = false;
};
