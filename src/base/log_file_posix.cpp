// The log's file on POSIX systems.
#include "base/log_file.h"

#include "base/file_lock.h"
#include "base/open_beneath.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int k_append_flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Why a file of this kind cannot be the log; empty when it can.
std::string refusal_of(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISREG(st.st_mode)) return std::string("it is ") + file_kind(st.st_mode) + ", not a regular file";
    if (st.st_nlink > 1) return "it has other names (hard links)";
    return "";
}

}  // namespace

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

namespace {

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

}  // namespace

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

void close_log_descriptor(int fd) { ::close(fd); }

const char* program_name() { return program_invocation_short_name; }
