#pragma once

class sdl_app;

// The whole program on the given application (which it takes over and
// destroys): renderer, window, world, frame loop until Escape or close, and
// teardown. Returns main's exit status: 0, or 1 when the window could not be
// opened.
int run_forest(sdl_app* application);
