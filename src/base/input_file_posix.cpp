// Opening the data folder's files on POSIX systems: names resolved beneath
// the working directory by open_beneath, holes found with SEEK_DATA.
#include "base/input_file.h"

#include "base/input_file_tally.h"
#include "base/open_beneath.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Every field is reset before anything is opened, so any failure leaves the file closed, with size
// 0, no identity and no kind; only not_regular fills kind, from the mode of what the name led to.
file_status open_input_file(const char* name, input_file* file) {
    file->close();
    file->size = 0;
    file->identity = file_identity();
    file->kind = "";
    beneath_status status;
    struct stat st;
    const int fd = open_beneath(AT_FDCWD, name, &status, &st);
    switch (status) {
        case beneath_status::ok:
            break;
        case beneath_status::outside:
            return file_status::outside;
        case beneath_status::not_regular:
            file->kind = file_kind(st.st_mode);
            return file_status::not_regular;
        case beneath_status::failed:
            return file_status::cannot_read;
        default:
            return file_status::cannot_open;
    }
    // Counted as soon as the descriptor exists, so a failed fdopen below still counts as an open.
    ++reading_tally().opened;
    file->stream = fdopen(fd, "rb");
    if (!file->stream) {
        ::close(fd);
        return file_status::no_memory;
    }
    // Size and identity come from the stat taken by open_beneath, not from a second look.
    file->size = static_cast<long long>(st.st_size);
    file->identity.device = static_cast<unsigned long long>(st.st_dev);
    file->identity.inode = static_cast<unsigned long long>(st.st_ino);
    return file_status::ok;
}

// Returns the data ranges [start, stop) below end, at most k_most_stored_ranges of them; the
// stream's position is saved first and put back at the end.
std::vector<std::pair<long long, long long>> stored_ranges(std::FILE* stream, long long end) {
    std::vector<std::pair<long long, long long>> ranges;
    const int fd = fileno(stream);
    const off_t kept = fd >= 0 ? ::lseek(fd, 0, SEEK_CUR) : -1;
    long long at = 0;
    while (kept >= 0 && at < end && ranges.size() < k_most_stored_ranges) {
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0) {
            // Any other error leaves at where it stopped, and that remainder is counted as stored
            // below.
            if (errno == ENXIO) at = end;  // only a hole is left
            break;
        }
        if (data >= end) {
            at = end;
            break;
        }
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        // A failed or too-far hole is clipped: data at 0, hole at 4096, end 10000 gives (0, 4096),
        // and the next search starts at 4096.
        const long long stop = hole < 0 || hole > end ? end : static_cast<long long>(hole);
        ranges.emplace_back(static_cast<long long>(data), stop);
        at = stop;
    }
    if (at < end) ranges.emplace_back(at, end);  // unknown: counted as stored
    if (kept >= 0) ::lseek(fd, kept, SEEK_SET);
    return ranges;
}

