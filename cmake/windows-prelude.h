// Read before every source of the Windows build (cmake/windows.cmake): the
// system's header, whose macros "near" and "far" (left from 16-bit Windows,
// and defined to nothing) would take the place of any variable or function
// so named, without them. <windows.h> reaches most sources through OpenGL's
// header.
#pragma once
#include <windows.h>
#undef near
#undef far
