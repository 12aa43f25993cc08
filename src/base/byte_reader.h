#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Little-endian reader over a memory buffer that cannot overrun it. A read
// past the end yields zeros and sets a sticky failure flag, so a parser can
// read a whole header and test ok() once afterwards. Nothing is owned.
class byte_reader {
public:
    byte_reader(const unsigned char* data, size_t size) : m_data(data), m_size(size), m_pos(0), m_failed(false) {}

    uint8_t u8() {
        if (!has(1)) return fail_zero();
        return m_data[m_pos++];
    }
    uint16_t u16() {
        if (!has(2)) return fail_zero();
        const uint16_t v = static_cast<uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
        m_pos += 2;
        return v;
    }
    uint32_t u32() {
        if (!has(4)) return fail_zero();
        const uint32_t v = static_cast<uint32_t>(m_data[m_pos]) | (static_cast<uint32_t>(m_data[m_pos + 1]) << 8) |
                           (static_cast<uint32_t>(m_data[m_pos + 2]) << 16) |
                           (static_cast<uint32_t>(m_data[m_pos + 3]) << 24);
        m_pos += 4;
        return v;
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32() {
        const uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

    // Copies n bytes into out; when fewer remain, out is zero-filled, the
    // position moves to the end and the reader fails.
    bool bytes(void* out, size_t n) {
        if (!has(n)) {
            if (n) std::memset(out, 0, n);
            m_pos = m_size;
            m_failed = true;
            return false;
        }
        if (n) std::memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return true;
    }
    // Pointer to the next n bytes in place (and moves past them), or null
    // and failure when fewer remain.
    const unsigned char* take(size_t n) {
        if (!has(n)) {
            m_pos = m_size;
            m_failed = true;
            return nullptr;
        }
        const unsigned char* p = m_data + m_pos;
        m_pos += n;
        return p;
    }
    bool skip(size_t n) { return take(n) != nullptr || n == 0; }
    // Moves to an absolute offset; an offset past the end fails.
    bool seek(size_t pos) {
        if (pos > m_size) {
            m_pos = m_size;
            m_failed = true;
            return false;
        }
        m_pos = pos;
        return true;
    }

    bool has(size_t n) const { return n <= m_size - m_pos; }
    size_t tell() const { return m_pos; }
    size_t size() const { return m_size; }
    size_t remaining() const { return m_size - m_pos; }
    const unsigned char* data() const { return m_data; }
    bool ok() const { return !m_failed; }
    bool failed() const { return m_failed; }

private:
    uint8_t fail_zero() {
        m_pos = m_size;
        m_failed = true;
        return 0;
    }

    const unsigned char* m_data;
    size_t m_size;
    size_t m_pos;
    bool m_failed;
};
