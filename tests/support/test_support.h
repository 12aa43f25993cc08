#pragma once
// Small helpers shared by the test programs: files, the log, and an OpenGL
// window for the tests that need a real context.
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

using bytes = std::vector<uint8_t>;

std::string read_file(const std::string& path);
bool write_file(const std::string& path, const bytes& data);
bool write_text(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);

// The log of the current working directory ("log.txt").
std::string read_log();
void clear_log();
std::vector<std::string> log_lines();
int count_log_errors();

// Opens (once per process) an SDL OpenGL window of the given size with the
// program's buffer sizes. Fails, with the reason in *why, when no X display
// is available: GL tests must not pass silently without one.
bool open_gl_window(std::string* why, int width = 800, int height = 450);

// The title that the X server holds for this process's SDL window.
std::string sdl_window_title_from_x();

// Path of a file in tests/data.
std::string data_path(const std::string& name);

// Little-endian writers for building binary fixtures.
void put_u8(bytes& b, unsigned v);
void put_u16(bytes& b, unsigned v);
void put_u32(bytes& b, uint32_t v);
void put_i16(bytes& b, int v);
void put_i32(bytes& b, int32_t v);
void put_f32(bytes& b, float v);
void put_text(bytes& b, const char* text, size_t width);  // zero padded

}  // namespace test_support
