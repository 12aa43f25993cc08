#include "png_writer.h"

#include "png_file.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstring>
#include <vector>

bool save_back_buffer_png(const std::string& path, int width, int height) {
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> pixels(row * height);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    // OpenGL rows run from the bottom up, PNG rows from the top down; the
    // frame's alpha (0 where only the clear colour shows) is not part of the picture.
    std::vector<uint8_t> picture(pixels.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(&picture[(height - 1 - y) * row], &pixels[y * row], row);
    for (size_t i = 3; i < picture.size(); i += 4) picture[i] = 255;
    return write_png(path, width, height, picture);
}
