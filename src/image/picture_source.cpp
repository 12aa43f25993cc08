/*
 * Gives one reading interface over a picture held in memory or in a data-folder file. A memory
 * origin is adopted by pointer, so its buffer must outlive the source. A file is opened with a
 * size cap, and its stored ranges are recorded once. Every read and skip is clamped to the size
 * and added to the thread's reading tally.
 */
#include "image/picture_source.h"

#include "base/input_file_tally.h"
#include "base/logger.h"
#include "image/picture_budget.h"

#include <algorithm>
#include <cstring>

bool picture_source::open(const picture_origin& origin, const char* open_error) {
    if (origin.memory) {
        ++reading_tally().opened;
        m_memory = origin.memory;
        m_size = origin.size;
        return true;
    }
    file_status status = open_input_file(origin.name, &m_file);
    // A negative size or one above the cap is treated as too_large and reported through
    // describe_read_failure like the other failures.
    if (status == file_status::ok &&
        (m_file.size < 0 || static_cast<unsigned long long>(m_file.size) > k_max_picture_file_size))
        status = file_status::too_large;
    if (status != file_status::ok) {
        file_bytes facts;
        facts.kind = m_file.kind;
        facts.file_size = m_file.size;
        facts.largest = k_max_picture_file_size;
        if (status == file_status::cannot_open)
            g_log.error(open_error, origin.name);
        else if (status == file_status::no_memory)
            g_log.error("Unable to allocate memory to read %s", origin.name);
        else if (status == file_status::cannot_read)
            g_log.error("Unable to read %s", origin.name);
        else
            g_log.error("%s %s", origin.name, describe_read_failure(status, facts).c_str());
        m_file.close();
        return false;
    }
    m_size = static_cast<unsigned long long>(m_file.size);
    // Recording the stored ranges once lets stored() answer for any range without asking the file
    // again.
    m_stored = stored_ranges(m_file.stream, m_file.size);
    return true;
}

std::size_t picture_source::read_some(unsigned long long offset, unsigned char* out, std::size_t n) {
    if (offset >= m_size) return 0;
    // For example, with a size of 100, an offset of 90 and n of 20, 10 bytes are copied.
    n = static_cast<std::size_t>(std::min<unsigned long long>(n, m_size - offset));
    if (n == 0) return 0;
    if (m_memory) {
        std::memcpy(out, m_memory + offset, n);
    } else {
        // Every read seeks, so skip never needs to move the stream. A failed seek returns 0, which
        // read() reports as failure. A short fread tallies only what arrived.
        if (fseeko(m_file.stream, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
        n = std::fread(out, 1, n, m_file.stream);
    }
    reading_tally().bytes_read += n;
    return n;
}

unsigned long long picture_source::skip(unsigned long long offset, unsigned long long n) {
    if (offset >= m_size) return 0;
    n = std::min(n, m_size - offset);
    reading_tally().bytes_skipped += n;
    return n;
}

bool picture_source::read(unsigned long long offset, unsigned char* out, std::size_t n) {
    // A zero-length read succeeds even past the end, where read_some would return 0.
    return n == 0 || read_some(offset, out, n) == n;
}

unsigned long long picture_source::stored(unsigned long long start, unsigned long long end) const {
    // Memory, or a source never opened, counts every byte of the range as held. An empty or
    // reversed range holds 0.
    if (m_memory || !m_file.stream) return end > start ? end - start : 0;
    const long long bytes = stored_bytes(m_stored, static_cast<long long>(start), static_cast<long long>(end));
    return bytes > 0 ? static_cast<unsigned long long>(bytes) : 0;
}
