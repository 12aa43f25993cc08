// The forest program with two additions for the end-to-end tests, so a test
// can read what each frame showed:
// - every window caption is also appended, one per line, to "captions.txt";
// - after each frame's input step, the camera's viewing direction and
//   g_pitch are appended to "views.txt" as "x y z pitch" (the view that frame
//   draws).
// Both files are in the working directory.
#include "core/run_forest.h"
#include "platform/camera.h"
#include "platform/sdl_app.h"

#include <cstdio>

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
};

}  // namespace

int main(int, char**) { return run_forest(new recording_app()); }
