/*
 * Writes PCX files: pcx assembles the header, the given data and an optional palette, and pcx_runs
 * produces run-length data for it.
 */
#include "pcx_writer.h"

namespace file_writers {

bytes pcx(const pcx_fields& s, const bytes& data, bytes palette_rgb) {
    bytes b;
    put_u8(b, 10);
    put_u8(b, s.version);
    put_u8(b, s.encoding);
    put_u8(b, s.bits);
    put_u16(b, s.xmin);
    put_u16(b, s.ymin);
    put_u16(b, s.xmax);
    put_u16(b, s.ymax);
    put_u16(b, s.dpi);
    put_u16(b, s.dpi);
    // Zero-fills the 16-colour header palette up to byte 65, where the plane count goes.
    b.resize(65, 0);
    put_u8(b, s.planes);
    put_u16(b, s.bytes_per_line >= 0 ? s.bytes_per_line : s.xmax - s.xmin + 1);
    put_u16(b, s.palette_info);
    b.resize(128, 0);
    b.insert(b.end(), data.begin(), data.end());
    if (s.palette) {
        put_u8(b, s.marker);
        // The palette is a copy, so only it is trimmed or zero-padded to 256 three-byte entries.
        palette_rgb.resize(768, 0);
        b.insert(b.end(), palette_rgb.begin(), palette_rgb.end());
    }
    return b;
}

bytes pcx_runs(const bytes& indices, int bytes_per_line) {
    const size_t line = static_cast<size_t>(bytes_per_line);
    bytes b;
    if (line == 0) return b;
    for (size_t row = 0; row + line <= indices.size(); row += line) {
        for (size_t x = 0; x < line;) {
            const uint8_t v = indices[row + x];
            size_t run = 1;
            while (x + run < line && run < 63 && indices[row + x + run] == v) ++run;
            // The count fills the low 6 bits, hence 63 at most, and a lone byte above 191 would
            // read as a count. Row 5 5 5 200 becomes C3 05 C1 C8.
            if (run > 1 || v > 191) put_u8(b, static_cast<unsigned>(0xC0 | run));
            put_u8(b, v);
            x += run;
        }
    }
    return b;
}

}  // namespace file_writers
