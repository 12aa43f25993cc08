// Cost of giving an impostor picture its first texture: a zero-filled
// 128 x 128 RGBA buffer with all its mipmap levels, as texture::upload does
// it, against gluBuild2DMipmaps of the same buffer. Needs an X display.
#include "platform/sdl_app.h"
#include "render/texture.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

namespace {

// The program's window, 128 x 128, with the pointer left free; open until
// the process ends.
bool open_window() {
    static sdl_app* window = nullptr;
    if (window) return true;
    auto* opening = new sdl_app();
    opening->m_screen_width = opening->m_screen_height = 128;
    if (!opening->open_window()) {
        delete opening;
        return false;
    }
    window = opening;
    return true;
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
