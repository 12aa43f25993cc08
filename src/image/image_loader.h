#pragma once

class texture;

// Loads a picture into t, choosing the loader by the last three characters of
// the name (BMP/bmp, PCX/pcx, TGA/tga, JPG/jpg). Any pixels t held are
// released first. Returns false after logging one error line; t then holds
// no pixel data and stays usable for the next attempt.
bool load_image(const char* name, texture* t);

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

// While one lives, the pictures loaded share one fixed allowance (the skins
// of a model): together they may take what one picture may take alone, the
// allowance plus a multiple of the size of each file. Scopes nest; without
// one, every picture has the whole allowance to itself.
class shared_picture_allowance {
public:
    shared_picture_allowance();
    ~shared_picture_allowance();
    shared_picture_allowance(const shared_picture_allowance&) = delete;
    shared_picture_allowance& operator=(const shared_picture_allowance&) = delete;

    unsigned long long m_left;  // bytes of the allowance not yet taken

private:
    shared_picture_allowance* m_outer;
};
