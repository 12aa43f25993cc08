#include "platform/sdl_app.h"

#include "base/logger.h"
#include "platform/camera.h"
#include "platform/quit_signals.h"
#include "platform/x_opengl_reasons.h"

#include <GL/gl.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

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

// sdl12-compat, the SDL 1.2 made of SDL 2, gives its version as 1.2.50 or
// later; classic SDL 1.2 ended at 1.2.15.
static bool sdl_is_made_of_sdl2() {
    const SDL_version* v = SDL_Linked_Version();
    return v && v->major == 1 && v->minor == 2 && v->patch >= 50;
}

// Without a display SDL 1.2 falls back to text-mode drivers (aalib, caca)
// that take over the terminal before the OpenGL mode fails. Unless the user
// chose a driver through SDL_VIDEODRIVER, insist on X11 and an X display,
// or, without one, on Wayland where SDL 2 underlies SDL 1.2 (sdl12-compat);
// classic SDL 1.2 draws on X alone.
static bool choose_video_driver(std::string* failure) {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (display && *display) {
        setenv("SDL_VIDEODRIVER", "x11", 1);
    } else if (wayland && *wayland && sdl_is_made_of_sdl2()) {
        setenv("SDL_VIDEODRIVER", "wayland", 1);
    } else if (wayland && *wayland) {
        *failure =
            "no X display: this SDL 1.2 (classic SDL) needs an X server, such as Xwayland, and DISPLAY is not set; "
            "it cannot draw on the Wayland display that WAYLAND_DISPLAY names (sdl12-compat, the SDL 1.2 made of "
            "SDL 2, can). Run forest with Xwayland's DISPLAY set, or on sdl12-compat.";
        return false;
    } else {
        *failure =
            "no display: DISPLAY is not set. Run forest inside an X session, or use ./run.sh, "
            "which starts a private Xvfb when there is no display.";
        return false;
    }
    return true;
}

// sdl12-compat (SDL 1.2 made of SDL 2) scales an OpenGL window's picture to
// fill a resized window, with black bars; classic SDL 1.2 keeps it at the
// size of the video mode. Unless the user chose otherwise, the picture stays
// 800 x 450 on both (on sdl12-compat in the window's bottom-left corner,
// where OpenGL's pictures start; classic SDL keeps it top-left). Classic SDL
// does not read the setting.
static void keep_opengl_picture_unscaled() { setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0); }

// Why SDL's video could not start. On X11 that is mostly a display that
// cannot be reached, which SDL's own words ("No available video device",
// "x11 not available") do not say: the display is tried once more to name it.
static std::string video_failure(const std::string& sdl_error) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* display = std::getenv("DISPLAY");
    if (driver && std::strcmp(driver, "x11") == 0 && display) {
        Display* x = XOpenDisplay(display);
        if (!x) return std::string("no X server answered at the display \"") + display + "\" that DISPLAY names";
        XCloseDisplay(x);
    }
    return "SDL video could not start (" + sdl_error + ")";
}

bool sdl_app::open_window() {
    m_init_failure.clear();
    m_pointer_centred = false;
    m_pointer_taken = false;
    m_pointer_wanted = false;
    m_has_focus = true;
    m_shown = true;
    if (!choose_video_driver(&m_init_failure)) return false;
    keep_opengl_picture_unscaled();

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

// SDL's window on X: its display and windows, in *info. False where the
// window is not on X (Wayland) or there is no window.
static bool x_window(SDL_SysWMinfo* info) {
    SDL_VERSION(&info->version);
    return SDL_GetWMInfo(info) == 1 && info->subsystem == SDL_SYSWM_X11 && info->info.x11.display &&
           info->info.x11.window;
}

// Waits until the X server has answered every request of SDL's window so
// far: the errors they caused have then reached the error handler.
static void sync_with_x_server() {
    SDL_SysWMinfo info;
    if (!x_window(&info)) return;
    info.info.x11.lock_func();
    XSync(info.info.x11.display, False);
    info.info.x11.unlock_func();
}

// Classic SDL 1.2 puts its OpenGL window inside a window of its own, which
// is all that shows of a resized window beyond the 800 x 450 picture. On a
// screen whose visual with 8 bits a channel is the 32-bit ARGB one, that
// window's background is transparent black, which a compositor shows the
// desktop through: it becomes opaque black, as on any other screen.
static void make_outer_window_opaque() {
    SDL_SysWMinfo info;
    if (!x_window(&info)) return;
    const Window outer = info.info.x11.wmwindow;
    if (!outer || outer == info.info.x11.window) return;
    info.info.x11.lock_func();
    Display* x = info.info.x11.display;
    XWindowAttributes a;
    if (XGetWindowAttributes(x, outer, &a) && a.depth == 32 && a.visual) {
        const unsigned long colour = a.visual->red_mask | a.visual->green_mask | a.visual->blue_mask;
        XSetWindowBackground(x, outer, 0xffffffffUL & ~colour);  // the alpha bits alone
        XClearWindow(x, outer);
        XFlush(x);
    }
    info.info.x11.unlock_func();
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

    // On X, a server that refuses the OpenGL context answers with an X
    // error, which Xlib's default handler would turn into an exit without
    // a reason: while the window opens, such errors are written down.
    const bool on_x = video_driver() == "x11";
    m_pointer_in_window_first = video_driver() == "wayland";
    const char* display = std::getenv("DISPLAY");
    const std::vector<int> depths = depth_sizes_to_try(m_screen_bpp);
    size_t tried = 0;
    std::string refused;
    {
        glx_error_trap trap(on_x ? glx_major_opcode(display) : 0);
        // The first request is the window every driver with a 32-bit depth
        // buffer gets; only when no such mode can be had is a shallower one
        // asked for.
        m_screen = SDL_SetVideoMode(m_screen_width, m_screen_height, m_screen_bpp, m_video_flags);
        while (!m_screen && ++tried < depths.size()) {
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depths[tried]);
            m_screen = SDL_SetVideoMode(m_screen_width, m_screen_height, m_screen_bpp, m_video_flags);
        }
        if (m_screen && on_x) sync_with_x_server();
        refused = trap.first_error();
    }
    m_init_failure = window_failure(on_x ? display : nullptr, refused, depths);
    if (!m_init_failure.empty()) return false;

    if (on_x) make_outer_window_opaque();
    g_log.info("Set %dx%d at %d bits-per-pixel mode", m_screen->w, m_screen->h, m_screen->format->BitsPerPixel);
    if (tried > 0) {
        GLint granted = 0;
        glGetIntegerv(GL_DEPTH_BITS, &granted);
        g_log.info("Depth buffer of %d bits (no OpenGL video mode with a %d-bit depth buffer could be had)",
                   static_cast<int>(granted), m_screen_bpp);
    }
    return true;
}

