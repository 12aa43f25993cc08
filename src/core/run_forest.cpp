/*
 * Drives the program: installs the renderer, opens the window and builds the scene. It then loops
 * over timer, events, update, draw and buffer swap until quit, and finally tears down the scene
 * and the application.
 */
#include "core/run_forest.h"

#include "core/app.h"
#include "core/logger.h"
#include "core/scene.h"
#include "platform/sdl_app.h"
#include "render/renderer.h"

#include <cstdio>

int run_forest(sdl_app* application) {
    g_app = application;
    app_renderer(g_app);
    // app_renderer must leave a renderer in the application; without one nothing else is started.
    if (!g_app->m_renderer) {
        g_log.error("renderer not set in app_renderer();");
        return 0;
    }
    g_log.info("app_renderer() succesfully executed");

    // Without a window the loop could never end: leave at once.
    if (!g_app->init()) {
        std::fprintf(stderr, "forest: cannot start: %s\n", application->m_init_failure.c_str());
        delete g_renderer;
        g_renderer = nullptr;
        delete g_app;
        g_app = nullptr;
        return 1;
    }
    g_app->init_renderer();
    setup_scene(g_app);

    while (!g_app->get_quit()) {
        g_app->update_timer();
        g_app->poll_events();
        update_scene(g_app);
        render_scene(g_app);
        g_app->swap_buffers();
    }

    cleanup_scene();
    delete g_app;
    g_app = nullptr;
    return 0;
}
