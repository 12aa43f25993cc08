#pragma once
#include "platform/app.h"

#include <SDL.h>

#include <cstdint>
#include <string>

// The application on SDL 1.2: an OpenGL window, its events, the keyboard and
// mouse, and the millisecond clock.
class sdl_app : public app {
public:
    sdl_app();
    ~sdl_app() override;  // shuts SDL down

    bool init() override;
    void set_caption(const char* text) override;
    void swap_buffers() override;
    void handle_input(camera* c) override;
    void poll_events() override;
    float get_time() override;

    // Opens the OpenGL window: a 32-bit depth buffer (m_screen_bpp) asked
    // for first, then 24 and 16 bits when the driver has no such mode. False,
    // with the reason in m_init_failure, when no mode can be had.
    bool create_window();
    // The flags for SDL_SetVideoMode: OpenGL, resizable, hardware palette,
    // and the hardware surface and blit flags the video information grants.
    // Without video information, says so on standard error and keeps the first three.
    void query_video_flags();

    SDL_Surface* m_screen;  // owned by SDL
    SDL_Event m_event;
    uint32_t m_video_flags;
    // False until the first input step has put the pointer at the window
    // centre: where the pointer rested before the window opened (and any
    // motion before the first frame) does not turn the view.
    bool m_pointer_centred;
    // Why init failed, for main's message, as plain text (it may hold the
    // DISPLAY the user set: escape it before it reaches a terminal); empty
    // after a successful init.
    std::string m_init_failure;
};
