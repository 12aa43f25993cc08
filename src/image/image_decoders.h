#pragma once
#include <cstddef>

class texture;

// The parsing cores of the image loaders: bytes in, picture out. Each takes
// the whole file in memory; name is only used in the log lines. They log one
// error line and return false on any fault (m_data is then null), and log
// nothing on success: the file loaders of image_loader.h read the file, add
// the "loading" and "loaded" lines and call these. Safe on any input.

// Picks the TGA decoder from the 12-byte header, as load_tga does.
bool decode_tga(const unsigned char* data, size_t size, const char* name, texture* t);
bool decode_uncompressed_tga(const unsigned char* data, size_t size, const char* name, texture* t);
bool decode_compressed_tga(const unsigned char* data, size_t size, const char* name, texture* t);
bool decode_8bit_tga(const unsigned char* data, size_t size, const char* name, texture* t);
// Takes the alpha channel of t's RGB or RGBA picture from a colour-mapped
// TGA; t is left untouched on failure.
bool decode_alpha_tga(const unsigned char* data, size_t size, const char* name, texture* t);

// Picks the BMP decoder from the headers, as load_bmp does.
bool decode_bmp(const unsigned char* data, size_t size, const char* name, texture* t);
bool decode_24bit_bmp(const unsigned char* data, size_t size, const char* name, texture* t);
bool decode_8bit_bmp(const unsigned char* data, size_t size, const char* name, texture* t);

bool decode_pcx(const unsigned char* data, size_t size, const char* name, texture* t);

// JPEG through libjpeg's memory source; the picture ends bottom row first.
bool decode_jpg(const unsigned char* data, size_t size, const char* name, texture* t);
