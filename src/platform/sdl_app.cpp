#include "platform/sdl_app.h"

#include "base/logger.h"
#include "platform/camera.h"
#include "platform/opengl_window.h"
#include "platform/quit_signals.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

sdl_app::sdl_app()
    : m_screen(nullptr),
      m_event(),
      m_video_flags(0),
      m_pointer_centred(false),
      m_pointer_taken(false),
      m_pointer_wanted(false),
      m_pointer_in_window_first(false),
      m_has_focus(true),
      m_shown(true) {}

sdl_app::~sdl_app() { SDL_Quit(); }

bool sdl_app::open_window() {
    m_init_failure.clear();
    m_pointer_centred = false;
    m_pointer_taken = false;
    m_pointer_wanted = false;
    m_has_focus = true;
    m_shown = true;
    if (!prepare_video(&m_init_failure)) return false;

    // SDL's words go into the reason, which the program says as one line.
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        m_init_failure = video_failure(SDL_GetError());
        return false;
    }
    return create_window();
}

bool sdl_app::init() {
    // Before SDL starts, which otherwise takes SIGINT and SIGTERM itself
    // (and leaves SIGHUP to end the program unlogged).
    catch_quit_signals();
    // Without a window no quit request could ever arrive: stop here.
    if (!open_window()) return false;
    if (!m_pointer_in_window_first) take_pointer();
    if (SDL_EnableKeyRepeat(100, 30) != 0) {
        m_init_failure = std::string("key repeat could not be enabled (") + SDL_GetError() + ")";
        return false;
    }
    return true;
}

// Depth buffers to ask for, deepest first: m_screen_bpp bits (32), then 24
// and 16. Many drivers (zink, and most hardware drivers' GLX visuals) offer
// no 32-bit depth buffer, and without a window the program cannot run.
static std::vector<int> depth_sizes_to_try(int first) {
    std::vector<int> sizes{first};
    for (int fallback : {24, 16})
        if (fallback < sizes.back()) sizes.push_back(fallback);
    return sizes;
}

// "a depth buffer of 16 bits", "depth buffers of 32, 24 and 16 bits".
static std::string depth_sizes_text(const std::vector<int>& sizes) {
    std::string text = sizes.size() == 1 ? "a depth buffer of " : "depth buffers of ";
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (i > 0) text += i + 1 == sizes.size() ? " and " : ", ";
        text += std::to_string(sizes[i]);
    }
    return text + " bits";
}

// The name of SDL's video driver: "x11", "wayland", "dummy", ...
static std::string video_driver() {
    char name[32] = "";
    return SDL_VideoDriverName(name, sizeof name) ? name : "";
}

bool sdl_app::create_window() {
    query_video_flags();
    if (m_fullscreen) m_video_flags |= SDL_FULLSCREEN;

    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, m_screen_bpp);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, m_stencil_bits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    // The window has its name from the moment it appears (a task bar lists
    // it by name), until the loading's title and the frames' status line
    // replace it.
    SDL_WM_SetCaption("forest", "forest");

    // While the window opens, the window system's refusal of the OpenGL
    // context is written down (on X it would end the process).
    m_pointer_in_window_first = video_driver() == "wayland";
    const std::vector<int> depths = depth_sizes_to_try(m_screen_bpp);
    size_t tried = 0;
    std::string refused;
    {
        opengl_refusal_watch watch;
        // The first request is the window every driver with a 32-bit depth
        // buffer gets; only when no such mode can be had is a shallower one
        // asked for.
        m_screen = SDL_SetVideoMode(m_screen_width, m_screen_height, m_screen_bpp, m_video_flags);
        while (!m_screen && ++tried < depths.size()) {
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depths[tried]);
            m_screen = SDL_SetVideoMode(m_screen_width, m_screen_height, m_screen_bpp, m_video_flags);
        }
        refused = watch.refusal();
    }
    m_init_failure = window_failure(refused, depths);
    if (!m_init_failure.empty()) return false;

    finish_opengl_window();
    g_log.info("Set %dx%d at %d bits-per-pixel mode", m_screen->w, m_screen->h, m_screen->format->BitsPerPixel);
    if (tried > 0) {
        GLint granted = 0;
        glGetIntegerv(GL_DEPTH_BITS, &granted);
        g_log.info("Depth buffer of %d bits (no OpenGL video mode with a %d-bit depth buffer could be had)",
                   static_cast<int>(granted), m_screen_bpp);
    }
    return true;
}

std::string sdl_app::window_failure(const std::string& refused, const std::vector<int>& depths) const {
    if (!refused.empty()) return refused;
    if (!m_screen) {
        const std::string cause = opengl_window_failure();
        if (!cause.empty()) return cause;
        return std::string("the OpenGL window could not be opened (") + SDL_GetError() + "; asked for " +
               depth_sizes_text(depths) + ")";
    }
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version || !*version)
        return "the OpenGL context answers nothing (it gives no GL version string)" + mute_context_cause();
    return "";
}

