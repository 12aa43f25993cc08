/*
 * Attaches a new OpenGL renderer to the application and to the global, and has the application
 * pass its screen settings to that renderer's init.
 */
#include "program/app_renderer.h"

#include "platform/app.h"
#include "render/gl_renderer.h"

#include <cstdio>

void app_renderer(app* a) {
    renderer* r = new gl_renderer();
    a->set_renderer(r);
    g_renderer = r;
    a->set_widescreen(true);
}

void app::init_renderer() {
    if (!m_renderer) {
        std::fprintf(stderr, "Renderer not defined!!\n");
        return;
    }
    m_renderer->init(m_screen_width, m_screen_height, m_fullscreen, m_widescreen, m_screen_bpp, m_color_bits,
                     m_stencil_bits);
}
