// The OpenGL window on Windows: SDL's windib driver, OpenGL through WGL.
#include "platform/opengl_window.h"

#include <cstdlib>

#include <windows.h>

namespace {

// What the display's pixel formats offer the window.
struct pixel_formats {
    int all = 0;
    int opengl = 0;       // drawing into a window with OpenGL, in RGBA
    int with_colour = 0;  // of those, double-buffered with 8 bits each of red, green, blue and alpha
    int screen_depth = 0; // bits a pixel of the screen
};

// Asks a hidden window of the display, as SDL's window will be asked.
pixel_formats count_pixel_formats() {
    pixel_formats counts;
    const HWND window = CreateWindowExW(0, L"STATIC", L"forest", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    const HDC dc = window ? GetDC(window) : GetDC(nullptr);
    if (!dc) {
        if (window) DestroyWindow(window);
        return counts;
    }
    counts.all = DescribePixelFormat(dc, 1, sizeof(PIXELFORMATDESCRIPTOR), nullptr);
    counts.screen_depth = GetDeviceCaps(dc, BITSPIXEL);
    for (int i = 1; i <= counts.all; ++i) {
        PIXELFORMATDESCRIPTOR format;
        if (!DescribePixelFormat(dc, i, sizeof format, &format)) continue;
        const DWORD needed = PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW;
        if ((format.dwFlags & needed) != needed || format.iPixelType != PFD_TYPE_RGBA) continue;
        ++counts.opengl;
        if ((format.dwFlags & PFD_DOUBLEBUFFER) && format.cRedBits >= 8 && format.cGreenBits >= 8 &&
            format.cBlueBits >= 8 && format.cAlphaBits >= 8)
            ++counts.with_colour;
    }
    ReleaseDC(window, dc);
    if (window) DestroyWindow(window);
    return counts;
}

}  // namespace

bool prepare_video(std::string*) {
    // An SDL.dll of sdl12-compat in classic SDL's place would scale the
    // picture to a resized window: it stays 800 x 450, as on X.
    if (!std::getenv("SDL12COMPAT_OPENGL_SCALING")) _putenv_s("SDL12COMPAT_OPENGL_SCALING", "0");
    return true;
}

std::string video_failure(const std::string& sdl_error) { return "SDL video could not start (" + sdl_error + ")"; }

// WGL reports a refused context through SDL's error text (a null window),
// never by ending the process: there is nothing to watch.
opengl_refusal_watch::opengl_refusal_watch() {}

opengl_refusal_watch::~opengl_refusal_watch() {}

std::string opengl_refusal_watch::refusal() const { return ""; }

std::string opengl_window_failure() {
    const pixel_formats counts = count_pixel_formats();
    if (counts.all > 0 && counts.opengl == 0)
        return "no OpenGL on this display: none of its " + std::to_string(counts.all) +
               " pixel formats draws with OpenGL (the graphics card's driver brings it)";
    if (counts.opengl > 0 && counts.with_colour == 0)
        return "no pixel format with the colour asked for (8/8/8/8 RGBA: 8 bits each of red, green, blue and "
               "alpha, double-buffered) among the display's " +
               std::to_string(counts.opengl) + " OpenGL pixel formats; the screen's depth is " +
               std::to_string(counts.screen_depth) + " bits";
    return "";
}

std::string mute_context_cause() { return ""; }

void finish_opengl_window() {}