void sdl_app::query_video_flags() {
    m_video_flags = SDL_OPENGL | SDL_RESIZABLE | SDL_HWPALETTE;
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    if (!info) {
        std::fprintf(stderr, "Failed getting Video Info : %s\n", SDL_GetError());
        return;
    }
    if (info->hw_available) m_video_flags |= SDL_HWSURFACE;
    if (info->blit_hw) m_video_flags |= SDL_HWACCEL;
}

void sdl_app::set_caption(const char* text) { SDL_WM_SetCaption(text, text); }

void sdl_app::swap_buffers() {
    SDL_GL_SwapBuffers();
    if (!m_shown && !m_quit) wait_while_put_away();
}

void sdl_app::take_pointer() {
    m_pointer_wanted = false;
    switch (pointer_grab_now()) {
        case pointer_grab::possible:
            break;
        case pointer_grab::window_not_viewable:
            // A window manager has not shown the new window yet: the event
            // step tries again.
            m_pointer_wanted = true;
            return;
        case pointer_grab::held_elsewhere:
            // An open menu, a drag, a screen locker, another copy of this
            // program that has the pointer.
            g_log.info("the pointer is held by another program: a click in the window takes it");
            return;
    }
    SDL_WM_GrabInput(SDL_GRAB_ON);
    SDL_ShowCursor(SDL_DISABLE);
    m_pointer_taken = true;
    m_pointer_centred = false;
}

void sdl_app::let_pointer_go() {
    SDL_WM_GrabInput(SDL_GRAB_OFF);
    SDL_ShowCursor(SDL_ENABLE);
    m_pointer_taken = false;
}

// The keys that let the pointer go: Ctrl and Alt, on either side, which
// people press first to get a pointer back from a program or a virtual
// machine (Escape quits).
static bool lets_pointer_go(SDLKey key) {
    return key == SDLK_LCTRL || key == SDLK_RCTRL || key == SDLK_LALT || key == SDLK_RALT;
}

void sdl_app::lose_focus() {
    m_has_focus = false;
    m_pointer_wanted = false;
    if (m_pointer_taken) let_pointer_go();
}

void sdl_app::handle_event(const SDL_Event& e) {
    const Uint8 type = e.type;
    if (type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) m_quit = true;
    if (type == SDL_QUIT) m_quit = true;
    if (type == SDL_KEYDOWN && lets_pointer_go(e.key.keysym.sym) && m_pointer_taken) let_pointer_go();
    // A click of a button (not the wheel's buttons 4 and 5) in the window.
    if (type == SDL_MOUSEBUTTONDOWN && e.button.button <= SDL_BUTTON_RIGHT && !m_pointer_taken) take_pointer();
    if (type != SDL_ACTIVEEVENT) return;
    const bool gained = e.active.gain != 0;
    if (e.active.state & SDL_APPACTIVE) m_shown = gained;
    if (e.active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE)) {
        if (!gained && (!m_shown || !focus_still_here()))
            lose_focus();
        else if (e.active.state & SDL_APPINPUTFOCUS)
            m_has_focus = true;
    }
    // The pointer came into the window: where it entered is no motion of
    // the user's; the next input step only centres it.
    if ((e.active.state & SDL_APPMOUSEFOCUS) && gained) m_pointer_centred = false;
}

void sdl_app::poll_events() {
    while (SDL_PollEvent(&m_event)) handle_event(m_event);
    if (m_pointer_wanted && !m_pointer_taken) take_pointer();
    if (quit_signal_caught()) m_quit = true;
}

void sdl_app::wait_while_put_away() {
    g_log.info("window put away: no frames are drawn until it is shown again");
    // A signal that arrives between the question and the wait is answered
    // when the wait ends: within this time.
    const int k_longest_wait_ms = 250;
    while (!m_shown && !m_quit) {
        if (quit_signal_caught()) {
            m_quit = true;
        } else if (SDL_PollEvent(&m_event)) {
            handle_event(m_event);
        } else {
            wait_for_window_system(k_longest_wait_ms);
        }
    }
    if (m_shown) g_log.info("window shown again");
    skip_time_waited();
}

float sdl_app::get_time() { return static_cast<float>(static_cast<uint32_t>(SDL_GetTicks())) * 0.001f; }

void sdl_app::handle_input(camera* c) {
    // A pointer let go moves freely and turns nothing.
    if (m_pointer_taken) {
        const int cx = m_screen_width / 2;
        const int cy = m_screen_height / 2;
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        if (mx != cx || my != cy) {
            SDL_WarpMouse(static_cast<Uint16>(cx), static_cast<Uint16>(cy));
            if (m_pointer_centred) c->mouse_look((cx - mx) * 0.002f, (cy - my) * 0.002f);
        }
        m_pointer_centred = true;
    }

    // Keys held while the focus is elsewhere are another window's.
    if (!m_has_focus) return;
    const float step = m_delta_time * c->m_speed;
    const Uint8* keys = SDL_GetKeyState(nullptr);
    if (keys[SDLK_UP] || keys[SDLK_w]) c->move(step);
    if (keys[SDLK_DOWN] || keys[SDLK_s]) c->move(-step);
    if (keys[SDLK_LEFT] || keys[SDLK_a]) c->strafe(-step);
    if (keys[SDLK_RIGHT] || keys[SDLK_d]) c->strafe(step);
}
