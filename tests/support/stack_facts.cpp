/*
 * Holds, for each named stack, the libraries a process on it must and must not have mapped, how
 * its GL_RENDERER string starts and its depth bits, and checks a process's maps and renderer text
 * against them. Every lookup goes by exact name through find_stack. An unknown name gives a
 * message from stack_mismatch and 0 from stack_depth_bits.
 */
#include "stack_facts.h"

#include <cstdlib>
#include <vector>

namespace {

struct stack_facts {
    const char* name;
    std::vector<const char*> mapped;      // libraries the process must have mapped
    std::vector<const char*> not_mapped;  // ... and must not
    const char* renderer;                 // how GL_RENDERER starts
    int depth_bits;
};

// Measured on Debian 12 under Xvfb. Mesa's drivers live in one file under
// several names: llvmpipe and softpipe are both swrast_dri.so.
const stack_facts k_stacks[] = {
    {"classic", {"libSDL-1.2.so", "swrast_dri.so"}, {"libSDL2-2.0.so", "zink_dri.so", "libvulkan_lvp.so"}, "llvmpipe",
     32},
    {"sdl12-compat", {"libSDL-1.2.so", "libSDL2-2.0.so", "swrast_dri.so"}, {"zink_dri.so", "libvulkan_lvp.so"},
     "llvmpipe", 32},
    {"zink", {"libSDL-1.2.so", "zink_dri.so", "libvulkan_lvp.so"}, {"libSDL2-2.0.so", "swrast_dri.so"}, "zink", 24},
    {"softpipe", {"libSDL-1.2.so", "swrast_dri.so"}, {"libSDL2-2.0.so", "zink_dri.so", "libvulkan_lvp.so"}, "softpipe",
     32},
};

const stack_facts* find_stack(const std::string& name) {
    for (const stack_facts& s : k_stacks)
        if (name == s.name) return &s;
    return nullptr;
}

}  // namespace

bool maps_library(const std::string& maps, const std::string& name) {
    // A match of "/name" counts only when no further slash comes before the end of its line, so
    // name begins the file part of the path: "/usr/lib/dri/swrast_dri.so\n" matches
    // "swrast_dri.so", but "/opt/swrast_dri.so/x\n" does not.
    for (size_t at = maps.find("/" + name); at != std::string::npos; at = maps.find("/" + name, at + 1))
        if (maps.find('/', at + 1) >= maps.find('\n', at)) return true;
    return false;
}

std::string current_stack() {
    const char* stack = std::getenv("FOREST_STACK");
    // A FOREST_STACK that is set but empty also means classic.
    return stack && *stack ? stack : "classic";
}

std::string stack_mismatch(const std::string& stack, const std::string& maps, const std::string& renderer) {
    const stack_facts* s = find_stack(stack);
    if (!s) return "unknown stack " + stack;
    std::string wrong;
    for (const char* lib : s->mapped)
        if (!maps_library(maps, lib)) wrong += std::string(" ") + lib + " is not mapped;";
    for (const char* lib : s->not_mapped)
        if (maps_library(maps, lib)) wrong += std::string(" ") + lib + " is mapped;";
    // rfind from position 0 tests only whether renderer starts with the expected text; an empty
    // renderer skips the check.
    if (!renderer.empty() && renderer.rfind(s->renderer, 0) != 0)
        wrong += " the renderer is \"" + renderer + "\", not " + s->renderer + ";";
    // Each fault starts with a space and ends with a semicolon, so a zink run with swrast loaded
    // reads "not on zink: swrast_dri.so is mapped;".
    return wrong.empty() ? "" : "not on " + stack + ":" + wrong;
}

int stack_depth_bits(const std::string& stack) {
    const stack_facts* s = find_stack(stack);
    return s ? s->depth_bits : 0;
}
