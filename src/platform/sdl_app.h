#pragma once
#include "platform/app.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

// The application on SDL 1.2: an OpenGL window, its events, the keyboard and
// mouse, and the millisecond clock.
class sdl_app : public app {
public:
    sdl_app();
    ~sdl_app() override;  // shuts SDL down

    // Opens the window (open_window), then takes the pointer (on Wayland a
    // click in the window takes it) and turns on key repeat.
    bool init() override;
    void set_caption(const char* text) override;
    // Presents the frame. While the window is put away (iconified or hidden)
    // it then waits for the events that bring the window back or end the
    // program, instead of returning to draw frames nobody sees; the time it
    // waited is no frame's time (see app::skip_time_waited).
    void swap_buffers() override;
    void handle_input(camera* c) override;
    // Drains the window's events (Escape and the window's close quit;
    // Ctrl or Alt lets the pointer go, a click takes it back; the input
    // focus lost lets it and the keyboard go), then asks whether a quit
    // signal came (platform/quit_signals.h).
    void poll_events() override;
    float get_time() override;

    // Chooses the video driver, starts SDL's video and opens the OpenGL
    // window (create_window), leaving the pointer and keyboard alone: the
    // one way the program, its tests and its tools open a window. False,
    // with the reason in m_init_failure, when the window cannot be had.
    bool open_window();
    // Opens the OpenGL window: a 32-bit depth buffer (m_screen_bpp) asked
    // for first, then 24 and 16 bits when the driver has no such mode. False,
    // with the reason in m_init_failure, when no mode can be had, the X
    // server refuses the OpenGL context, or the context answers nothing.
    bool create_window();
    // Grabs and hides the pointer: the mouse turns the view. The next input
    // step only puts the pointer at the window centre. Where another program
    // holds the pointer, leaves it (and says so in the log): a click in the
    // window takes it later. A window not shown yet (a window manager maps
    // a new window in its own time) gets it as soon as it is.
    void take_pointer();
    // Frees and shows the pointer: the view stops turning with it.
    void let_pointer_go();
    // What one event does (poll_events' step).
    void handle_event(const SDL_Event& e);
    // The window lost the keyboard's focus: the pointer and keyboard are let
    // go and the keys walk no more, until the focus comes back.
    void lose_focus();
    // Waits while the window is put away, until it is shown again or the
    // program is asked to end.
    void wait_while_put_away();
    // The flags for SDL_SetVideoMode: OpenGL, resizable, hardware palette,
    // and the hardware surface and blit flags the video information grants.
    // Without video information, says so on standard error and keeps the first three.
    void query_video_flags();
    // Why the window that SDL_SetVideoMode gave (m_screen, null when none)
    // cannot serve, most telling cause first: the window system refused the
    // OpenGL context (refused: its words, see opengl_window.h), it has no
    // OpenGL or none with the colour asked for, no mode with any of the
    // depth buffers asked for, or a context that answers nothing. Empty when
    // the window serves.
    std::string window_failure(const std::string& refused, const std::vector<int>& depths) const;

    SDL_Surface* m_screen;  // owned by SDL
    SDL_Event m_event;
    uint32_t m_video_flags;
    // False until the first input step has put the pointer at the window
    // centre: where the pointer rested before the window opened (and any
    // motion before the first frame) does not turn the view.
    bool m_pointer_centred;
    // Whether the window holds the pointer (grabbed and hidden). Ctrl or Alt
    // lets it go; a click in the window takes it back.
    bool m_pointer_taken;
    // Whether the pointer is to be taken as soon as the window is shown.
    bool m_pointer_wanted;
    // Whether the pointer can be taken only once it is in the window, with a
    // click there, rather than at the start (Wayland: a program cannot hold
    // a pointer outside its window, and SDL 2 would report the way the
    // pointer came into the window as motion, a turn of the view).
    bool m_pointer_in_window_first;
    // Whether the window has the keyboard's focus (as far as SDL has told):
    // only then do held keys walk.
    bool m_has_focus;
    // Whether the window is shown: false while it is iconified or hidden.
    bool m_shown;
    // Why init failed, for main's message, as plain text (it may hold the
    // DISPLAY the user set: escape it before it reaches a terminal); empty
    // after a successful init.
    std::string m_init_failure;
};
