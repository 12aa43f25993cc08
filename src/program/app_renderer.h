#pragma once

class app;

// Creates the OpenGL renderer and attaches it to a (and to g_renderer), and
// switches the 16:9 viewport rule on. Does not initialise the renderer.
void app_renderer(app* a);
