#pragma once
// Counts the bytes a JPEG's picture is made of, walking its markers from
// the start: the frame header, tables and scans with their coded data, up to
// the end-of-image marker. The payload of application and comment segments,
// which decoding skips but for a few bytes, and whatever follows the end of
// the image count nothing. Fed the file's bytes in order, in pieces of any
// size; once enough bytes are counted to give any picture its whole
// ceiling, the rest no longer matters and the walk stops.
#include <cstddef>

class jpeg_extent {
public:
    // Takes the next bytes of the file; returns false once the walk is over.
    bool feed(const unsigned char* p, std::size_t n);
    unsigned long long picture_bytes() const { return m_counted; }
    // Where in the file the walk ended: after the end-of-image marker, or
    // after the last byte fed.
    unsigned long long end() const { return m_offset; }

private:
    enum state {
        start, start_marker, marker, marker_code, length_high, length_low, segment, coded, coded_marker, finished
    };

    void step(unsigned char b);
    void start_segment(unsigned char low);
    void on_marker(unsigned char b);
    void end_segment() { m_state = m_code == 0xda ? coded : marker; }
    void count(unsigned n);

    state m_state = start;
    unsigned m_code = 0;
    unsigned m_length = 0;
    unsigned m_left = 0;
    unsigned m_counted_left = 0;
    unsigned long long m_counted = 0;
    unsigned long long m_offset = 0;
};
