#include "program/run_forest.h"

#include "base/log_text.h"
#include "base/out_of_memory.h"
#include "base/logger.h"
#include "platform/app.h"
#include "platform/sdl_app.h"
#include "program/app_renderer.h"
#include "program/scene.h"
#include "render/renderer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

// Both assets missing most likely means the program was started in the wrong
// folder (the loaders have logged the two errors already): say where they are.
static void hint_when_no_assets() {
    std::error_code error;
    if (std::filesystem::exists("models/mapobjects/oak/oak3.md3", error) ||
        std::filesystem::exists("textures/grass.jpg", error))
        return;
    // The folder's name is the user's, or whoever sent it: escaped, it
    // cannot send commands to the terminal.
    const std::string here = escape_text(std::filesystem::current_path(error).string());
    std::fprintf(stderr,
                 "forest: neither models/mapobjects/oak/oak3.md3 nor textures/grass.jpg is in %s; start forest "
                 "in the folder of the generated assets (build/data), or use ./run.sh\n",
                 here.c_str());
}

// One line on standard error naming what was given (control characters
// escaped, so that an argument cannot move the terminal's cursor).
static void say_arguments_are_ignored(int argc, char** argv) {
    if (argc < 2 || !argv) return;
    std::string line = "forest: takes no options; ignored:";
    for (int i = 1; i < argc && argv[i]; ++i) {
        line += " \"";
        append_escaped(&line, argv[i], std::strlen(argv[i]));
        line += '"';
    }
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

bool forest_start(sdl_app* application, int* exit_status, forest_watch* watch, const forest_settings& settings) {
    end_program_when_out_of_memory();
    g_app = application;
    app_renderer(g_app);
    if (!g_app->m_renderer) {
        g_log.error("renderer not set in app_renderer();");
        *exit_status = 0;
        return false;
    }
    // Kept word for word, "succesfully" included: readers of the log match it.
    g_log.info("app_renderer() succesfully executed");

    // Without a window the loop could never end: leave at once.
    if (!g_app->init()) {
        // The reason may hold text from the environment (DISPLAY): escaped as the log escapes it.
        std::fprintf(stderr, "forest: cannot start: %s\n", escape_text(application->m_init_failure).c_str());
        g_log.error("forest cannot start: %s", application->m_init_failure.c_str());
        delete g_renderer;
        g_renderer = nullptr;
        delete g_app;
        g_app = nullptr;
        *exit_status = 1;
        return false;
    }
    g_app->init_renderer();
    if (watch) watch->window_ready();
    setup_scene(g_app, settings);
    hint_when_no_assets();
    return true;
}

void forest_frame(forest_watch* watch) {
    g_app->update_timer();
    g_app->poll_events();
    update_scene(g_app);
    if (watch) watch->scene_updated();
    render_scene(g_app);
    if (watch) watch->scene_drawn();
    g_app->swap_buffers();
}

void forest_stop() {
    cleanup_scene();
    delete g_app;
    g_app = nullptr;
}

int run_forest(sdl_app* application, int argc, char** argv) {
    say_arguments_are_ignored(argc, argv);
    int status = 0;
    if (!forest_start(application, &status)) return status;
    while (!g_app->get_quit()) forest_frame();
    forest_stop();
    return 0;
}
