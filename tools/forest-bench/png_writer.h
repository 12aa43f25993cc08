#pragma once
#include <string>

// Reads the back buffer of the current OpenGL context (width x height RGB)
// and writes it as a PNG file, top row first. False on failure.
bool save_back_buffer_png(const std::string& path, int width, int height);
