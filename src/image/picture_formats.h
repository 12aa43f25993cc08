#pragma once
// The loaders of each file format over an origin (a file of the data folder
// or bytes in memory). load_image and decode_image pick one by the last
// three characters of the name; load_tga and load_bmp then pick the format
// by the file's header.
#include "image/picture_source.h"
#include "image/picture_work.h"

class texture;

bool load_bmp_from(const picture_origin& origin, texture* t, picture_work* work);
bool load_pcx_from(const picture_origin& origin, texture* t, picture_work* work);
bool load_tga_from(const picture_origin& origin, texture* t, picture_work* work);
bool load_jpg_from(const picture_origin& origin, texture* t, picture_work* work);
