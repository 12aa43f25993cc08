/*
 * Base state of every renderer. The mesh queue lives exactly as long as the renderer; counters and
 * screen settings start at zero.
 */
#include "render/renderer.h"

#include "base/logger.h"
#include "render/texture.h"

renderer::renderer()
    : m_mesh_queue(new dynamic_array<md3_mesh>()),
      m_triangles(0),
      m_screen_width(0),
      m_screen_height(0),
      m_viewport_width(0),
      m_viewport_height(0),
      m_viewport_y(0),
      m_viewport_x(0),
      m_fullscreen(false),
      m_widescreen(false),
      m_screen_bpp(0),
      m_color_bits(0),
      m_stencil_bits(0) {}

renderer::~renderer() {
    delete m_mesh_queue;
    m_textures.clear();
}

void renderer::queue_mesh(md3_mesh* m) { m_mesh_queue->push(m); }

texture* renderer::add_texture(texture* t) {
    // t is returned whether the push succeeds or not; only the log tells. t's name is read in both
    // branches, so t must be non-null.
    if (m_textures.push(t))
        // Kept word for word, "succesfully" included: readers of the log match it.
        g_log.info("added %s succesfully to texturelist", t->m_name);
    else
        g_log.error("couldn't add %s to texturelist", t->m_name);
    return t;
}
