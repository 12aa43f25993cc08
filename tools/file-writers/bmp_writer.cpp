/*
 * Assembles a BMP in memory field by field: the 14-byte file header, the first 40 info-header
 * bytes, zero fill up to header_size, then the table, the gap and the pixels.
 */
#include "bmp_writer.h"

namespace file_writers {

bytes bmp(const bmp_fields& s) {
    bytes b;
    // Counts every byte before the pixels; for example, header 40, a 1024-byte table and gap 0
    // give 14 + 40 + 1024 = 1078.
    const uint32_t offset = 14 + s.header_size + static_cast<uint32_t>(s.table.size()) + s.gap;
    const uint32_t image_size = static_cast<uint32_t>(s.pixels.size());
    put_u8(b, 'B');
    put_u8(b, 'M');
    put_u32(b, offset + image_size);
    put_u32(b, 0);
    put_u32(b, offset);
    put_u32(b, s.header_size);
    put_i32(b, s.width);
    put_i32(b, s.height);
    put_u16(b, 1);
    put_u16(b, s.bpp);
    put_u32(b, s.compression);
    put_u32(b, s.image_size_stated ? image_size : 0);
    put_u32(b, 2835);
    put_u32(b, 2835);
    put_u32(b, s.colours_used);
    put_u32(b, 0);
    // A header_size below 40 makes this resize cut off fields already written.
    b.resize(14 + s.header_size, 0);  // V4 / V5 fields stay zero
    b.insert(b.end(), s.table.begin(), s.table.end());
    b.resize(b.size() + s.gap, 0xEE);
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    return b;
}

}  // namespace file_writers
