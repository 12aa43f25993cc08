#pragma once
#include "program/forest_settings.h"

class sdl_app;

// What a measuring tool sees of the program between its steps; the program
// itself watches nothing.
class forest_watch {
public:
    virtual ~forest_watch() = default;
    // Start-up: the window is open and the renderer set up; no world yet.
    virtual void window_ready() = 0;
    // A frame: the world is updated and the view loaded; nothing is drawn.
    virtual void scene_updated() = 0;
    // A frame: drawn into the back buffer and not yet shown.
    virtual void scene_drawn() = 0;
};

// The program in three steps, which run_forest's loop calls and a measuring
// tool calls with its own clock and camera around them.
//
// forest_start takes over the application and brings up the renderer, the
// window and the world (built with the given settings: the program's own
// unless a measuring tool gives others), with the first view drawn once,
// unseen. True when the frames can begin. False when the program cannot run,
// after saying why, with *exit_status set to main's status: 0 when the
// application was given no renderer, 1 when the window could not be opened
// (the reason on standard error and, as an error line, in the log; the
// application and the renderer are destroyed). From its first step, a plain
// new that fails ends the program (see base/out_of_memory.h).
bool forest_start(sdl_app* application, int* exit_status, forest_watch* watch = nullptr,
                  const forest_settings& settings = forest_settings());
// One frame: the clock, the events, the world's update, its drawing and the
// buffer swap.
void forest_frame(forest_watch* watch = nullptr);
// Tears the world down and destroys the application.
void forest_stop();

// The whole program on the given application (which it takes over and
// destroys): start, frames until Escape or close, stop. Returns main's exit
// status: 0, or forest_start's status when it could not start. The program
// takes no options: arguments (main's argc and argv) are named once on
// standard error as ignored.
int run_forest(sdl_app* application, int argc = 0, char** argv = nullptr);
