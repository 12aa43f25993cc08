#pragma once
// What the program's OpenGL window asks of the window system beneath SDL, one
// implementation per system: X, and Wayland through sdl12-compat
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

// Whether the pointer can be grabbed now. Classic SDL 1.2 would wait in
// SDL_WM_GrabInput, without end, for a grab to succeed, and SDL 2 tries for
// seconds: on X the server is asked first, with a grab of our own let go at
// once. Elsewhere nothing is asked.
enum class pointer_grab { possible, window_not_viewable, held_elsewhere };
pointer_grab pointer_grab_now();

// Whether the window system says the keyboard's focus is in the window
// after all, when SDL said it was lost (classic SDL 1.2 on X reports the
// focus changes of keyboard grabs too). False where SDL's word is taken.
bool focus_still_here();

// Sleeps until the window system sends something, a signal arrives or
// timeout_ms pass.
void wait_for_window_system(int timeout_ms);
