#pragma once
// Why no OpenGL window can be had on Windows, told from the pixel formats a
// window of the display offers.
#include <string>
#include <vector>

#include <windows.h>

// The display's pixel formats, as a hidden window of it describes them.
std::vector<PIXELFORMATDESCRIPTOR> display_pixel_formats(int* screen_depth);

// Why none of formats serves the program's window: none draws with OpenGL
// into a window, in RGBA; or none of those is double-buffered with 8 bits
// each of red, green, blue and alpha. Empty when one serves.
std::string pixel_format_failure(const std::vector<PIXELFORMATDESCRIPTOR>& formats, int screen_depth);
