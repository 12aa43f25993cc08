#include "image/jpeg_extent.h"

#include "image/picture_budget.h"

#include <algorithm>

namespace {

// Bytes that earn any picture the whole ceiling.
constexpr unsigned long long k_enough = k_picture_ceiling / k_picture_bytes_per_file_byte;

bool is_metadata(unsigned code) { return (code >= 0xe0 && code <= 0xef) || code == 0xfe; }

}  // namespace

bool jpeg_extent::feed(const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n && m_state != finished; ++i) step(p[i]);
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
        case marker:  // bytes other than 0xFF between segments are skipped by the decoder
            if (b == 0xff) m_state = marker_code;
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
        case segment:
            if (m_counted_left > 0) {
                --m_counted_left;
                count(1);
            }
            if (--m_left == 0) end_segment();
            break;
        case coded:
            count(1);
            if (b == 0xff) m_state = coded_marker;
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
