#pragma once

class sdl_app;

// The whole program on the given application (which it takes over and
// destroys): renderer, window, world, frame loop until Escape or close, and
// teardown. Returns main's exit status: 0, or 1 when the window could not be
// opened (the reason goes to standard error and, as an error line, to the
// log). The program takes no options: arguments (main's argc and argv) are
// named once on standard error as ignored.
int run_forest(sdl_app* application, int argc = 0, char** argv = nullptr);
