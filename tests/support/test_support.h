#pragma once
// Small helpers shared by the test programs: files, the log, and an OpenGL
// window for the tests that need a real context.
#include "byte_output.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;  // Xlib's, without Xlib's header

namespace test_support {

using file_writers::bytes;
using file_writers::write_file;

std::string read_file(const std::string& path);
bool write_text(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);

// The log of the current working directory ("log.txt"), read as text.
std::string read_log();
void clear_log();
std::vector<std::string> log_lines();
int count_log_errors();

// Opens (once per process) the program's OpenGL window (sdl_app) at the
// given size, leaving the pointer and keyboard free. Fails, with the
// program's reason in *why, when it cannot be had (no X display, say): GL
// tests must not pass silently without one.
bool open_gl_window(std::string* why, int width = 800, int height = 450);

// X windows (test_support_x11.cpp; not on Windows).

// The title that the X server holds for this process's SDL window.
std::string sdl_window_title_from_x();

// X windows of other processes (the real forest binary under test), through
// the display in DISPLAY. 0 when not found.
unsigned long find_window_by_title_prefix(const std::string& prefix);
// Opens the X display of that name (empty: the one in DISPLAY) with X errors
// ignored from then on in the whole process, for windows that vanish while
// a test looks at them; null when it cannot be reached.
Display* open_x_display(const std::string& name);
// The first window at or under window, depth first, whose title starts with
// prefix or, with by_class, whose class does (for a window that names itself
// in UTF-8 alone). 0 when none does.
unsigned long find_window_under(Display* d, unsigned long window, const std::string& prefix, bool by_class);
std::string window_title(unsigned long window);
// Asks the window to close as a window manager does (WM_DELETE_WINDOW).
bool send_close_request(unsigned long window);
// The window's pixels as RGB rows, top row first.
bool grab_window_rgb(unsigned long window, int* width, int* height, std::vector<uint8_t>* rgb);
// Saves RGB rows (top row first) as a binary PPM, for looking at a failure.
bool write_ppm(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

// Processes (test_support_posix.cpp; not on Windows).

// A child process: argv run in cwd with extra environment entries
// ("NAME=value"; "NAME=" removes NAME), standard output and error written to
// files. Returns the pid, or -1.
int spawn_process(const std::vector<std::string>& argv, const std::string& cwd,
                  const std::vector<std::string>& environment, const std::string& out_path,
                  const std::string& err_path);
// Waits up to timeout seconds; true with the exit status when it ended
// normally, false when it is still running (or was killed by a signal).
bool wait_for_exit(int pid, double timeout, int* exit_status);
void kill_process(int pid);
// Runs a shell command line; its exit status.
int run_shell(const std::string& command);

// Polls every 50 ms until predicate() holds or timeout seconds pass.
bool wait_until(double timeout, const std::function<bool()>& predicate);
// The seconds a test waits for what should come at once (a window, a frame,
// the exit after Escape or a close): room for a machine many times slower
// than ours, or busy with other work. A test checks that it comes; how soon
// it comes is measured by forest-bench and scripts/hostile-flight.sh.
constexpr double k_patience = 60;
std::string forest_binary();  // build/forest

// Path of a file in tests/data.
std::string data_path(const std::string& name);
// Copies a file or folder of tests/data into the working directory under
// the same name, once (the readers open nothing outside the working
// directory), and returns that name.
std::string copy_in(const std::string& name);
// The same for a file or folder of the generated assets (build/data).
std::string copy_generated(const std::string& name);

// Little-endian writers for building binary fixtures.
using file_writers::put_f32;
using file_writers::put_i16;
using file_writers::put_i32;
using file_writers::put_text;
using file_writers::put_u16;
using file_writers::put_u32;
using file_writers::put_u8;

}  // namespace test_support
