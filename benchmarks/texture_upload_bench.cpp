// Cost of giving an impostor picture its first texture: a zero-filled
// 128 x 128 RGBA buffer with all its mipmap levels, as texture::upload does
// it, against gluBuild2DMipmaps of the same buffer. Needs an X display.
#include "render/texture.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

bool open_window() {
    static bool opened = false;
    if (opened) return true;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || SDL_Init(SDL_INIT_VIDEO) < 0) return false;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    opened = SDL_SetVideoMode(128, 128, 32, SDL_OPENGL) != nullptr;
    return opened;
}

void BM_UploadZeroPicture128(benchmark::State& state) {
    if (!open_window()) {
        state.SkipWithError("no OpenGL window (set DISPLAY)");
        return;
    }
    texture t;
    t.allocate(128, 128, 32);
    t.m_format = 1;
    for (auto _ : state) {
        t.upload();
        glFinish();
    }
}
BENCHMARK(BM_UploadZeroPicture128);

void BM_GluBuild2DMipmapsZero128(benchmark::State& state) {
    if (!open_window()) {
        state.SkipWithError("no OpenGL window (set DISPLAY)");
        return;
    }
    texture t;
    t.allocate(128, 128, 32);
    for (auto _ : state) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, 128, 128, GL_RGBA, GL_UNSIGNED_BYTE, t.m_data);
        glFinish();
    }
}
BENCHMARK(BM_GluBuild2DMipmapsZero128);

}  // namespace
