#include "base/open_beneath.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The kernel's own limit on the links one name may go through.
const int k_max_links = 40;

const int k_read_flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

class descriptor {
public:
    explicit descriptor(int fd = -1) : m_fd(fd) {}
    ~descriptor() { reset(); }
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;

    int get() const { return m_fd; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

beneath_status status_of_errno(int error) { return error == EXDEV ? beneath_status::outside : beneath_status::missing; }

// openat2 with RESOLVE_BENEATH: the kernel refuses absolute names, ".." above
// dir and links that lead out, with EXDEV. Sets *unsupported when the kernel
// (or a sandbox's filter) does not offer openat2.
int open_by_kernel(int dir, const char* name, int flags, beneath_status* status, bool* unsupported) {
    open_how how;
    std::memset(&how, 0, sizeof how);
    how.flags = static_cast<unsigned long long>(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const long fd = syscall(SYS_openat2, dir, name, &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        if (errno == EAGAIN) continue;  // a rename raced the check; try again
        if (errno == ENOSYS || errno == EPERM || errno == E2BIG) {
            *unsupported = true;
            return -1;
        }
        break;
    }
    *status = status_of_errno(errno);
    return -1;
}

// Splits a name into components, pushed so that the first comes last (a stack).
void push_components(const char* name, std::vector<std::string>* pending) {
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\0') {
            parts.push_back(part);
            part.clear();
            if (*p == '\0') break;
        } else {
            part.push_back(*p);
        }
    }
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) pending->push_back(*it);
}

// The same resolution as the kernel's, one component at a time: each is
// opened as a path only (O_PATH, O_NOFOLLOW, which opens nothing), a link is
// read and its target put in front of the components still to go, and ".."
// goes back to the directory before, never above dir. flags opens the last
// component: O_PATH to look at it, or read flags once it is known to be a
// regular file (then without following a link).
int open_by_walk(int dir, const char* name, int flags, beneath_status* status) {
    if (name[0] == '/') {
        *status = beneath_status::outside;
        return -1;
    }
    const bool wants_directory = name[std::strlen(name) - 1] == '/';
    std::vector<std::string> pending;
    push_components(name, &pending);
    std::vector<int> parents;  // the directories above current, nearest last
    descriptor current(::openat(dir, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    auto give_up = [&](beneath_status s) {
        for (int fd : parents) ::close(fd);
        *status = s;
        return -1;
    };
    if (current.get() < 0) return give_up(beneath_status::missing);
    int links = 0;
    while (!pending.empty()) {
        const std::string c = pending.back();
        pending.pop_back();
        if (c.empty() || c == ".") continue;
        struct stat st;
        if (::fstat(current.get(), &st) != 0) return give_up(beneath_status::failed);
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return give_up(beneath_status::missing);
        }
        if (c == "..") {
            if (parents.empty()) return give_up(beneath_status::outside);
            current.reset(parents.back());
            parents.pop_back();
            continue;
        }
        descriptor next(::openat(current.get(), c.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0 || ::fstat(next.get(), &st) != 0) return give_up(beneath_status::missing);
        if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            const ssize_t n = ::readlinkat(next.get(), "", target, sizeof target - 1);
            if (++links > k_max_links || n <= 0 || n >= static_cast<ssize_t>(sizeof target) - 1) {
                errno = ELOOP;
                return give_up(beneath_status::missing);
            }
            target[n] = '\0';
            if (target[0] == '/') return give_up(beneath_status::outside);
            push_components(target, &pending);
            continue;
        }
        const bool last = pending.empty();
        if (last && (flags & O_PATH) == 0) {
            // Known now to be what the caller looked at: open it for reading.
            next.reset(::openat(current.get(), c.c_str(), flags | O_NOFOLLOW));
            if (next.get() < 0) return give_up(beneath_status::missing);
        }
        parents.push_back(current.release());
        current.reset(next.release());
    }
    for (int fd : parents) ::close(fd);
    struct stat st;
    if (wants_directory && (::fstat(current.get(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        errno = ENOTDIR;
        *status = beneath_status::missing;
        return -1;
    }
    return current.release();
}

int resolve(int dir, const char* name, int flags, beneath_method method, beneath_status* status) {
    if (!name || !*name) {
        errno = ENOENT;
        *status = beneath_status::missing;
        return -1;
    }
    if (method != beneath_method::walk) {
        bool unsupported = false;
        const int fd = open_by_kernel(dir, name, flags, status, &unsupported);
        if (fd >= 0 || !unsupported || method == beneath_method::kernel) return fd;
    }
    return open_by_walk(dir, name, flags, status);
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

int open_beneath(int dir, const char* name, beneath_status* status, struct stat* st, beneath_method method) {
    std::memset(st, 0, sizeof *st);
    // First what the name leads to, as a path only: nothing is opened yet.
    descriptor path(resolve(dir, name, O_PATH | O_CLOEXEC, method, status));
    if (path.get() < 0) return -1;
    if (::fstat(path.get(), st) != 0) {
        *status = beneath_status::failed;
        return -1;
    }
    if (!S_ISREG(st->st_mode)) {
        *status = beneath_status::not_regular;
        return -1;
    }
    // Then that very file, opened again for reading through /proc; without
    // /proc, the name is resolved a second time and must lead to the same file.
    descriptor file(reopen_path(path.get(), k_read_flags));
    if (file.get() < 0 && (errno == ENOENT || errno == ENOTDIR))
        file.reset(resolve(dir, name, k_read_flags, method, status));
    struct stat opened;
    if (file.get() < 0 || ::fstat(file.get(), &opened) != 0) {
        *status = beneath_status::failed;
        return -1;
    }
    if (!S_ISREG(opened.st_mode) || !same_file(opened, *st)) {
        *st = opened;
        *status = S_ISREG(opened.st_mode) ? beneath_status::failed : beneath_status::not_regular;
        return -1;
    }
    // Reads of a regular file never wait; stdio need not see the flag.
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    *st = opened;
    *status = beneath_status::ok;
    return file.release();
}

int reopen_path(int path_fd, int flags) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", path_fd);
    return ::open(self, flags);
}

const char* file_kind(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}
