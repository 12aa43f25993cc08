#pragma once
// Shared by the fuzz targets: each input goes to the real loaders through a
// file in the working directory (fuzz.sh runs every target in a scratch
// directory of its own, where log.txt is a link to /dev/null).
#include <cstddef>
#include <cstdint>

class texture;

// Writes the input bytes to name; aborts when the file cannot be written,
// since every later result would be meaningless.
void write_input(const char* name, const uint8_t* data, size_t size);

// Aborts unless a loader's result is coherent: a picture it accepted has
// sizes in range and pixels; a picture it refused holds none.
void check_result(bool loaded, const texture& picture);

// Writes the input to name, loads it with load_image and checks the result.
// Aborts when the decoding took more work than its picture allows (time is
// measured by the decoders' own count, not the clock), or when decoding the
// same bytes from memory gives another result. Returns whether it loaded.
bool load_and_check(const char* name, const uint8_t* data, size_t size, texture* picture);
