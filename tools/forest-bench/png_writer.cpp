/*
 * Reads the current OpenGL back buffer as tightly packed RGB and writes it through write_png as a
 * PNG, flipping the rows and adding opaque alpha on the way. save_back_buffer_png chains the two
 * steps.
 */
#include "png_writer.h"

#include "png_file.h"

#include <GL/gl.h>

std::vector<uint8_t> read_back_buffer(int width, int height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    glReadBuffer(GL_BACK);
    // Alignment 1 keeps the rows unpadded to match the buffer's size; at OpenGL's default of 4, a
    // width of 5 (15 bytes a row) would pad each row and overrun it.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

bool write_frame_png(const std::string& path, int width, int height, const uint8_t* rgb) {
    // OpenGL rows run from the bottom up, PNG rows from the top down; the
    // picture is opaque.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        // PNG row y comes from input row height-1-y: with height 4, PNG row 0 reads input row 3.
        const uint8_t* from = rgb + static_cast<size_t>(height - 1 - y) * width * 3;
        uint8_t* to = &rgba[static_cast<size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x, from += 3, to += 4) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 255;
        }
    }
    return write_png(path, width, height, rgba);
}

bool save_back_buffer_png(const std::string& path, int width, int height) {
    const std::vector<uint8_t> rgb = read_back_buffer(width, height);
    return write_frame_png(path, width, height, rgb.data());
}
