#include "render/texture.h"

#include "base/logger.h"
#include "render/picture_scaling.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>
#include <memory>
#include <new>

image::image()
    : m_width(0), m_height(0), m_bpp(0), m_format(0), m_data(nullptr), m_row_alignment(1), m_keep_pixels(true) {
    m_name[0] = '\0';
}

image::~image() {
    delete[] m_data;
    m_data = nullptr;
}

unsigned char* image::allocate(int width, int height, int bpp) {
    const bool sides = width >= 0 && height >= 0 && bpp >= 0;
    const unsigned long long pixels = sides ? static_cast<unsigned long long>(width) * height : 0;
    const bool fits = sides && (bpp == 0 || pixels <= 8ULL * 0x7fffffffULL / static_cast<unsigned>(bpp));
    if (!allocate_bytes(fits ? static_cast<int>(pixels * static_cast<unsigned>(bpp) / 8) : -1)) return nullptr;
    m_width = width;
    m_height = height;
    m_bpp = bpp;
    return m_data;
}

unsigned char* image::allocate_bytes(int size) {
    delete[] m_data;
    m_data = size >= 0 ? new (std::nothrow) unsigned char[size > 0 ? size : 1] : nullptr;
    if (!m_data) {
        g_log.error("Unable to allocate memory for texture");
        return nullptr;
    }
    std::memset(m_data, 0, size > 0 ? size : 1);
    m_row_alignment = 1;
    return m_data;
}

void image::set_data(unsigned char* buffer) {
    if (buffer != m_data) delete[] m_data;
    m_data = buffer;
}

texture::texture() : m_id(0), m_max_side(0) {}

namespace {

bool is_power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

bool all_zero(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

// The sides a picture is uploaded at: GLU's power-of-two sides
// (upload_side) and, for a 32-bit picture with a limit (m_max_side), at most
// that limit each. *reduced tells whether the limit made them smaller.
void upload_sides(const texture& picture, GLenum format, int* width, int* height, bool* reduced) {
    *width = static_cast<int>(upload_side(picture.m_width));
    *height = static_cast<int>(upload_side(picture.m_height));
    const int most = picture.m_max_side;
    *reduced = format == GL_RGBA && most > 0 && (picture.m_width > most || picture.m_height > most);
    if (!*reduced) return;
    if (*width > most) *width = most;
    if (*height > most) *height = most;
}

// gluBuild2DMipmaps of a picture whose bytes are all zero and whose sides are
// powers of two within the size limit gives every level, down to 1 x 1, zero
// texels: the impostor pictures start so. Giving those levels straight from
// the zero buffer makes the same texture without GLU filtering each level,
// from the picture's upload sides down (a reduced copy of zeros is zeros).
// False (nothing done) for any other picture.
bool upload_zero_mipmaps(const texture& picture, GLenum format) {
    if (!is_power_of_two(picture.m_width) || !is_power_of_two(picture.m_height)) return false;
    const int bytes_per_pixel = format == GL_RGBA ? 4 : 3;
    if (picture.m_bpp != bytes_per_pixel * 8) return false;
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    if (picture.m_width > max_size || picture.m_height > max_size) return false;
    size_t row = static_cast<size_t>(picture.m_width) * bytes_per_pixel;
    if (picture.m_row_alignment == 4) row = (row + 3) / 4 * 4;
    if (!all_zero(picture.m_data, row * picture.m_height)) return false;
    int width = 0, height = 0;
    bool reduced = false;
    upload_sides(picture, format, &width, &height, &reduced);
    if (reduced)
        g_log.info("texture (width %d, height %d) is drawn from a copy of %d x %d", picture.m_width,
                   picture.m_height, width, height);
    // Every smaller level needs fewer bytes than the picture, so the same buffer serves.
    for (int level = 0;; ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, height, 0, format, GL_UNSIGNED_BYTE, picture.m_data);
        if (width == 1 && height == 1) break;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return true;
}

// gluBuild2DMipmaps of the picture at its upload sides. GLU scales a picture
// whose sides are not those in one call, which takes a second for 6000 x
// 6000 pixels; scaled here first, the work is done a strip of rows at a time
// and stops when the program does. False when it stopped. A picture GLU
// would shrink further to fit the driver's largest texture, or whose scaled
// copy finds no memory, is left to GLU whole.
bool build_mipmaps(texture& picture, GLenum format) {
    int width = 0, height = 0;
    bool reduced = false;
    upload_sides(picture, format, &width, &height, &reduced);
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    const bool scaled = width != picture.m_width || height != picture.m_height;
    const int bytes_per_pixel = format == GL_RGBA ? 4 : 3;
    std::unique_ptr<unsigned char[]> copy;
    if (scaled && width <= max_size && height <= max_size)
        copy.reset(new (std::nothrow) unsigned char[static_cast<size_t>(width) * height * bytes_per_pixel]);
    if (!copy) {
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, picture.m_width, picture.m_height, format, GL_UNSIGNED_BYTE,
                          picture.m_data);
        return true;
    }
    if (!scale_picture(picture.m_data, picture.m_width, picture.m_height, bytes_per_pixel, picture.m_row_alignment,
                       copy.get(), width, height))
        return false;
    if (reduced)
        g_log.info("texture (width %d, height %d) is drawn from a copy of %d x %d", picture.m_width,
                   picture.m_height, width, height);
    if (!picture.m_keep_pixels) picture.set_data(nullptr);  // the copy is all the upload needs
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, width, height, format, GL_UNSIGNED_BYTE, copy.get());
    return true;
}

}  // namespace

unsigned long long upload_side(int side) {
    if (side <= 1) return 1;
    unsigned long long power = 1;
    unsigned long long v = static_cast<unsigned long long>(side);
    while (v > 3) {
        v >>= 1;
        power <<= 1;
    }
    return v == 3 ? power * 4 : power * v;
}

void texture::upload() {
    glGenTextures(1, &m_id);
    if (!m_data) return;
    const GLenum format = m_format == 1 ? GL_RGBA : GL_RGB;
    glBindTexture(GL_TEXTURE_2D, m_id);
    // OpenGL's default unpacking assumes rows padded to 4 bytes; tell it how
    // our rows are really laid out, then restore its setting.
    GLint old_alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &old_alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, m_row_alignment == 4 ? 4 : 1);
    const bool built = upload_zero_mipmaps(*this, format) || build_mipmaps(*this, format);
    glPixelStorei(GL_UNPACK_ALIGNMENT, old_alignment);
    if (!built) return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_format == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Kept word for word, "binded" included: readers of the log match it.
    g_log.info("texture (width %d, height %d) binded to %d", m_width, m_height, m_id);
    if (!m_keep_pixels) set_data(nullptr);
}
