#pragma once
#include <cstddef>

class picture_work;
class texture;

// Loads a picture into t, choosing the loader by the last three characters of
// the name (BMP/bmp, PCX/pcx, TGA/tga, JPG/jpg). Any pixels t held are
// released first. Returns false after logging one error line; t then holds
// no pixel data and stays usable for the next attempt. A load that is asked
// to stop (stop_requested) returns false without a line. work, when given,
// receives what decoding the picture took.
bool load_image(const char* name, texture* t, picture_work* work = nullptr);

// The same for the size bytes at data, as if they were the file of that
// name: the same course, log lines and result, through the same code.
bool decode_image(const unsigned char* data, std::size_t size, const char* name, texture* t,
                  picture_work* work = nullptr);

// Reverses the row order of t's pixels in place.
void flip_vertical(texture* t);

bool load_tga(const char* name, texture* t);
bool loadUncompressedTGA(const char* name, texture* t);
bool loadCompressedTGA(const char* name, texture* t);
bool load_uncompressed_8bit_tga(const char* name, texture* t);
// Takes the alpha channel of t (RGB or RGBA, same size) from a colour-mapped TGA.
bool load_alpha_tga(const char* name, texture* t);

bool load_bmp(const char* name, texture* t);
bool load24bitBMP(const char* name, texture* t);
bool load8bitBMP(const char* name, texture* t);

bool load_pcx(const char* name, texture* t);

bool load_jpg(const char* name, texture* t);
