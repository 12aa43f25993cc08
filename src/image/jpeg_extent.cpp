#include "image/jpeg_extent.h"

#include "image/picture_budget.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes that earn any picture the whole ceiling.
constexpr unsigned long long k_enough = k_picture_ceiling / k_picture_bytes_per_file_byte;

bool is_metadata(unsigned code) { return (code >= 0xe0 && code <= 0xef) || code == 0xfe; }

}  // namespace

bool jpeg_extent::feed(const unsigned char* p, std::size_t n) {
    const unsigned char* const end = p + n;
    while (p < end && m_state != finished) {
        const std::size_t left = static_cast<std::size_t>(end - p);
        std::size_t run = 0;
        if (m_state == marker || m_state == coded) {
            // Up to the next 0xFF at once: bytes between segments, skipped,
            // or coded data, counted up to enough.
            const void* ff = std::memchr(p, 0xff, left);
            run = ff ? static_cast<std::size_t>(static_cast<const unsigned char*>(ff) - p) : left;
            if (m_state == coded) {
                run = static_cast<std::size_t>(std::min<unsigned long long>(run, k_enough - m_counted));
                count(static_cast<unsigned>(run));
            }
        } else if (m_state == segment) {
            // The rest of the segment in this piece at once, ending where the
            // count reaches enough.
            run = std::min<std::size_t>(m_left, left);
            unsigned counted = static_cast<unsigned>(std::min<std::size_t>(run, m_counted_left));
            if (counted > k_enough - m_counted) run = counted = static_cast<unsigned>(k_enough - m_counted);
            m_counted_left -= counted;
            m_left -= static_cast<unsigned>(run);
            count(counted);
            if (m_state == segment && m_left == 0) end_segment();
        }
        m_offset += run;
        p += run;
        if (run == 0) step(*p++);
    }
    return m_state != finished;
}

void jpeg_extent::step(unsigned char b) {
    ++m_offset;
    switch (m_state) {
        case start:
            m_state = b == 0xff ? start_marker : finished;
            break;
        case start_marker:
            m_state = b == 0xd8 ? marker : finished;
            m_counted = 2;
            break;
        case marker:  // bytes other than 0xFF between segments are skipped (by feed) as the decoder does
            m_state = marker_code;
            break;
        case marker_code:
        case coded_marker:
            on_marker(b);
            break;
        case length_high:
            m_length = static_cast<unsigned>(b) << 8;
            m_state = length_low;
            count(2);
            break;
        case length_low:
            start_segment(b);
            break;
        case segment:  // walked in runs by feed
            break;
        case coded:  // runs of coded data are counted by feed; here the 0xFF after one
            count(1);
            m_state = coded_marker;
            break;
        case finished:
            break;
    }
}

void jpeg_extent::start_segment(unsigned char low) {
    m_length |= low;
    m_left = m_length > 2 ? m_length - 2 : 0;
    // Of an application or comment segment, a marker's identifier (JFIF,
    // Adobe) is read; the rest is skipped.
    m_counted_left = is_metadata(m_code) ? std::min(m_left, 14u) : m_left;
    m_state = segment;
    if (m_left == 0) end_segment();
}

void jpeg_extent::on_marker(unsigned char b) {
    const bool in_scan = m_state == coded_marker;
    if (b == 0xff) {  // a fill byte
        if (in_scan) count(1);
        return;
    }
    if (in_scan && (b == 0x00 || (b >= 0xd0 && b <= 0xd7))) {  // a stuffed byte or a restart marker
        count(1);
        m_state = coded;
        return;
    }
    count(in_scan ? 1 : 2);
    if (b == 0xd9) {
        m_state = finished;
    } else if (b == 0x00 || b == 0x01 || (b >= 0xd0 && b <= 0xd8)) {  // markers without a segment
        m_state = marker;
    } else {
        m_code = b;
        m_state = length_high;
    }
}

void jpeg_extent::count(unsigned n) {
    m_counted += n;
    if (m_counted >= k_enough) m_state = finished;
}
