// The window on X (classic SDL, and sdl12-compat on X), and on Wayland
// through sdl12-compat.
#include "platform/opengl_window.h"

#include "platform/x_opengl_reasons.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// sdl12-compat, the SDL 1.2 made of SDL 2, gives its version as 1.2.50 or
// later; classic SDL 1.2 ended at 1.2.15.
bool sdl_is_made_of_sdl2() {
    const SDL_version* v = SDL_Linked_Version();
    return v && v->major == 1 && v->minor == 2 && v->patch >= 50;
}

// Without a display SDL 1.2 falls back to text-mode drivers (aalib, caca)
// that take over the terminal before the OpenGL mode fails. Unless the user
// chose a driver through SDL_VIDEODRIVER, insist on X11 and an X display,
// or, without one, on Wayland where SDL 2 underlies SDL 1.2 (sdl12-compat);
// classic SDL 1.2 draws on X alone.
bool choose_video_driver(std::string* failure) {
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
void keep_opengl_picture_unscaled() { setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0); }

// The name of SDL's video driver: "x11", "wayland", "dummy", ...
std::string video_driver() {
    char name[32] = "";
    return SDL_VideoDriverName(name, sizeof name) ? name : "";
}

// SDL's window on X: its display and windows, in *info. False where the
// window is not on X (Wayland) or there is no window.
bool x_window(SDL_SysWMinfo* info) {
    SDL_VERSION(&info->version);
    return SDL_GetWMInfo(info) == 1 && info->subsystem == SDL_SYSWM_X11 && info->info.x11.display &&
           info->info.x11.window;
}

// Waits until the X server has answered every request of SDL's window so
// far: the errors they caused have then reached the error handler.
void sync_with_x_server() {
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
void make_outer_window_opaque() {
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

// Whether focus is window or a window inside it. Only the program's own
// windows are asked about: another program's may vanish meanwhile, and an
// X error would end the program.
bool within(Display* x, Window window, Window focus) {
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

// The X connection's descriptor, on which the window's events arrive; -1
// where the window is not on X.
int x_connection() {
    SDL_SysWMinfo info;
    return x_window(&info) ? ConnectionNumber(info.info.x11.display) : -1;
}

}  // namespace

bool prepare_video(std::string* failure) {
    if (!choose_video_driver(failure)) return false;
    keep_opengl_picture_unscaled();
    return true;
}

// Why SDL's video could not start. On X11 that is mostly a display that
// cannot be reached, which SDL's own words ("No available video device",
// "x11 not available") do not say: the display is tried once more to name it.
std::string video_failure(const std::string& sdl_error) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* display = std::getenv("DISPLAY");
    if (driver && std::strcmp(driver, "x11") == 0 && display) {
        Display* x = XOpenDisplay(display);
        if (!x) return std::string("no X server answered at the display \"") + display + "\" that DISPLAY names";
        XCloseDisplay(x);
    }
    return "SDL video could not start (" + sdl_error + ")";
}


namespace {

// The display the window opens on, while it is watched; empty when not on X.
std::string g_watched_display;
std::unique_ptr<glx_error_trap> g_trap;

}  // namespace

opengl_refusal_watch::opengl_refusal_watch() {
    const char* display = std::getenv("DISPLAY");
    const bool on_x = video_driver() == "x11";
    g_watched_display = on_x && display ? display : "";
    g_trap.reset(new glx_error_trap(on_x ? glx_major_opcode(display) : 0));
}

opengl_refusal_watch::~opengl_refusal_watch() { g_trap.reset(); }

std::string opengl_refusal_watch::refusal() const {
    if (SDL_GetVideoSurface()) sync_with_x_server();
    const std::string refused = g_trap ? g_trap->first_error() : "";
    if (refused.empty()) return "";
    return "the X server at display \"" + g_watched_display + "\" refused the OpenGL context (" + refused + ")" +
           (indirect_context_asked() ? "; LIBGL_ALWAYS_INDIRECT asks for an indirect context, which X servers "
                                       "refuse unless started with +iglx: unset it"
                                     : "");
}

std::string opengl_window_failure() {
    const char* display = std::getenv("DISPLAY");
    if (video_driver() != "x11" || !display) return "";
    return x_opengl_window_failure(display);
}

std::string mute_context_cause() {
    return indirect_context_asked() ? "; LIBGL_ALWAYS_INDIRECT asks for an indirect context, which this X server "
                                      "serves with nothing: unset it"
                                    : "";
}

void finish_opengl_window() {
    if (video_driver() == "x11") make_outer_window_opaque();
}

// Whether the pointer can be grabbed now. Classic SDL 1.2 would wait in
// SDL_WM_GrabInput, without end, for a grab to succeed, and SDL 2 tries for
// seconds: the X server is asked first, with a grab of our own let go at
// once. Where the window is not on X, nothing is asked.
pointer_grab pointer_grab_now() {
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

// Whether the X server says the keyboard's focus is in the window after all:
// classic SDL 1.2 reports every focus change as lost or won, those that a
// keyboard grab (the program's own, or a window manager's for a moment)
// makes and undoes included. False where the window is not on X, whose
// system's word is taken.
bool focus_still_here() {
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

// Sleeps until the window system sends something, a signal arrives or
// timeout_ms pass. On X it waits on the connection's descriptor, which a
// signal interrupts at once; elsewhere it sleeps in short steps.
void wait_for_window_system(int timeout_ms) {
    const int fd = x_connection();
    if (fd < 0) {
        SDL_Delay(20);
        return;
    }
    pollfd p = {fd, POLLIN, 0};
    poll(&p, 1, timeout_ms);
}

