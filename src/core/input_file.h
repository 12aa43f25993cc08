#pragma once
// Reading the files the program is given (pictures, the model). Only regular
// files are opened: a FIFO or a device named as a picture could otherwise
// block the program or stream without end, and a directory is refused with
// a message that says what it is.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

enum class file_status { ok, cannot_open, not_regular, too_large, cannot_read, no_memory };

// Opens name for reading if it is a regular file, without ever waiting on a
// FIFO or a device. Null otherwise, with *status cannot_open (errno tells
// why) or not_regular (*kind then names what it is, e.g. "a directory").
// *size receives the file's size in bytes.
std::FILE* open_regular_file(const char* name, file_status* status, const char** kind, long long* size);

// A file, or its first bytes, read into memory.
struct file_bytes {
    std::unique_ptr<unsigned char[]> data;
    std::size_t size = 0;     // bytes in data
    long long file_size = 0;  // bytes in the whole file
    const char* kind = "";    // what the file is, when it is not a regular file
    std::size_t largest = 0;  // the limit a too_large file went over
};

// Reads the whole file, refusing one of more than largest bytes.
file_status read_whole_file(const char* name, std::size_t largest, file_bytes* out);
// Reads the first count bytes (fewer when the file is shorter).
file_status read_file_start(const char* name, std::size_t count, file_bytes* out);

// Words for a failed read that follow the file's name in an error line, e.g.
// "is a directory, not a regular file" (for every status but ok and cannot_open).
std::string describe_read_failure(file_status status, const file_bytes& file);
