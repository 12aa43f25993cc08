// Why the window cannot be had on Windows, told from the display's pixel
// formats: the display's own (under Wine, Mesa's through GLX) serve, and
// made-up lists without OpenGL or without 8 bits a channel are named so.
#include "platform/pixel_formats_win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a descriptor with the flags and channel sizes given. cColorBits is red plus green plus
// blue without alpha, so 8/8/8 gives 24, 5/6/5 gives 16 and 10/10/10 gives 30.
PIXELFORMATDESCRIPTOR format(DWORD flags, BYTE red, BYTE green, BYTE blue, BYTE alpha) {
    PIXELFORMATDESCRIPTOR f{};
    f.nSize = sizeof f;
    f.nVersion = 1;
    f.dwFlags = flags;
    f.iPixelType = PFD_TYPE_RGBA;
    f.cRedBits = red;
    f.cGreenBits = green;
    f.cBlueBits = blue;
    f.cAlphaBits = alpha;
    f.cColorBits = static_cast<BYTE>(red + green + blue);
    return f;
}

// Both flags are needed to count as OpenGL in a window: gdi_only lacks the OpenGL flag, and
// to_bitmap lacks drawing to a window.
const DWORD k_window_gl = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;

}  // namespace

TEST(WindowsPixelFormats, TheDisplaysFormatsServeTheWindow) {
    int depth = 0;
    // depth receives the screen's bit depth.
    const std::vector<PIXELFORMATDESCRIPTOR> formats = display_pixel_formats(&depth);
    EXPECT_FALSE(formats.empty());
    EXPECT_GE(depth, 16);
    // An empty reason means the window can be had.
    EXPECT_EQ("", pixel_format_failure(formats, depth));
}

TEST(WindowsPixelFormats, WithoutOpenGLOrWithoutTheColourTheReasonSaysWhich) {
    const PIXELFORMATDESCRIPTOR gdi_only = format(PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER, 8, 8, 8, 8);
    const PIXELFORMATDESCRIPTOR to_bitmap = format(PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER, 8, 8, 8, 8);
    const PIXELFORMATDESCRIPTOR high_colour = format(k_window_gl | PFD_DOUBLEBUFFER, 5, 6, 5, 0);
    const PIXELFORMATDESCRIPTOR no_alpha = format(k_window_gl | PFD_DOUBLEBUFFER, 8, 8, 8, 0);
    const PIXELFORMATDESCRIPTOR single = format(k_window_gl, 8, 8, 8, 8);
    // Only wanted has 8 bits in every channel and double-buffering. single lacks the double
    // buffer, no_alpha lacks alpha, and deep has 10-bit colour.
    const PIXELFORMATDESCRIPTOR wanted = format(k_window_gl | PFD_DOUBLEBUFFER, 8, 8, 8, 8);
    const PIXELFORMATDESCRIPTOR deep = format(k_window_gl | PFD_DOUBLEBUFFER, 10, 10, 10, 2);
    const struct {
        std::vector<PIXELFORMATDESCRIPTOR> formats;
        std::string reason;
    } cases[] = {
        {{}, "no OpenGL on this display: none of its 0 pixel formats draws with OpenGL into a window"},
        {{gdi_only, to_bitmap}, "no OpenGL on this display: none of its 2 pixel formats draws with OpenGL into a window"},
        {{high_colour, no_alpha, single, deep},
         "no pixel format with the colour asked for (8/8/8/8 RGBA: 8 bits each of red, green, blue and alpha, "
         "double-buffered) among the display's 4 OpenGL pixel formats; the screen's depth is 16 bits"},
        {{high_colour, wanted}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // The 16 passed here is the screen depth that the third reason reports.
        const std::string reason = pixel_format_failure(c.formats, 16);
        // Only the start of the reason is compared, so more text may follow it. The next line
        // keeps an expected empty reason from matching a real one.
        EXPECT_EQ(c.reason, reason.substr(0, c.reason.size()));
        EXPECT_EQ(c.reason.empty(), reason.empty());
    }
}
