// The test helpers that look at X windows.
#include "test_support.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test_support {

std::string sdl_window_title_from_x() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1) return "<no window info>";
    info.info.x11.lock_func();
    char* name = nullptr;
    std::string title = "<no name>";
    // sdl12-compat names no window manager window: its window is the one.
    const Window window = info.info.x11.wmwindow ? info.info.x11.wmwindow : info.info.x11.window;
    if (window && XFetchName(info.info.x11.display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    info.info.x11.unlock_func();
    return title;
}

namespace {

// Windows of the program under test come and go while the tests walk the
// window tree (SDL makes short-lived windows while it starts): a request
// about a window that has just vanished fails with BadWindow, which Xlib's
// default handler turns into an exit of the whole test program. The calls
// report the failure through their results instead.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

Display* x_display() {
    static Display* display = open_x_display("");
    return display;
}

// Whether the window's title or, with by_class, its class starts with prefix.
bool named(Display* d, Window w, const std::string& prefix, bool by_class) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool match = std::string(name).rfind(prefix, 0) == 0;
        XFree(name);
        if (match) return true;
    }
    XClassHint hint{};
    if (!by_class || !XGetClassHint(d, w, &hint)) return false;
    const bool match = hint.res_class && std::string(hint.res_class).rfind(prefix, 0) == 0;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return match;
}

}  // namespace

Display* open_x_display(const std::string& name) {
    Display* d = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (d) XSetErrorHandler(ignore_x_error);
    return d;
}

unsigned long find_window_under(Display* d, unsigned long window, const std::string& prefix, bool by_class) {
    if (named(d, window, prefix, by_class)) return window;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, window, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) found = find_window_under(d, children[i], prefix, by_class);
    if (children) XFree(children);
    return found;
}

unsigned long find_window_by_title_prefix(const std::string& prefix) {
    Display* d = x_display();
    if (!d) return 0;
    XSync(d, False);
    return find_window_under(d, DefaultRootWindow(d), prefix, false);
}

std::string window_title(unsigned long window) {
    Display* d = x_display();
    if (!d) return "";
    XSync(d, False);
    char* name = nullptr;
    std::string title;
    if (XFetchName(d, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

bool send_close_request(unsigned long window) {
    Display* d = x_display();
    if (!d) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d, window, False, NoEventMask, &e) != 0;
    XFlush(d);
    return sent;
}

bool grab_window_rgb(unsigned long window, int* width, int* height, std::vector<uint8_t>* rgb) {
    Display* d = x_display();
    if (!d) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, window, &attributes)) return false;
    XImage* img = XGetImage(d, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!img) return false;
    *width = attributes.width;
    *height = attributes.height;
    rgb->resize(static_cast<size_t>(*width) * *height * 3);
    for (int y = 0; y < *height; ++y) {
        for (int x = 0; x < *width; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            uint8_t* out = &(*rgb)[(static_cast<size_t>(y) * *width + x) * 3];
            out[0] = (p >> 16) & 0xff;
            out[1] = (p >> 8) & 0xff;
            out[2] = p & 0xff;
        }
    }
    XDestroyImage(img);
    return true;
}

}  // namespace test_support
