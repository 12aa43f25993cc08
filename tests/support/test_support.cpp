#include "test_support.h"

#include "platform/sdl_app.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

std::string sdl_window_title_from_x() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1) return "<no window info>";
    info.info.x11.lock_func();
    char* name = nullptr;
    std::string title = "<no name>";
    // sdl12-compat names no window manager window: its window is the one.
    const Window window = info.info.x11.wmwindow ? info.info.x11.wmwindow : info.info.x11.window;
    if (window && XFetchName(info.info.x11.display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    info.info.x11.unlock_func();
    return title;
}

namespace {

// Windows of the program under test come and go while the tests walk the
// window tree (SDL makes short-lived windows while it starts): a request
// about a window that has just vanished fails with BadWindow, which Xlib's
// default handler turns into an exit of the whole test program. The calls
// report the failure through their results instead.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

Display* x_display() {
    static Display* display = open_x_display("");
    return display;
}

// Whether the window's title or, with by_class, its class starts with prefix.
bool named(Display* d, Window w, const std::string& prefix, bool by_class) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool match = std::string(name).rfind(prefix, 0) == 0;
        XFree(name);
        if (match) return true;
    }
    XClassHint hint{};
    if (!by_class || !XGetClassHint(d, w, &hint)) return false;
    const bool match = hint.res_class && std::string(hint.res_class).rfind(prefix, 0) == 0;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return match;
}

}  // namespace

Display* open_x_display(const std::string& name) {
    Display* d = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (d) XSetErrorHandler(ignore_x_error);
    return d;
}

unsigned long find_window_under(Display* d, unsigned long window, const std::string& prefix, bool by_class) {
    if (named(d, window, prefix, by_class)) return window;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, window, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) found = find_window_under(d, children[i], prefix, by_class);
    if (children) XFree(children);
    return found;
}

unsigned long find_window_by_title_prefix(const std::string& prefix) {
    Display* d = x_display();
    if (!d) return 0;
    XSync(d, False);
    return find_window_under(d, DefaultRootWindow(d), prefix, false);
}

std::string window_title(unsigned long window) {
    Display* d = x_display();
    if (!d) return "";
    XSync(d, False);
    char* name = nullptr;
    std::string title;
    if (XFetchName(d, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

bool send_close_request(unsigned long window) {
    Display* d = x_display();
    if (!d) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d, window, False, NoEventMask, &e) != 0;
    XFlush(d);
    return sent;
}

bool grab_window_rgb(unsigned long window, int* width, int* height, std::vector<uint8_t>* rgb) {
    Display* d = x_display();
    if (!d) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, window, &attributes)) return false;
    XImage* img = XGetImage(d, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!img) return false;
    *width = attributes.width;
    *height = attributes.height;
    rgb->resize(static_cast<size_t>(*width) * *height * 3);
    for (int y = 0; y < *height; ++y) {
        for (int x = 0; x < *width; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            uint8_t* out = &(*rgb)[(static_cast<size_t>(y) * *width + x) * 3];
            out[0] = (p >> 16) & 0xff;
            out[1] = (p >> 8) & 0xff;
            out[2] = p & 0xff;
        }
    }
    XDestroyImage(img);
    return true;
}

bool write_ppm(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    std::fwrite(rgb.data(), 1, rgb.size(), f);
    return std::fclose(f) == 0;
}

int spawn_process(const std::vector<std::string>& argv, const std::string& cwd,
                  const std::vector<std::string>& environment, const std::string& out_path,
                  const std::string& err_path) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Child.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    for (const std::string& entry : environment) {
        const size_t eq = entry.find('=');
        const std::string name = entry.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : entry.substr(eq + 1);
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

bool wait_for_exit(int pid, double timeout, int* exit_status) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (!WIFEXITED(status)) return false;
            *exit_status = WEXITSTATUS(status);
            return true;
        }
        if (r < 0 || std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void kill_process(int pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
}

int run_shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
