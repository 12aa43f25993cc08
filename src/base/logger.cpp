#include "base/logger.h"

#include "base/file_lock.h"
#include "base/log_text.h"
#include "base/open_beneath.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set at run time (set_initial_path), so it is read when g_log is
// constructed, never folded into the constructor as a constant.
const char* s_initial_path = "log.txt";

const int k_append_flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Why a file of this kind cannot be the log; empty when it can.
std::string refusal_of(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISREG(st.st_mode)) return std::string("it is ") + file_kind(st.st_mode) + ", not a regular file";
    if (st.st_nlink > 1) return "it has other names (hard links)";
    return "";
}

// Opens for appending the regular file at path, which has no other name, or
// creates it; -1 with the reason otherwise. What the name leads to is looked
// at first without being opened (O_PATH: no device's driver runs its open, no
// FIFO is waited on), and only a regular file is then opened: the very file
// looked at, through /proc/self/fd. Without /proc the name is opened a second
// time and must still lead to that file. A new file is made with O_EXCL, so
// that nothing put there meanwhile is opened instead; no symbolic link is
// ever followed.
int open_log_descriptor(const std::string& path, std::string* reason) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int look = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (look < 0 && errno == ENOENT) {
            const int fd = ::open(path.c_str(), k_append_flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
            if (fd >= 0) return fd;
            if (errno == EEXIST) continue;  // made meanwhile: look at it
        }
        if (look < 0) {
            *reason = std::strerror(errno);
            return -1;
        }
        struct stat seen, opened;
        *reason = ::fstat(look, &seen) != 0 ? "its kind cannot be read" : refusal_of(seen);
        int fd = -1;
        if (reason->empty()) {
            fd = reopen_path(look, k_append_flags);
            if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), k_append_flags | O_NOFOLLOW | O_NONBLOCK);
            if (fd < 0) *reason = std::strerror(errno);
        }
        ::close(look);
        if (fd < 0) return -1;
        if (::fstat(fd, &opened) == 0 && same_file(opened, seen) && refusal_of(opened).empty()) return fd;
        ::close(fd);
        *reason = "it changed while it was being opened";
        return -1;
    }
    *reason = "it keeps being replaced";
    return -1;
}

// The stream for appending to the log open as fd, emptied first when asked;
// null with the reason (fd closed) when it cannot be written.
std::FILE* log_stream(int fd, bool empty_it, std::string* reason) {
    std::FILE* f = nullptr;
    if (empty_it && ftruncate(fd, 0) != 0)
        *reason = "it cannot be emptied";
    else if (!(f = fdopen(fd, "a")))
        *reason = std::strerror(errno);
    if (!f) ::close(fd);
    return f;
}

// The log's stream for appending; null with the reason when the log cannot
// be written.
std::FILE* open_log_file(const std::string& path, std::string* reason) {
    const int fd = open_log_descriptor(path, reason);
    return fd < 0 ? nullptr : log_stream(fd, false, reason);
}

// The logs whose lock this process holds, each through a descriptor of its
// own kept open until the process ends: a log is one process's alone from
// before it is emptied to the process's end. (Never destroyed: loggers that
// live as long as the process use it.)
struct held_lock {
    dev_t device;
    ino_t inode;
};
std::vector<held_lock>& held_locks() {
    static auto* held = new std::vector<held_lock>();
    return *held;
}

// Whether this process may write the log open as fd: it holds the log's
// lock already, takes it now, or the file system keeps no locks (and so
// cannot tell). False when another process holds it.
bool hold_log_lock(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return true;
    for (const held_lock& h : held_locks())
        if (h.device == st.st_dev && h.inode == st.st_ino) return true;
    const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) return true;
    switch (lock_file(kept)) {
        case file_lock_result::taken:
            held_locks().push_back({st.st_dev, st.st_ino});
            return true;
        case file_lock_result::in_use:
            ::close(kept);
            return false;
        case file_lock_result::unsupported:
            break;
    }
    ::close(kept);
    return true;
}

// The folder that holds the file at path, absolute and escaped, to name it
// to the user.
std::string folder_of(const std::string& path) {
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(path, error);
    if (error) return "the working folder";
    return escape_text(whole.parent_path().string());
}

}  // namespace

logger g_log;

void logger::set_initial_path(const char* path) { s_initial_path = path; }

logger::logger() : m_file(nullptr), m_failed(false) {
    if (s_initial_path) start(s_initial_path);
}

logger::~logger() { close(); }

bool logger::start(const char* path, bool empty_it) {
    close();
    m_path = path ? path : "";
    m_failed = false;
    if (m_path.empty()) return false;
    std::string reason;
    const int fd = open_log_descriptor(m_path, &reason);
    if (fd >= 0 && empty_it && !hold_log_lock(fd)) {
        // Another copy of the program writes this log: it is left as it is.
        ::close(fd);
        std::fprintf(stderr, "%s: the log %s is in use by another forest in this folder (%s); running without a log\n",
                     escape_text(program_invocation_short_name).c_str(),
                     escape_text(std::filesystem::path(m_path).filename().string()).c_str(), folder_of(m_path).c_str());
        m_failed = true;
        return false;
    }
    if (fd >= 0) m_file = log_stream(fd, empty_it, &reason);
    if (!m_file) {
        give_up(reason.c_str());
        return false;
    }
    std::fputs("<-> NEW SESSION\n", m_file);
    finish_write();
    return !m_failed;
}

void logger::give_up(const char* reason) {
    if (!m_failed)
        std::fprintf(stderr, "%s: cannot write the log %s in %s (%s); running without a log\n",
                     escape_text(program_invocation_short_name).c_str(),
                     escape_text(std::filesystem::path(m_path).filename().string()).c_str(), folder_of(m_path).c_str(),
                     reason);
    m_failed = true;
}

bool logger::open_for_append() {
    if (m_failed || m_path.empty()) return false;
    std::string reason;
    m_file = open_log_file(m_path, &reason);
    if (!m_file) give_up(reason.c_str());
    return m_file != nullptr;
}

void logger::finish_write() {
    const bool failed = std::ferror(m_file) != 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (failed || !closed) give_up(std::strerror(errno));
}

void logger::info(const char* format, ...) {
    if (m_failed || m_path.empty()) return;
    va_list args;
    va_start(args, format);
    const std::string text = format_log_text(format, args);
    va_end(args);
    if (!open_for_append()) return;
    std::fprintf(m_file, "<-> %s\n", text.c_str());
    finish_write();
}

void logger::error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = format_log_text(format, args);
    va_end(args);
    if (open_for_append()) {
        std::fprintf(m_file, "<!> %s\n", text.c_str());
        finish_write();
    }
    std::fprintf(stdout, "<!> %s\n", text.c_str());
    std::fflush(stdout);
}

void logger::newline() {
    if (!open_for_append()) return;
    std::fputs("\n", m_file);
    finish_write();
}

void logger::close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}
