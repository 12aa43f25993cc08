#pragma once
// The bytes of a picture, read through one small interface whether they are
// a file of the data folder or a buffer in memory: every format reads its
// header and its data through it, so a file and its bytes in memory decode
// the same. A file is read where the picture needs it, never whole. What is
// opened, read and skipped is counted in the thread's reading tally
// (base/input_file_tally.h).
#include "base/input_file.h"

#include <cstddef>
#include <utility>
#include <vector>

// Where a picture comes from: the file of that name in the data folder, or
// size bytes at memory (the name then serves the log lines and the choice of
// format).
struct picture_origin {
    const char* name;
    const unsigned char* memory = nullptr;
    std::size_t size = 0;
};

class picture_source {
public:
    picture_source() = default;
    picture_source(const picture_source&) = delete;
    picture_source& operator=(const picture_source&) = delete;

    // Opens the origin: its memory, or its file, which must be a regular file
    // of the data folder of at most k_max_picture_file_size bytes. False after
    // one error line otherwise (open_error, with %s for the name, when the
    // file cannot be opened).
    bool open(const picture_origin& origin, const char* open_error);

    unsigned long long size() const { return m_size; }
    // Copies n bytes from offset into out; false when they are not all there.
    bool read(unsigned long long offset, unsigned char* out, std::size_t n);
    // Copies up to n bytes from offset; returns how many there were.
    std::size_t read_some(unsigned long long offset, unsigned char* out, std::size_t n);
    // Passes over up to n bytes from offset without reading them; returns
    // how many there were.
    unsigned long long skip(unsigned long long offset, unsigned long long n);
    // Bytes of [start, end) the source holds: a hole of a sparse file holds
    // nothing; memory holds every byte.
    unsigned long long stored(unsigned long long start, unsigned long long end) const;
    // The file read, or null for memory.
    const file_identity* file() const { return m_file.stream ? &m_file.identity : nullptr; }

private:
    input_file m_file;
    const unsigned char* m_memory = nullptr;
    unsigned long long m_size = 0;
    std::vector<std::pair<long long, long long>> m_stored;
};
