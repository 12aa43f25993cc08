// The OpenGL window on Windows: SDL's windib driver, OpenGL through WGL.
#include "platform/opengl_window.h"
#include "platform/pixel_formats_win32.h"

#include <cstdlib>

std::vector<PIXELFORMATDESCRIPTOR> display_pixel_formats(int* screen_depth) {
    std::vector<PIXELFORMATDESCRIPTOR> formats;
    *screen_depth = 0;
    const HWND window = CreateWindowExW(0, L"STATIC", L"forest", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    const HDC dc = window ? GetDC(window) : GetDC(nullptr);
    if (dc) {
        *screen_depth = GetDeviceCaps(dc, BITSPIXEL);
        const int count = DescribePixelFormat(dc, 1, sizeof(PIXELFORMATDESCRIPTOR), nullptr);
        for (int i = 1; i <= count; ++i) {
            PIXELFORMATDESCRIPTOR format;
            if (DescribePixelFormat(dc, i, sizeof format, &format)) formats.push_back(format);
        }
        ReleaseDC(window, dc);
    }
    if (window) DestroyWindow(window);
    return formats;
}

std::string pixel_format_failure(const std::vector<PIXELFORMATDESCRIPTOR>& formats, int screen_depth) {
    int opengl = 0, with_colour = 0;
    for (const PIXELFORMATDESCRIPTOR& format : formats) {
        const DWORD needed = PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW;
        if ((format.dwFlags & needed) != needed || format.iPixelType != PFD_TYPE_RGBA) continue;
        ++opengl;
        if ((format.dwFlags & PFD_DOUBLEBUFFER) && format.cRedBits >= 8 && format.cGreenBits >= 8 &&
            format.cBlueBits >= 8 && format.cAlphaBits >= 8)
            ++with_colour;
    }
    if (opengl == 0)
        return "no OpenGL on this display: none of its " + std::to_string(formats.size()) +
               " pixel formats draws with OpenGL into a window (a graphics card's driver brings them)";
    if (with_colour == 0)
        return "no pixel format with the colour asked for (8/8/8/8 RGBA: 8 bits each of red, green, blue and "
               "alpha, double-buffered) among the display's " +
               std::to_string(opengl) + " OpenGL pixel formats; the screen's depth is " +
               std::to_string(screen_depth) + " bits";
    return "";
}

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
    int depth = 0;
    const std::vector<PIXELFORMATDESCRIPTOR> formats = display_pixel_formats(&depth);
    return pixel_format_failure(formats, depth);
}

std::string mute_context_cause() { return ""; }

void finish_opengl_window() {}

// Windows grabs the pointer for a window at once (SDL's windib clips it).
pointer_grab pointer_grab_now() { return pointer_grab::possible; }

// Windows' focus events are the focus itself.
bool focus_still_here() { return false; }

// A message for this thread's windows, or the time.
void wait_for_window_system(int timeout_ms) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(timeout_ms), QS_ALLINPUT);
}