std::string sdl_app::window_failure(const char* x_display, const std::string& refused,
                                    const std::vector<int>& depths) const {
    const std::string indirect = indirect_context_asked() ? "; LIBGL_ALWAYS_INDIRECT asks for an indirect context, "
                                                            : "";
    if (!refused.empty()) {
        return std::string("the X server at display \"") + (x_display ? x_display : "") +
               "\" refused the OpenGL context (" + refused + ")" +
               (indirect.empty() ? "" : indirect + "which X servers refuse unless started with +iglx: unset it");
    }
    if (!m_screen) {
        const std::string cause = x_display ? x_opengl_window_failure(x_display) : "";
        if (!cause.empty()) return cause;
        return std::string("the OpenGL window could not be opened (") + SDL_GetError() + "; asked for " +
               depth_sizes_text(depths) + ")";
    }
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version || !*version) {
        return "the OpenGL context answers nothing (it gives no GL version string)" +
               (indirect.empty() ? "" : indirect + "which this X server serves with nothing: unset it");
    }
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

// Whether the pointer can be grabbed now. Classic SDL 1.2 would wait in
// SDL_WM_GrabInput, without end, for a grab to succeed, and SDL 2 tries for
// seconds: the X server is asked first, with a grab of our own let go at
// once. Where the window is not on X, nothing is asked.
enum class pointer_grab { possible, window_not_viewable, held_elsewhere };
static pointer_grab pointer_grab_now() {
    SDL_SysWMinfo info;
    if (!x_window(&info)) return pointer_grab::possible;
    info.info.x11.lock_func();
    Display* x = info.info.x11.display;
    const int result =
        XGrabPointer(x, info.info.x11.window, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (result == GrabSuccess) XUngrabPointer(x, CurrentTime);
    info.info.x11.unlock_func();
    if (result == GrabSuccess) return pointer_grab::possible;
    return result == GrabNotViewable ? pointer_grab::window_not_viewable : pointer_grab::held_elsewhere;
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

// Whether focus is window or a window inside it. Only the program's own
// windows are asked about: another program's may vanish meanwhile, and an
// X error would end the program.
static bool within(Display* x, Window window, Window focus) {
    if (window == focus) return true;
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, window, &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) found = within(x, children[i], focus);
    if (children) XFree(children);
    return found;
}

// Whether the X server says the keyboard's focus is in the window after all:
// classic SDL 1.2 reports every focus change as lost or won, those that a
// keyboard grab (the program's own, or a window manager's for a moment)
// makes and undoes included. False where the window is not on X, whose
// system's word is taken.
static bool focus_still_here() {
    SDL_SysWMinfo info;
    if (!x_window(&info)) return false;
    info.info.x11.lock_func();
    Display* x = info.info.x11.display;
    const Window ours = info.info.x11.wmwindow ? info.info.x11.wmwindow : info.info.x11.window;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(x, &focus, &revert);
    bool here = false;
    if (focus == PointerRoot) {
        // The focus follows the pointer: is it over the window?
        Window root, child;
        int rx, ry, wx, wy;
        unsigned int mask;
        XWindowAttributes a;
        here = XQueryPointer(x, ours, &root, &child, &rx, &ry, &wx, &wy, &mask) && XGetWindowAttributes(x, ours, &a) &&
               wx >= 0 && wy >= 0 && wx < a.width && wy < a.height;
    } else if (focus != None) {
        here = within(x, ours, focus);
    }
    info.info.x11.unlock_func();
    return here;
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

// The X connection's descriptor, on which the window's events arrive; -1
// where the window is not on X.
static int x_connection() {
    SDL_SysWMinfo info;
    return x_window(&info) ? ConnectionNumber(info.info.x11.display) : -1;
}

// Sleeps until the window system sends something, a signal arrives or
// timeout_ms pass. On X it waits on the connection's descriptor, which a
// signal interrupts at once; elsewhere it sleeps in short steps.
static void wait_for_window_system(int timeout_ms) {
    const int fd = x_connection();
    if (fd < 0) {
        SDL_Delay(20);
        return;
    }
    pollfd p = {fd, POLLIN, 0};
    poll(&p, 1, timeout_ms);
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
