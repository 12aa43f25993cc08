/*
 * Turns a painted picture into file bytes and writes them. write_tga walks the rows bottom first
 * and reorders each pixel to B G R, with alpha fourth when asked for, before the TGA encoder packs
 * them. write_jpeg hands the RGB channels to the JPEG encoder one row at a time through a
 * callback. Both return what write_file reports.
 */
#include "picture.h"

#include "jpeg_writer.h"
#include "tga_writer.h"

bool write_tga(const std::string& path, const picture& p, bool alpha) {
    const size_t channels = alpha ? 4 : 3;
    file_writers::bytes pixels;
    pixels.reserve(static_cast<size_t>(p.width) * p.height * channels);
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.at(x, y);
            pixels.insert(pixels.end(), {c[2], c[1], c[0]});
            if (alpha) pixels.push_back(c[3]);
        }
    }
    // Three channels give a depth of 24 bits and four give 32; the final argument is 8 only when
    // alpha bytes follow.
    const int depth = static_cast<int>(8 * channels);
    return file_writers::write_file(path, file_writers::tga_true_colour(2, p.width, p.height, depth, pixels,
                                                                        alpha ? 8 : 0));
}

bool write_jpeg(const std::string& path, const picture& p, int quality) {
    file_writers::jpeg_options options;
    options.quality = quality;
    // Fills the encoder's buffer for row y with width x 3 bytes, R G B in the picture's order; the
    // alpha byte is dropped.
    auto fill_row = [&](int y, JSAMPLE* row) {
        for (int x = 0; x < p.width; ++x)
            for (int k = 0; k < 3; ++k) row[static_cast<size_t>(x) * 3 + k] = p.at(x, y)[k];
    };
    return file_writers::write_file(path,
                                    file_writers::jpeg_from_rows(p.width, p.height, JCS_RGB, 3, fill_row, options));
}
