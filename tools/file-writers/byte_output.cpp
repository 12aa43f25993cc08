/*
 * Builds wider fields from narrower ones: put_u32 is two put_u16 calls and each of those is two
 * bytes, low byte first. The signed and float forms reuse the unsigned ones on the same bits.
 */
#include "byte_output.h"

#include <cstdio>
#include <cstring>

namespace file_writers {

void put_u8(bytes& b, unsigned v) { b.push_back(static_cast<uint8_t>(v)); }

void put_u16(bytes& b, unsigned v) {
    put_u8(b, v & 0xff);
    put_u8(b, (v >> 8) & 0xff);
}

void put_u32(bytes& b, uint32_t v) {
    put_u16(b, v & 0xffff);
    put_u16(b, v >> 16);
}

// The cast through int16_t keeps the low 16 bits, so -2 becomes 0xFFFE, written as FE FF.
void put_i16(bytes& b, int v) { put_u16(b, static_cast<uint16_t>(static_cast<int16_t>(v))); }

void put_i32(bytes& b, int32_t v) { put_u32(b, static_cast<uint32_t>(v)); }

void put_f32(bytes& b, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    put_u32(b, u);
}

void put_text(bytes& b, const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i) put_u8(b, i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

void set_i32(bytes& b, size_t offset, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    // at() throws std::out_of_range at the first byte past the end, after the bytes before it have
    // been written.
    for (int i = 0; i < 4; ++i) b.at(offset + i) = static_cast<uint8_t>(u >> (8 * i));
}

int32_t get_i32(const bytes& b, size_t offset) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(b.at(offset + i)) << (8 * i);
    return static_cast<int32_t>(u);
}

bool write_file(const std::string& path, const bytes& b) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty b skips fwrite, yet the file is still created or truncated to nothing.
    const bool ok = b.empty() || std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose runs even after a short write, and a failure to close also gives false.
    return std::fclose(f) == 0 && ok;
}

}  // namespace file_writers
