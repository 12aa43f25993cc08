// The forest program with one addition for the end-to-end tests: every
// window caption is also appended, one per line, to "captions.txt" in the
// working directory, so a test can read the exact caption of each frame.
#include "core/run_forest.h"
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
};

}  // namespace

int main(int, char**) { return run_forest(new recording_app()); }
