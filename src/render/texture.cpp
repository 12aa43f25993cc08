#include "render/texture.h"

#include "core/logger.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>
#include <new>

image::image() : m_width(0), m_height(0), m_bpp(0), m_format(0), m_data(nullptr), m_row_alignment(1) { m_name[0] = '\0'; }

image::~image() {
    delete[] m_data;
    m_data = nullptr;
}

unsigned char* image::allocate(int width, int height, int bpp) {
    delete[] m_data;
    m_data = nullptr;
    const long long size = static_cast<long long>(width) * height * bpp / 8;
    if (width < 0 || height < 0 || bpp < 0 || size > 0x7fffffffLL) {
        g_log.error("Unable to allocate memory for texture");
        return nullptr;
    }
    m_data = new (std::nothrow) unsigned char[size > 0 ? size : 1];
    if (!m_data) {
        g_log.error("Unable to allocate memory for texture");
        return nullptr;
    }
    std::memset(m_data, 0, size > 0 ? size : 1);
    m_row_alignment = 1;
    m_width = width;
    m_height = height;
    m_bpp = bpp;
    return m_data;
}

unsigned char* image::allocate_bytes(int size) {
    delete[] m_data;
    m_data = nullptr;
    if (size < 0) {
        g_log.error("Unable to allocate memory for texture");
        return nullptr;
    }
    m_data = new (std::nothrow) unsigned char[size > 0 ? size : 1];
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

texture::texture() : m_id(0) {}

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
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, m_width, m_height, format, GL_UNSIGNED_BYTE, m_data);
    glPixelStorei(GL_UNPACK_ALIGNMENT, old_alignment);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_format == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    g_log.info("texture (width %d, height %d) binded to %d", m_width, m_height, m_id);
}
