#pragma once
// What opening the program's OpenGL window asks of the window system beneath
// SDL, one implementation per system: X, and Wayland through sdl12-compat
// (opengl_window_x11.cpp), and Windows (opengl_window_win32.cpp).
#include <string>

// Readies SDL's video for the window system: chooses SDL's video driver
// unless the user did (SDL_VIDEODRIVER), and keeps an OpenGL window's picture
// unscaled. False, with the reason, when no driver can draw (no display).
bool prepare_video(std::string* failure);

// Why SDL's video could not start, given SDL's words for it.
std::string video_failure(const std::string& sdl_error);

// While one lives (the window being opened), the window system's refusal of
// the OpenGL context is written down instead of ending the process: on X an
// X error on a GLX request, which Xlib's default handler would turn into an
// exit without a reason. One at a time.
class opengl_refusal_watch {
public:
    opengl_refusal_watch();
    ~opengl_refusal_watch();
    opengl_refusal_watch(const opengl_refusal_watch&) = delete;
    opengl_refusal_watch& operator=(const opengl_refusal_watch&) = delete;

    // Waits until the window system has answered the window's requests so
    // far, then names the first refusal ("the X server at display \":1\"
    // refused the OpenGL context (...)"); empty when none came.
    std::string refusal() const;
};

// Why no OpenGL window could be had, when the window system is the cause: on
// X no GLX, or no visual with 8 bits a channel; on Windows no pixel format
// with OpenGL, or none with 8 bits a channel. Empty when neither holds.
std::string opengl_window_failure();

// What a context that answers nothing may be owed to, as words that follow
// the reason ("; LIBGL_ALWAYS_INDIRECT asks for ..."); empty when nothing is
// known.
std::string mute_context_cause();

// Finishes the window once it is open (on X, classic SDL's outer window
// made opaque).
void finish_opengl_window();
