#pragma once
// Reading the files of the data folder, the working directory: the pictures
// and the model. Every name is resolved beneath the working directory and
// only regular files are opened: a name that leads out of the folder is
// refused, and a FIFO, device or socket is never opened. How, is each
// system's: input_file_posix.cpp (through open_beneath.h) and
// input_file_win32.cpp, which also refuses the names Windows reads as
// something else (devices, alternate data streams) and every link.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

enum class file_status { ok, cannot_open, outside, not_regular, too_large, cannot_read, no_memory };

// The file a name leads to: one device and inode is one file, however its
// name is spelt and through whichever links it is reached.
struct file_identity {
    unsigned long long device = 0;
    unsigned long long inode = 0;

    bool operator==(const file_identity& o) const { return device == o.device && inode == o.inode; }
    bool operator<(const file_identity& o) const { return device != o.device ? device < o.device : inode < o.inode; }
};

// A regular file of the data folder, open for reading.
struct input_file {
    std::FILE* stream = nullptr;
    long long size = 0;  // bytes, as the file system reports them
    file_identity identity;
    const char* kind = "";  // what the name leads to, when it is not a regular file

    input_file() = default;
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;
    ~input_file() { close(); }
    void close();
};

// Opens name for reading into *file. cannot_open (errno tells why), outside
// (the name leads out of the data folder) or not_regular (file->kind names
// what it is) otherwise.
file_status open_input_file(const char* name, input_file* file);

// Which file name leads to, opening it only if it is a regular file of the
// data folder.
file_status identify_file(const char* name, file_identity* identity, const char** kind);

// Beyond this many stored ranges, the rest of a file counts as stored: a
// file of that many fragments is no cheap trick.
constexpr std::size_t k_most_stored_ranges = 4096;

// The parts of the file [0, end) that hold data: a hole of a sparse file
// reads as zeros but holds nothing. Pairs of (start, end), in order; the
// whole range when the file system cannot tell holes apart. The stream's
// position is kept.
std::vector<std::pair<long long, long long>> stored_ranges(std::FILE* stream, long long end);

// Bytes of [start, end) that lie in the given stored ranges.
long long stored_bytes(const std::vector<std::pair<long long, long long>>& ranges, long long start, long long end);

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
