#include "test_support.h"

#include "platform/sdl_app.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace test_support {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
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

std::string read_log() {
    // As text: on Windows the log's lines end in CR LF, read as "\n".
    std::ifstream in("log.txt");
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void clear_log() {
    std::remove("log.txt");
    // On Windows a file that a process holds open (the log's lock, which the
    // test program's g_log keeps) stays until its last handle is closed,
    // deleted or not: it is emptied instead.
    if (file_exists("log.txt")) std::ofstream("log.txt", std::ios::trunc);
}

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
    static sdl_app* window = nullptr;
    static std::string failure;
    if (window) return true;
    if (failure.empty()) {
        // The program's own window code: its buffer sizes, its depth buffer
        // fallback and its reasons. The pointer and keyboard stay free. The
        // window stays open until the process ends.
        auto* opening = new sdl_app();
        opening->m_screen_width = width;
        opening->m_screen_height = height;
        if (opening->open_window()) {
            window = opening;
            return true;
        }
        failure = opening->m_init_failure;
        delete opening;
    }
    if (why) *why = failure;
    return false;
}

bool write_ppm(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    std::fwrite(rgb.data(), 1, rgb.size(), f);
    return std::fclose(f) == 0;
}

bool wait_until(double timeout, const std::function<bool()>& predicate) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string forest_binary() { return std::string(FOREST_BINARY_DIR) + "/forest"; }

std::string data_path(const std::string& name) { return std::string(FOREST_TEST_DATA_DIR) + "/" + name; }

static std::string copy_from(const std::string& from, const std::string& name) {
    const std::filesystem::path to(name);
    if (to.has_parent_path()) std::filesystem::create_directories(to.parent_path());
    std::error_code ignored;
    std::filesystem::copy(from + "/" + name, to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing,
                          ignored);
    return name;
}

std::string copy_in(const std::string& name) { return copy_from(FOREST_TEST_DATA_DIR, name); }

std::string copy_generated(const std::string& name) {
    return copy_from(std::string(FOREST_BINARY_DIR) + "/data", name);
}

}  // namespace test_support
