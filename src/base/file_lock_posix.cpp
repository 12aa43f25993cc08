#include "base/file_lock.h"

#include <cerrno>

#include <sys/file.h>

// flock's lock belongs to the opened file (the open file description that
// fd and its copies share), not to the process: closing another descriptor
// of the same file, as the log does after every line, keeps it.
file_lock_result lock_file(int fd) {
    int result;
    do {
        result = flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return file_lock_result::taken;
    return errno == EWOULDBLOCK ? file_lock_result::in_use : file_lock_result::unsupported;
}
