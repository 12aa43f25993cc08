#pragma once
// The real forest binary, started as a person would start it, under the X
// display of the test run, and driven with xdotool.
#include "test_support.h"

#include <string>
#include <vector>

class forest_process {
public:
    // Starts binary (build/forest by default) in working_dir, with the given
    // command-line arguments.
    explicit forest_process(const std::string& working_dir, std::vector<std::string> environment = {},
                            const std::string& binary = test_support::forest_binary(),
                            const std::vector<std::string>& arguments = {});
    ~forest_process();

    // Waits for the window (its title starts with "fps: "); false on timeout.
    bool wait_for_window(double timeout = test_support::k_patience);
    std::string title() const;
    // xdotool with the given arguments (key, keydown, mousemove_relative, ...).
    bool xdotool(const std::string& arguments) const;
    // Waits for the exit; true with its status when it ended normally in time.
    bool wait_exit(double timeout, int* status);

    std::string stdout_text() const { return test_support::read_file(m_out); }
    std::string stderr_text() const { return test_support::read_file(m_err); }
    unsigned long window() const { return m_window; }
    // The running program's /proc/PID/maps: which SDL and which driver it runs on.
    std::string maps() const;
    int pid() const { return m_pid; }

private:
    int m_pid = -1;
    bool m_exited = false;
    unsigned long m_window = 0;
    std::string m_out, m_err;
};

// A fresh empty directory under the test's working directory.
std::string make_directory(const std::string& name);
// The generated assets of the build (build/data).
std::string build_data_directory();
// A fresh directory holding a copy of the generated assets.
std::string copy_assets(const std::string& name);
// The status line's position, parsed from a caption; false when it does not parse.
bool parse_position(const std::string& caption, float* x, float* y, float* z);
// What is wrong with the counts of the loading's titles among the given
// captions ("forest: loading FILE (file N)" or "(file N of TOTAL)"): empty
// when each file's number follows the one before, and a total, once shown,
// stays the same on every later title and is never passed.
std::string loading_count_fault(const std::vector<std::string>& captions);
// Fails the test that calls it when there is no X display: the end-to-end
// tests run the real program in a window and must not pass without one.
void require_display();
// The lines of a text file (none when it cannot be read).
std::vector<std::string> read_lines(const std::string& path);
