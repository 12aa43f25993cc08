#pragma once
// Opening a name of the data folder without leaving it: the name is resolved
// beneath a directory (the working directory, for the program), and a
// symbolic link is followed only while it stays inside. A name that leads out
// (absolute, a ".." above the directory, a link to an absolute path or one
// that climbs out) is refused, and so is every name that does not end at a
// regular file; what it ends at is checked before it is opened and again on
// the opened file, so a FIFO, device or socket is never opened at all.
#include <sys/stat.h>

enum class beneath_status { ok, missing, outside, not_regular, failed };

// How the name is resolved: by the kernel (openat2 with RESOLVE_BENEATH),
// with a walk of our own, one component at a time, where the kernel lacks
// openat2, or whichever the kernel offers.
enum class beneath_method { any, kernel, walk };

// Opens name beneath the directory dir for reading (O_RDONLY, close-on-exec)
// and returns the descriptor, with the file's stat in *st. On failure returns
// -1 with the reason: missing (nothing there, or errno's reason), outside,
// not_regular (*st then tells the kind), failed.
int open_beneath(int dir, const char* name, beneath_status* status, struct stat* st,
                 beneath_method method = beneath_method::any);

// Opens again, with flags, the very file that path_fd (a descriptor opened
// with O_PATH, which opened nothing) refers to, through /proc/self/fd: no
// name is looked up again, so nothing put in the file's place meanwhile is
// opened. -1 with errno on failure (ENOENT when /proc is not mounted).
int reopen_path(int path_fd, int flags);

// Words for what a file of this mode is, e.g. "a directory", "a named pipe (FIFO)".
const char* file_kind(mode_t mode);
