#include "render/texture.h"

#include "base/logger.h"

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

// gluBuild2DMipmaps of a picture whose bytes are all zero and whose sides are
// powers of two within the size limit gives every level, down to 1 x 1, zero
// texels: the impostor pictures start so. Giving those levels straight from
// the zero buffer makes the same texture without GLU filtering each level.
// False (nothing done) for any other picture.
bool upload_zero_mipmaps(const image& picture, GLenum format) {
    int width = picture.m_width, height = picture.m_height;
    if (!is_power_of_two(width) || !is_power_of_two(height)) return false;
    const int bytes_per_pixel = format == GL_RGBA ? 4 : 3;
    if (picture.m_bpp != bytes_per_pixel * 8) return false;
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    if (width > max_size || height > max_size) return false;
    size_t row = static_cast<size_t>(width) * bytes_per_pixel;
    if (picture.m_row_alignment == 4) row = (row + 3) / 4 * 4;
    if (!all_zero(picture.m_data, row * height)) return false;
    // Every smaller level needs fewer bytes than level 0, so the same buffer serves.
    for (int level = 0;; ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, height, 0, format, GL_UNSIGNED_BYTE, picture.m_data);
        if (width == 1 && height == 1) break;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return true;
}

// A 32-bit picture with a side past its m_max_side is given to GLU as a copy
// scaled down to at most that side, so that the texture holds no more texels
// than that. False (nothing done) for any other picture, or when the copy
// cannot be had: the picture is then uploaded whole.
bool upload_reduced(const texture& picture, GLenum format) {
    const int most = picture.m_max_side;
    if (format != GL_RGBA || most <= 0 || (picture.m_width <= most && picture.m_height <= most)) return false;
    const int width = picture.m_width < most ? picture.m_width : most;
    const int height = picture.m_height < most ? picture.m_height : most;
    std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[static_cast<size_t>(width) * height * 4]);
    if (!copy) return false;
    if (gluScaleImage(format, picture.m_width, picture.m_height, GL_UNSIGNED_BYTE, picture.m_data, width, height,
                      GL_UNSIGNED_BYTE, copy.get()) != 0)
        return false;
    g_log.info("texture (width %d, height %d) is drawn from a copy of %d x %d", picture.m_width, picture.m_height,
               width, height);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, width, height, format, GL_UNSIGNED_BYTE, copy.get());
    return true;
}

}  // namespace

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
    if (!upload_zero_mipmaps(*this, format) && !upload_reduced(*this, format))
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, m_width, m_height, format, GL_UNSIGNED_BYTE, m_data);
    glPixelStorei(GL_UNPACK_ALIGNMENT, old_alignment);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_format == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    g_log.info("texture (width %d, height %d) binded to %d", m_width, m_height, m_id);
    if (!m_keep_pixels) set_data(nullptr);
}
