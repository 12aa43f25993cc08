/*
 * Opens a file only after fstat shows it is regular, then reads all of it, or its first bytes,
 * into one nothrow buffer. Each failure is reported as a file_status, which describe_read_failure
 * turns into words. Both readers reset the result first, so a failure leaves no stale bytes.
 */
#include "core/input_file.h"

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only called for a mode that S_ISREG rejected; a mode matching none of the tests is a special
// file.
const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

// The common start of the two readers: the open file, or null with the status.
std::FILE* open_for(const char* name, file_bytes* out, file_status* status) {
    // Cleared first, so a failed open leaves no bytes or size from an earlier read in out.
    out->data.reset();
    out->size = 0;
    out->file_size = 0;
    out->kind = "";
    return open_regular_file(name, status, &out->kind, &out->file_size);
}

file_status read_into(std::FILE* f, std::size_t count, bool whole, file_bytes* out) {
    // An empty file still gets a one-byte buffer, so data is non-null after a successful read of
    // zero bytes.
    out->data.reset(new (std::nothrow) unsigned char[count > 0 ? count : 1]);
    if (!out->data) {
        std::fclose(f);
        return file_status::no_memory;
    }
    out->size = std::fread(out->data.get(), 1, count, f);
    // A whole read must match the size fstat gave; a file that shrank since then fails instead of
    // returning short data.
    const bool failed = std::ferror(f) != 0 || (whole && out->size != count);
    std::fclose(f);
    if (failed) {
        out->data.reset();
        out->size = 0;
        return file_status::cannot_read;
    }
    return file_status::ok;
}

}  // namespace

std::FILE* open_regular_file(const char* name, file_status* status, const char** kind, long long* size) {
    *kind = "";
    *size = 0;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *status = file_status::cannot_open;
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        ::close(fd);
        *status = file_status::cannot_read;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        *kind = kind_of(st.st_mode);
        *status = file_status::not_regular;
        return nullptr;
    }
    // Reads of a regular file never wait, but stdio need not see the flag.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        *status = file_status::no_memory;
        return nullptr;
    }
    *size = static_cast<long long>(st.st_size);
    *status = file_status::ok;
    return f;
}

file_status read_whole_file(const char* name, std::size_t largest, file_bytes* out) {
    file_status status;
    std::FILE* f = open_for(name, out, &status);
    if (!f) return status;
    // A negative size is treated as too large; out->largest is set only on this path, for
    // describe_read_failure's message.
    if (out->file_size < 0 || static_cast<unsigned long long>(out->file_size) > largest) {
        std::fclose(f);
        out->largest = largest;
        return file_status::too_large;
    }
    return read_into(f, static_cast<std::size_t>(out->file_size), true, out);
}

file_status read_file_start(const char* name, std::size_t count, file_bytes* out) {
    file_status status;
    std::FILE* f = open_for(name, out, &status);
    if (!f) return status;
    // No size check here: count bounds the buffer, and a shorter file yields fewer bytes with
    // status ok.
    return read_into(f, count, false, out);
}

std::string describe_read_failure(file_status status, const file_bytes& file) {
    switch (status) {
        case file_status::not_regular:
            return std::string("is ") + file.kind + ", not a regular file";
        case file_status::too_large:
            return "is too large (" + std::to_string(file.file_size) + " bytes, at most " +
                   std::to_string(file.largest) + ")";
        case file_status::no_memory:
            return "could not be read: out of memory";
        case file_status::cannot_read:
            return "could not be read";
        // Both cannot_open and ok fall here.
        default:
            return "could not be opened";
    }
}
