#pragma once
// Little-endian fields for building binary files in memory, and the one way
// the writers' bytes reach a file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace file_writers {

using bytes = std::vector<uint8_t>;

void put_u8(bytes& b, unsigned v);
void put_u16(bytes& b, unsigned v);
void put_u32(bytes& b, uint32_t v);
void put_i16(bytes& b, int v);
void put_i32(bytes& b, int32_t v);
void put_f32(bytes& b, float v);
// The bytes of text, at most width of them, zero padded to width: a text
// that fills the field has no terminating zero.
void put_text(bytes& b, const std::string& text, size_t width);

// The int32 at offset, which must lie within b.
void set_i32(bytes& b, size_t offset, int32_t v);
int32_t get_i32(const bytes& b, size_t offset);

// Writes b as the whole file at path; false when it cannot be written.
bool write_file(const std::string& path, const bytes& b);

}  // namespace file_writers
