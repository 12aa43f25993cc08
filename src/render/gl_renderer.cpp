/*
 * Carries out the renderer's operations with fixed-function OpenGL and GLU. Two flags tie the
 * calls together. m_drawing_impostors, set by set_impostor_viewport and cleared by apply_viewport,
 * chooses the clear alpha and decides whether keep_alpha may mask alpha. m_alpha_kept lets
 * keep_alpha set that mask once, until write_alpha (called by clear_buffers) lifts it. Mesh
 * drawing shares helpers: is_drawable screens a mesh, enable_lighting_and_alpha_test and
 * enable_mesh_arrays prepare state, submit_mesh draws, and end_lit_meshes undoes the state.
 */
#include "render/gl_renderer.h"

#include "base/logger.h"
#include "platform/camera.h"
#include "render/texture.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <new>

namespace {

constexpr double k_fov_main = 45.0;
// A tenth of the main field of view, used with aspect 1 so that the impostor pictures are square.
constexpr double k_fov_impostor = 4.5;
constexpr double k_near = 0.5;
constexpr double k_far = 10000.0;
// Multiplies the width: a width of 1280 gives a band 720 high.
constexpr float k_widescreen_ratio = 0.5625f;  // 9 / 16
// Fragments pass only with alpha above this, so texels with alpha 0.49 or less are discarded.
constexpr float k_alpha_reference = 0.49f;

// Vertex records are interleaved; these give the byte offsets into them.
constexpr int k_mesh_stride = sizeof(mesh_vertex);
// Normals follow the position's three 4-byte floats, and texture coordinates follow the normal's
// three floats, at byte 24.
constexpr int k_normal_offset = 12;
constexpr int k_texcoord_offset = 24;
constexpr int k_sky_stride = 40;
constexpr int k_sky_color_offset = 12;

// A byte pointer, so that the byte offsets above can be added to a vertex array's address.
const unsigned char* bytes_of(const void* p) { return static_cast<const unsigned char*>(p); }

// These are exactly the pointers submit_mesh dereferences; a zero or negative index count also
// rules the mesh out.
bool is_drawable(const md3_mesh* m) {
    return m && m->m_placed_vertices && m->m_vertices && m->m_indices && m->m_index_count > 0;
}

void enable_mesh_arrays() {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
}

void disable_mesh_arrays() {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}

// Light 0: white diffuse, directional from (5, 10, 10) in the current
// modelview's coordinates; enabled. Lighting must be on already.
void set_up_light() {
    static const GLfloat k_diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static const GLfloat k_position[4] = {5.0f, 10.0f, 10.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, k_diffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, k_position);
    glEnable(GL_LIGHT0);
}

// The model's meshes are lit by light 0 and alpha-tested, so that the
// transparent parts of their skins (the leaves) are cut away.
void enable_lighting_and_alpha_test() {
    glEnable(GL_LIGHTING);
    set_up_light();
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, k_alpha_reference);
}

// After the meshes: the arrays, lighting, texturing and the alpha test off
// (light 0 stays on).
void end_lit_meshes() {
    disable_mesh_arrays();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
}

}  // namespace

void gl_renderer::init(int screen_width, int screen_height, bool fullscreen, bool widescreen, int screen_bpp,
                       int color_bits, int stencil_bits) {
    m_screen_width = screen_width;
    m_screen_height = screen_height;
    m_fullscreen = fullscreen;
    m_widescreen = widescreen;
    m_screen_bpp = screen_bpp;
    m_color_bits = color_bits;
    m_stencil_bits = stencil_bits;

    m_viewport_width = screen_width;
    m_viewport_x = 0;
    if (widescreen) {
        // A 16:9 band centred vertically; on a window flatter than 16:9 the
        // band reaches beyond the top and bottom edges (negative y).
        m_viewport_height = static_cast<int>(screen_width * k_widescreen_ratio);
        // Example: 1280 x 1024 gives height 720 and y (1024 - 720) / 2 = 152; 1920 x 800 gives
        // height 1080 and y -140.
        m_viewport_y = (screen_height - m_viewport_height) / 2;
    } else {
        m_viewport_height = screen_height;
        m_viewport_y = 0;
    }
    apply_viewport();
}

