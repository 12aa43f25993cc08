/*
 * Opens short-lived Xlib connections to find out whether a display can give an OpenGL window:
 * GLX's opcode, an 8-bit-per-channel TrueColor visual, and a double-buffered RGBA GLX visual. The
 * error trap replaces the process-wide Xlib error handler with one that keeps the first error
 * whose request code is the GLX opcode and passes every other error to the handler it replaced, if
 * there was one. The constructor, the handler and the destructor share file-level state, so traps
 * must not overlap.
 */
#include "platform/x_opengl_reasons.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

int glx_major_opcode(const char* display_name) {
    Display* x = XOpenDisplay(display_name);
    if (!x) return -1;
    int opcode = 0, first_event = 0, first_error = 0;
    // Setting 0 here means a missing extension always reads as 0, whatever the query left in
    // opcode.
    if (!XQueryExtension(x, "GLX", &opcode, &first_event, &first_error)) opcode = 0;
    XCloseDisplay(x);
    return opcode;
}

namespace {

int g_trapped_opcode = 0;
XErrorHandler g_handler_before = nullptr;
bool g_trapped = false;
std::string g_trapped_error;

// An error handler sends no request: the texts come from Xlib's tables and
// its error database, as in the default handler's message.
std::string describe_x_error(Display* x, const XErrorEvent* e) {
    char error[128] = "";
    XGetErrorText(x, e->error_code, error, sizeof error);
    char request[128] = "";
    // Xlib's error database names extension requests as the extension's name, a dot and the minor
    // code: minor 3 gives "GLX.3".
    const std::string key = "GLX." + std::to_string(e->minor_code);
    XGetErrorDatabaseText(x, "XRequest", key.c_str(), "", request, sizeof request);
    // With no database entry, request stays empty and the fallback reads "GLX request 3".
    return std::string(error) + " on " + (*request ? request : "GLX request " + std::to_string(e->minor_code));
}

int trap_glx_errors(Display* x, XErrorEvent* e) {
    if (g_trapped_opcode > 0 && e->request_code == g_trapped_opcode) {
        // Later GLX errors are still swallowed, but only the first one's text is kept.
        if (!g_trapped) g_trapped_error = describe_x_error(x, e);
        g_trapped = true;
        // Not calling the earlier handler keeps the default handler from ending the process.
        return 0;
    }
    return g_handler_before ? g_handler_before(x, e) : 0;
}

}  // namespace

glx_error_trap::glx_error_trap(int glx_opcode) {
    // The flag and text are reset before the new handler is installed, so a new trap never reports
    // an earlier trap's error.
    g_trapped = false;
    g_trapped_error.clear();
    g_trapped_opcode = glx_opcode;
    // XSetErrorHandler returns the handler it replaces, which is kept for forwarding and for the
    // destructor to restore.
    g_handler_before = XSetErrorHandler(trap_glx_errors);
}

glx_error_trap::~glx_error_trap() {
    XSetErrorHandler(g_handler_before);
    g_trapped_opcode = 0;
}

std::string glx_error_trap::first_error() const { return g_trapped ? g_trapped_error : ""; }

namespace {

// The number of set bits in a channel mask: 0xff0000 gives 8.
int bits_in(unsigned long mask) { return __builtin_popcountl(mask); }

// Whether the screen has a TrueColor visual with 8 bits for each of red,
// green and blue: without one no OpenGL visual can have the colour asked for,
// whatever GLX offers.
bool has_visual_with_8_bit_channels(Display* x) {
    XVisualInfo wanted{};
    wanted.screen = DefaultScreen(x);
    wanted.c_class = TrueColor;
    int count = 0;
    // Only the screen and class fields of wanted are matched; count stays 0 when nothing matches.
    XVisualInfo* visuals = XGetVisualInfo(x, VisualScreenMask | VisualClassMask, &wanted, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i)
        found = bits_in(visuals[i].red_mask) == 8 && bits_in(visuals[i].green_mask) == 8 &&
                bits_in(visuals[i].blue_mask) == 8;
    if (visuals) XFree(visuals);
    return found;
}

bool has_opengl_visual_with_the_colour(Display* x) {
    // The attribute list ends with None and asks for what the failure message describes.
    int colour[] = {GLX_RGBA,     GLX_DOUBLEBUFFER, GLX_RED_SIZE,   8, GLX_GREEN_SIZE, 8,
                    GLX_BLUE_SIZE, 8,               GLX_ALPHA_SIZE, 8, None};
    XVisualInfo* visual = glXChooseVisual(x, DefaultScreen(x), colour);
    if (visual) XFree(visual);
    return visual != nullptr;
}

}  // namespace

std::string x_opengl_window_failure(const char* display_name) {
    Display* x = XOpenDisplay(display_name);
    if (!x) return "";
    // A null display name shows as empty quotes: at display "".
    const std::string at = std::string("at display \"") + (display_name ? display_name : "") + "\"";
    int opcode = 0, first_event = 0, first_error = 0;
    std::string why;
    // A screen without 8-bit TrueColor visuals is reported as lacking the colour whether or not it
    // has GLX. GLX's visuals are only asked for when the extension exists; otherwise opcode stays
    // 0 and the no-GLX message follows.
    if (!has_visual_with_8_bit_channels(x) ||
        (XQueryExtension(x, "GLX", &opcode, &first_event, &first_error) && !has_opengl_visual_with_the_colour(x)))
        why = "no visual with the colour asked for (8/8/8/8 RGBA: 8 bits each of red, green, blue and alpha, "
              "double-buffered) on the X screen " +
              at + ", whose depth is " + std::to_string(DefaultDepth(x, DefaultScreen(x))) + " bits";
    else if (!opcode)
        why = "no OpenGL on the X server " + at + ": it does not offer GLX, the X extension OpenGL draws through";
    XCloseDisplay(x);
    return why;
}

bool indirect_context_asked() {
    const char* indirect = std::getenv("LIBGL_ALWAYS_INDIRECT");
    // An unset or empty variable, or "0", counts as not asking; any other value, such as "1",
    // counts as asking.
    return indirect && *indirect && std::strcmp(indirect, "0") != 0;
}
