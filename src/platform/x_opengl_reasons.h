#pragma once
// Why an OpenGL window cannot be had on an X display, named by its cause
// rather than by the last thing SDL happened to try.

#include <string>

// GLX's major opcode on the X server at the display of that name: 0 when the
// server has no GLX, -1 when it cannot be reached.
int glx_major_opcode(const char* display_name);

// While one lives, an X error on a GLX request (the given major opcode) is
// written down instead of reaching the error handler installed before it,
// which (Xlib's default) would print the error and end the process. Every
// other X error reaches that handler as before. An opcode of 0 or less
// traps nothing. One at a time.
class glx_error_trap {
public:
    explicit glx_error_trap(int glx_opcode);
    ~glx_error_trap();
    glx_error_trap(const glx_error_trap&) = delete;
    glx_error_trap& operator=(const glx_error_trap&) = delete;

    // The first trapped error, as "BadValue (integer parameter out of range
    // for operation) on X_GLXCreateContext"; empty when none came.
    std::string first_error() const;
};

// Why no OpenGL window opened on the display of that name, when the server
// is the cause: it has no GLX, or its screen has no visual with the colour
// the window asks for. Empty when neither holds (or the display cannot be
// reached).
std::string x_opengl_window_failure(const char* display_name);

// Whether the environment asks OpenGL for an indirect context
// (LIBGL_ALWAYS_INDIRECT), which X servers refuse unless started with +iglx.
bool indirect_context_asked();
