// The forest program with two additions for the end-to-end tests, so a test
// can read what each frame showed:
// - every window caption is also appended, one per line, to "captions.txt";
// - after each frame's input step, the camera's viewing direction and
//   g_pitch are appended to "views.txt" as "x y z pitch" (the view that frame
//   draws).
// - the pictures of the first two frames, as drawn (the back buffer just
//   before it is shown), are written as "frame-0.ppm" and "frame-1.ppm"
//   (binary PPM, top row first).
// All files are in the working directory.
#include "platform/camera.h"
#include "platform/sdl_app.h"
#include "program/run_forest.h"
#include "read_back.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

class recording_app : public sdl_app {
public:
    void set_caption(const char* text) override {
        sdl_app::set_caption(text);
        if (std::FILE* f = std::fopen("captions.txt", "a")) {
            std::fprintf(f, "%s\n", text);
            std::fclose(f);
        }
    }
    void handle_input(camera* c) override {
        sdl_app::handle_input(c);
        const vec3 d = c->get_target() - c->get_position();
        if (std::FILE* f = std::fopen("views.txt", "a")) {
            std::fprintf(f, "%.6f %.6f %.6f %.6f\n", d.x, d.y, d.z, g_pitch);
            std::fclose(f);
        }
    }
    void swap_buffers() override {
        if (m_frame < 2) save_back_buffer("frame-" + std::to_string(m_frame) + ".ppm");
        ++m_frame;
        sdl_app::swap_buffers();
    }

private:
    void save_back_buffer(const std::string& path) const {
        const int w = m_screen_width, h = m_screen_height;
        const std::vector<uint8_t> rows = flip_rows(read_back_pixels(0, 0, w, h, 3), w, h, 3);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return;
        std::fprintf(f, "P6\n%d %d\n255\n", w, h);
        std::fwrite(rows.data(), 1, rows.size(), f);
        std::fclose(f);
    }

    int m_frame = 0;
};

}  // namespace

int main(int, char**) { return run_forest(new recording_app()); }
