#include "test_support.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace test_support {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool write_file(const std::string& path, const bytes& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

bool write_text(const std::string& path, const std::string& text) {
    return write_file(path, bytes(text.begin(), text.end()));
}

bool file_exists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

std::string read_log() { return read_file("log.txt"); }

void clear_log() { std::remove("log.txt"); }

std::vector<std::string> log_lines() {
    std::vector<std::string> lines;
    std::istringstream in(read_log());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int count_log_errors() {
    int n = 0;
    for (const std::string& line : log_lines())
        if (line.rfind("<!> ", 0) == 0) ++n;
    return n;
}

bool open_gl_window(std::string* why, int width, int height) {
    static bool opened = false;
    static std::string failure;
    if (opened) return true;
    if (!failure.empty()) {
        if (why) *why = failure;
        return false;
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        failure = "no X display (DISPLAY is not set); run the tests through ./test.sh, which starts Xvfb";
        if (why) *why = failure;
        return false;
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        failure = std::string("SDL_Init failed: ") + SDL_GetError();
        if (why) *why = failure;
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 32);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    if (!SDL_SetVideoMode(width, height, 32, SDL_OPENGL)) {
        failure = std::string("SDL_SetVideoMode failed: ") + SDL_GetError();
        if (why) *why = failure;
        return false;
    }
    opened = true;
    return true;
}

std::string sdl_window_title_from_x() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1) return "<no window info>";
    info.info.x11.lock_func();
    char* name = nullptr;
    std::string title = "<no name>";
    if (XFetchName(info.info.x11.display, info.info.x11.wmwindow, &name) && name) {
        title = name;
        XFree(name);
    }
    info.info.x11.unlock_func();
    return title;
}

std::string data_path(const std::string& name) { return std::string(FOREST_TEST_DATA_DIR) + "/" + name; }

void put_u8(bytes& b, unsigned v) { b.push_back(static_cast<uint8_t>(v)); }
void put_u16(bytes& b, unsigned v) {
    put_u8(b, v & 0xff);
    put_u8(b, (v >> 8) & 0xff);
}
void put_u32(bytes& b, uint32_t v) {
    put_u16(b, v & 0xffff);
    put_u16(b, v >> 16);
}
void put_i16(bytes& b, int v) { put_u16(b, static_cast<uint16_t>(static_cast<int16_t>(v))); }
void put_i32(bytes& b, int32_t v) { put_u32(b, static_cast<uint32_t>(v)); }
void put_f32(bytes& b, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    put_u32(b, u);
}
void put_text(bytes& b, const char* text, size_t width) {
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < width; ++i) put_u8(b, i < n ? static_cast<uint8_t>(text[i]) : 0);
}

}  // namespace test_support
