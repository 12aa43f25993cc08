#pragma once
// The stacks of SDL 1.2 and OpenGL that the tests run on (scripts/with-stack.sh
// names the stack in FOREST_STACK), and how to tell that a process really runs
// on the one it was started on rather than on a fallback.
#include <string>

// The stack of this test run: FOREST_STACK, or "classic" when it is not set.
std::string current_stack();

// Whether maps (the text of a /proc/PID/maps) lists a file whose name, the
// part after the last slash, starts with name ("libSDL2-2.0.so").
bool maps_library(const std::string& maps, const std::string& name);

// Empty when a process whose mapped files are maps (the text of its
// /proc/PID/maps) and whose OpenGL renderer string is renderer (empty: not
// known, not checked) runs on stack; otherwise what does not fit.
std::string stack_mismatch(const std::string& stack, const std::string& maps, const std::string& renderer);

// The depth buffer, in bits, that the stack's driver grants the program's
// window (Mesa 22.3 under Xvfb): the 32 bits asked for, or zink's 24.
int stack_depth_bits(const std::string& stack);
