// The OpenGL window on X (classic SDL), and on Wayland through sdl12-compat.
#include "platform/opengl_window.h"

#include "platform/x_opengl_reasons.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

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

}  // namespace

// On X11 SDL's video mostly fails for a display that cannot be reached,
// which SDL's own words ("No available video device") do not say: the
// display is tried once more to name it.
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

// The name of SDL's video driver: "x11", "wayland", "dummy", ...
std::string video_driver() {
    char name[32] = "";
    return SDL_VideoDriverName(name, sizeof name) ? name : "";
}

// Waits until the X server has answered every request of SDL's window so
// far: the errors they caused have then reached the error handler.
void sync_with_x_server() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11) return;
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
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11) return;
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

}  // namespace

bool prepare_video(std::string* failure) {
    if (!choose_video_driver(failure)) return false;
    keep_opengl_picture_unscaled();
    return true;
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
