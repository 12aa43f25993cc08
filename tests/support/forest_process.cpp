/*
 * Supports the end-to-end tests. forest_process starts the program with stdout and stderr sent to
 * numbered files, finds its window by the "fps: " title prefix, sends input through xdotool, reads
 * its /proc maps, waits for it to exit, and kills it on destruction unless wait_exit saw it end.
 * The free functions prepare fresh directories, copy the generated assets, parse the window
 * captions, check the numbering of the loading titles, and read text files. title() reads
 * m_window, which stays 0 until wait_for_window finds the window.
 */
#include "forest_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace test_support;

forest_process::forest_process(const std::string& working_dir, std::vector<std::string> environment,
                               const std::string& binary, const std::vector<std::string>& arguments) {
    const std::string here = std::filesystem::current_path().string();
    // The counter is shared by every process a test binary starts, so each one writes its own
    // forest-N.out and forest-N.err. These files go in the tests' current directory, not in
    // working_dir.
    static int runs = 0;
    ++runs;
    m_out = here + "/forest-" + std::to_string(runs) + ".out";
    m_err = here + "/forest-" + std::to_string(runs) + ".err";
    // argv[0] is the binary path itself, followed by the caller's arguments.
    std::vector<std::string> argv{binary};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    m_pid = spawn_process(argv, working_dir, environment, m_out, m_err);
}

forest_process::~forest_process() {
    // m_exited is set only by a successful wait_exit, so a process whose end was never confirmed
    // is killed here.
    if (!m_exited) kill_process(m_pid);
}

bool forest_process::wait_for_window(double timeout) {
    const bool found = wait_until(timeout, [&] {
        // m_window is overwritten on each poll, so on timeout it is left at 0.
        m_window = find_window_by_title_prefix("fps: ");
        return m_window != 0;
    });
    return found;
}

std::string forest_process::title() const { return window_title(m_window); }

bool forest_process::xdotool(const std::string& arguments) const { return run_shell("xdotool " + arguments) == 0; }

std::string forest_process::maps() const { return read_file("/proc/" + std::to_string(m_pid) + "/maps"); }

bool forest_process::wait_exit(double timeout, int* status) {
    // After a confirmed exit, later calls return false at once and leave status unwritten.
    if (m_exited) return false;
    m_exited = wait_for_exit(m_pid, timeout, status);
    return m_exited;
}

std::string make_directory(const std::string& name) {
    const std::filesystem::path p = std::filesystem::current_path() / name;
    // Removing first leaves the directory empty even when an earlier run left files in it.
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

// FOREST_BINARY_DIR comes from the build as a preprocessor definition.
std::string build_data_directory() { return std::string(FOREST_BINARY_DIR) + "/data"; }

std::string copy_assets(const std::string& name) {
    const std::string dir = make_directory(name);
    for (const char* sub : {"models", "textures"})
        std::filesystem::copy(build_data_directory() + "/" + sub, dir + "/" + sub,
                              std::filesystem::copy_options::recursive);
    return dir;
}

bool parse_position(const std::string& caption, float* x, float* y, float* z) {
    const size_t at = caption.find("pos: ");
    // The caption may have text before "pos: "; all three numbers must parse. For example, "fps:
    // 60 pos: 1.5, 2, 3" gives 1.5, 2 and 3.
    return at != std::string::npos && std::sscanf(caption.c_str() + at, "pos: %f, %f, %f", x, y, z) == 3;
}

std::string loading_count_fault(const std::vector<std::string>& captions) {
    const std::string loading = "forest: loading ";
    int last = 0, total = 0;
    for (const std::string& c : captions) {
        // rfind at position 0 is a prefix test; other captions are skipped.
        if (c.rfind(loading, 0) != 0) continue;
        const size_t at = c.rfind(" (file ");
        int number = 0, of = 0, used = 0, more = 0;
        // Without " (file ", sscanf gets an empty string and fails, which reports the caption. %n
        // records how far the number reached.
        const char* count = at == std::string::npos ? "" : c.c_str() + at;
        if (std::sscanf(count, " (file %d%n", &number, &used) != 1) return "\"" + c + "\" tells no file number";
        const char* rest = count + used;
        const bool ends = std::strcmp(rest, ")") == 0 ||
                          (std::sscanf(rest, " of %d%n", &of, &more) == 1 && std::strcmp(rest + more, ")") == 0);
        if (!ends)
            return "\"" + c + "\" ends in neither \")\" nor \" of TOTAL)\"";
        // last starts at 0, so the first loading title must be file 1. For "(file 2 of 5)", the
        // previous title must be file 1, and every later title must keep "of 5".
        if (number != last + 1) return "\"" + c + "\" follows file " + std::to_string(last);
        if (total > 0 && of != total) return "\"" + c + "\" after a total of " + std::to_string(total);
        if (of > 0 && number > of) return "\"" + c + "\" passes its total";
        last = number;
        // A title without a total stores 0, so a later title may be the first to show one.
        total = of;
    }
    return "";
}

void require_display() {
    const char* display = std::getenv("DISPLAY");
    // DISPLAY must be set and non-empty.
    ASSERT_TRUE(display && *display) << "no X display; run the tests through ./test.sh, which starts Xvfb";
}

std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    // A file that cannot be opened fails the first getline, so the result is empty.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