void gl_renderer::set_impostor_viewport(int width, int height, int x, int y) {
    // The pictures keep the alpha they are drawn with.
    m_drawing_impostors = true;
    // Runs before any picture is drawn: it unmasks alpha and clears m_alpha_kept. With the flag
    // set above, keep_alpha then does nothing until apply_viewport.
    write_alpha();
    glViewport(x, y, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(k_fov_impostor, 1.0, k_near, k_far);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void gl_renderer::apply_viewport() {
    // The flag is tested before it is cleared, so the window is made opaque only when leaving
    // impostor drawing, once however many pictures were drawn.
    if (m_drawing_impostors) make_window_opaque();
    m_drawing_impostors = false;
    glViewport(m_viewport_x, m_viewport_y, m_viewport_width, m_viewport_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect comes from the stored viewport: about 1.78 for a 16:9 band.
    gluPerspective(k_fov_main, static_cast<double>(m_viewport_width) / m_viewport_height, k_near, k_far);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void gl_renderer::copy_to_texture(texture* t) {
    if (!t) return;
    glEnable(GL_TEXTURE_2D);
    // Both are read before upload, because upload gives m_id a name and may release m_data when
    // the texture does not keep its pixels.
    const bool created = t->m_id == 0;
    const bool had_pixels = t->m_data != nullptr;
    // For a texture without pixels, upload only generates the name without binding it, hence the
    // bind below.
    if (created) t->upload();
    glBindTexture(GL_TEXTURE_2D, t->m_id);
    g_log.info("impostor rendered to texture: %d", t->m_id);
    // m_format 0 copies RGB and any other value copies RGBA; m_width x m_height pixels are read
    // from the frame buffer's lower-left corner.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, t->m_format == 0 ? GL_RGB : GL_RGBA, 0, 0, t->m_width, t->m_height, 0);
    // Without pixels, upload made a name but set no filters, and the default
    // mipmapped minification would leave the copied picture incomplete.
    if (created && !had_pixels) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

void gl_renderer::set_camera(const camera* c) {
    if (!c) return;
    glLoadIdentity();
    gluLookAt(c->m_position.x, c->m_position.y, c->m_position.z, c->m_target.x, c->m_target.y, c->m_target.z,
              c->m_up.x, c->m_up.y, c->m_up.z);
}

void gl_renderer::set_camera_rotation(const camera* c) {
    if (!c) return;
    // The eye sits at the origin, so drawing keeps the camera's orientation but not its position.
    const vec3 d = c->m_target - c->m_position;
    glLoadIdentity();
    gluLookAt(0.0, 0.0, 0.0, d.x, d.y, d.z, c->m_up.x, c->m_up.y, c->m_up.z);
}

void gl_renderer::get_projection_matrix(float out[16]) { glGetFloatv(GL_PROJECTION_MATRIX, out); }

void gl_renderer::get_modelview_matrix(float out[16]) { glGetFloatv(GL_MODELVIEW_MATRIX, out); }

void gl_renderer::clear_color_buffer() { glClear(GL_COLOR_BUFFER_BIT); }

void gl_renderer::clear_buffers() {
    glClearColor(8.0f / 255.0f, 26.0f / 255.0f, 1.0f / 255.0f, m_drawing_impostors ? 0.0f : 1.0f);
    // glClear obeys the colour mask, so a mask left by keep_alpha must be lifted first; otherwise
    // alpha would keep its old values.
    write_alpha();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void gl_renderer::write_alpha() {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_alpha_kept = false;
}

void gl_renderer::keep_alpha() {
    // Impostor pictures must keep the alpha they draw. m_alpha_kept spares a repeated glColorMask
    // on every later draw call until the next clear.
    if (m_drawing_impostors || m_alpha_kept) return;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    m_alpha_kept = true;
}

// Draws twelve edges, four per axis, as 24 line endpoints; the two corners may be given in any
// order.
void gl_renderer::draw_box(float x1, float y1, float z1, float x2, float y2, float z2) {
    glColor3f(1.0f, 0.0f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glBegin(GL_LINES);
    // Edges parallel to z.
    glVertex3f(x1, y1, z1); glVertex3f(x1, y1, z2);
    glVertex3f(x1, y2, z1); glVertex3f(x1, y2, z2);
    glVertex3f(x2, y2, z1); glVertex3f(x2, y2, z2);
    glVertex3f(x2, y1, z1); glVertex3f(x2, y1, z2);
    // Edges parallel to x.
    glVertex3f(x1, y1, z1); glVertex3f(x2, y1, z1);
    glVertex3f(x1, y2, z1); glVertex3f(x2, y2, z1);
    glVertex3f(x1, y1, z2); glVertex3f(x2, y1, z2);
    glVertex3f(x1, y2, z2); glVertex3f(x2, y2, z2);
    // Edges parallel to y.
    glVertex3f(x1, y1, z1); glVertex3f(x1, y2, z1);
    glVertex3f(x2, y1, z1); glVertex3f(x2, y2, z1);
    glVertex3f(x2, y1, z2); glVertex3f(x2, y2, z2);
    glVertex3f(x1, y1, z2); glVertex3f(x1, y2, z2);
    glEnd();
}

void gl_renderer::draw_textured_triangles(const mesh_vertex* v, const uint16_t* indices, int index_count) {
    keep_alpha();
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, k_mesh_stride, v);
    glTexCoordPointer(2, GL_FLOAT, k_mesh_stride, bytes_of(v) + k_texcoord_offset);
    glDrawElements(GL_TRIANGLES, index_count, GL_UNSIGNED_SHORT, indices);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
    m_triangles += index_count;
}

void gl_renderer::draw_colored_triangles(const colored_vertex* v, uint16_t triangle_count) {
    keep_alpha();
    glEnable(GL_DEPTH_TEST);
    glBegin(GL_TRIANGLES);
    // An int, so 3 x 65535 does not overflow the 16-bit count; v must hold that many vertices.
    const int vertex_count = 3 * triangle_count;
    for (int i = 0; i < vertex_count; ++i) {
        glColor4f(v[i].r, v[i].g, v[i].b, v[i].a);
        glVertex3f(v[i].position.x, v[i].position.y, v[i].position.z);
    }
    glEnd();
}

void gl_renderer::draw_textured_strip(const mesh_vertex* v, int first, int count) {
    keep_alpha();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    set_up_light();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 1);
    enable_mesh_arrays();
    glVertexPointer(3, GL_FLOAT, k_mesh_stride, v);
    glNormalPointer(GL_FLOAT, k_mesh_stride, bytes_of(v) + k_normal_offset);
    glTexCoordPointer(2, GL_FLOAT, k_mesh_stride, bytes_of(v) + k_texcoord_offset);
    glDrawArrays(GL_TRIANGLE_STRIP, first, count);
    disable_mesh_arrays();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    m_triangles += count;
}

void gl_renderer::draw_colored_strip(const sky_vertex* v, const uint16_t* indices, int index_count) {
    // The sky is drawn first and behind everything: no depth test, and it is
    // left off (every later drawing operation turns it on again).
    glDisable(GL_DEPTH_TEST);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    // Red, green and blue: alpha is 1, so the sky, which covers the
    // window, keeps the frame opaque without the cost of a colour mask.
    glColorPointer(3, GL_FLOAT, k_sky_stride, bytes_of(v) + k_sky_color_offset);
    glVertexPointer(3, GL_FLOAT, k_sky_stride, v);
    glDrawElements(GL_TRIANGLE_STRIP, index_count, GL_UNSIGNED_SHORT, indices);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    m_triangles += index_count;
}

void gl_renderer::draw_normal_strip(const mesh_vertex* v, const uint16_t* indices, int index_count) {
    // There is no colour or texture array here; lighting and the current colour stay as earlier
    // operations left them.
    glEnable(GL_DEPTH_TEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, k_mesh_stride, v);
    glNormalPointer(GL_FLOAT, k_mesh_stride, bytes_of(v) + k_normal_offset);
    glDrawElements(GL_TRIANGLE_STRIP, index_count, GL_UNSIGNED_SHORT, indices);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    m_triangles += index_count;
}

void gl_renderer::draw_mesh(md3_mesh* m) {
    if (!is_drawable(m)) return;
    keep_alpha();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    enable_lighting_and_alpha_test();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    enable_mesh_arrays();
    // Without a skin the texture bound before stays bound.
    if (m->m_skin) {
        // A skin without a name is uploaded on first use.
        if (m->m_skin->m_id == 0) m->m_skin->upload();
        glBindTexture(GL_TEXTURE_2D, m->m_skin->m_id);
    }
    submit_mesh(m);
    end_lit_meshes();
    glDisable(GL_DEPTH_TEST);
}

void gl_renderer::draw_queued_meshes(const camera* c) {
    // Read once; both loops and the final reset use this count.
    const int count = m_mesh_queue->m_count;
    for (int i = 0; i < count; ++i) {
        md3_mesh* m = (*m_mesh_queue)[i];
        // Skins are uploaded before the shared state is set up, so the draw loop below only binds
        // textures.
        if (m && m->m_skin && m->m_skin->m_id == 0) m->m_skin->upload();
    }
    // Set before the lighting set-up, so light 0's direction is given in world coordinates through
    // the camera's modelview.
    set_camera(c);
    keep_alpha();
    // One state set-up for all near trees of the frame.
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    enable_lighting_and_alpha_test();
    enable_mesh_arrays();
    for (int i = 0; i < count; ++i) {
        const md3_mesh* m = (*m_mesh_queue)[i];
        if (!is_drawable(m)) continue;
        // A skinless mesh keeps the texture bound for the mesh before it.
        if (m->m_skin) glBindTexture(GL_TEXTURE_2D, m->m_skin->m_id);
        submit_mesh(m);
    }
    end_lit_meshes();
    // The storage stays allocated for the next frame.
    m_mesh_queue->m_count = 0;
}

void gl_renderer::draw_impostor(const model_instance* i) {
    if (!i || !i->m_impostor) return;
    keep_alpha();
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, k_alpha_reference);
    glBindTexture(GL_TEXTURE_2D, i->m_impostor->m_id);
    // Corners 0-1-2 and 0-2-3: the quad is split along its 0-2 diagonal.
    static const int k_order[6] = {0, 1, 2, 0, 2, 3};
    glBegin(GL_TRIANGLES);
    for (int k : k_order) {
        const mesh_vertex& c = i->m_corners[k];
        glTexCoord2f(c.s, c.t);
        glVertex3f(c.position.x, c.position.y, c.position.z);
    }
    glEnd();
    m_triangles += 2;
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
}

// With nothrow, a failed allocation gives null instead of an exception.
texture* gl_renderer::create_texture() { return new (std::nothrow) texture(); }

// Blocks until the driver has carried out every queued command.
void gl_renderer::finish() { glFinish(); }

void gl_renderer::make_window_opaque() {
    GLfloat clear[4];
    // Saved here and restored below, so the alpha-only clear leaves the clear colour as it was.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    // Only alpha is written, so the colours already drawn stay.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    // Unmasks alpha and resets m_alpha_kept for the frame that follows.
    write_alpha();
}

void gl_renderer::submit_mesh(const md3_mesh* m) {
    glVertexPointer(3, GL_FLOAT, k_mesh_stride, m->m_placed_vertices);
    // Positions come from the world-space copy; normals and texture
    // coordinates from the loaded records, which the copy leaves unchanged.
    glNormalPointer(GL_FLOAT, k_mesh_stride, bytes_of(m->m_vertices) + k_normal_offset);
    glTexCoordPointer(2, GL_FLOAT, k_mesh_stride, bytes_of(m->m_vertices) + k_texcoord_offset);
    glDrawElements(GL_TRIANGLES, m->m_index_count, GL_UNSIGNED_SHORT, m->m_indices);
    // Three indices make a triangle: 300 indices count as 100.
    m_triangles += m->m_index_count / 3;
}
