/*
 * Reads colour rectangles and single depths from the current OpenGL back buffer, sets the read
 * state around each read and puts it back after, and reverses row order between OpenGL's
 * bottom-first rows and files' top-first ones.
 */
#include "read_back.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

namespace {

// Reads from the back buffer with rows packed tightly, then puts back the
// read buffer and pack alignment it found.
template <typename Read>
void read_from_back_buffer(Read read) {
    GLint buffer = GL_BACK, alignment = 4;
    glGetIntegerv(GL_READ_BUFFER, &buffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glReadBuffer(GL_BACK);
    // Alignment 1 keeps rows tight: a 5-pixel RGB row is 15 bytes, which alignment 4 would pad to
    // 16 and overrun the unpadded vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    read();
    // Restored in reverse order of setting, so the caller's state comes back whole.
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glReadBuffer(static_cast<GLenum>(buffer));
}

}  // namespace

std::vector<uint8_t> read_back_pixels(int x, int y, int width, int height, int bytes_per_pixel) {
    // Negative sizes clamp to zero, giving an empty vector and no GL call.
    std::vector<uint8_t> pixels(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)) *
                                static_cast<size_t>(bytes_per_pixel));
    if (pixels.empty()) return pixels;
    read_from_back_buffer([&] {
        glReadPixels(x, y, width, height, bytes_per_pixel == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    });
    return pixels;
}

float read_back_depth(int x, int y) {
    float depth = 0;
    read_from_back_buffer([&] { glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth); });
    return depth;
}

std::vector<uint8_t> flip_rows(const std::vector<uint8_t>& rows, int width, int height, int bytes_per_pixel) {
    const size_t row = static_cast<size_t>(width) * static_cast<size_t>(bytes_per_pixel);
    if (width <= 0 || height <= 0 || rows.size() != row * static_cast<size_t>(height)) return {};
    std::vector<uint8_t> flipped(rows.size());
    // Row y lands at height-1-y: with height 3, row 0 goes to 2 and row 1 stays.
    for (int y = 0; y < height; ++y)
        std::memcpy(&flipped[static_cast<size_t>(height - 1 - y) * row], &rows[static_cast<size_t>(y) * row], row);
    return flipped;
}
