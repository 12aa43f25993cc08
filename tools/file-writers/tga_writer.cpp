/*
 * Builds TGA files: tga writes the 18-byte header from its fields followed by the payload. The two
 * helpers fill those fields for true-colour and colour-mapped pictures, and tga_runs makes the
 * run-length payload for type 10.
 */
#include "tga_writer.h"

#include <cstring>

namespace file_writers {

bytes tga(const tga_fields& s, const bytes& payload) {
    bytes b;
    put_u8(b, s.id_length);
    put_u8(b, s.colour_map_type);
    put_u8(b, s.type);
    put_u16(b, s.map_first);
    put_u16(b, s.map_length);
    put_u8(b, s.map_bits);
    put_u16(b, s.x_origin);
    put_u16(b, s.y_origin);
    put_u16(b, s.width);
    put_u16(b, s.height);
    put_u8(b, s.depth);
    put_u8(b, s.descriptor);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

bytes tga_true_colour(int type, int width, int height, int depth, const bytes& payload, int descriptor) {
    // The fields in header order: no identifier, no colour map.
    const tga_fields s{0, 0, type, 0, 0, 0, 0, 0, width, height, depth, descriptor};
    return tga(s, payload);
}

bytes tga_mapped(int width, int height, bytes map_bgr, const bytes& indices, int descriptor) {
    // The fields in header order: a map of 256 entries of 24 bits from entry
    // 0, then 8-bit indices.
    const tga_fields s{0, 1, 1, 0, 256, 24, 0, 0, width, height, 8, descriptor};
    // map_bgr is a copy, so only it is trimmed or zero-padded to 256 entries of 3 bytes.
    map_bgr.resize(768, 0);
    bytes payload = map_bgr;
    payload.insert(payload.end(), indices.begin(), indices.end());
    return tga(s, payload);
}

bytes tga_runs(const bytes& pixels, int pixel_size) {
    // Bytes past the last whole pixel are not coded.
    const size_t n = static_cast<size_t>(pixel_size), count = pixels.size() / n;
    auto same = [&](size_t i, size_t j) { return std::memcmp(&pixels[i * n], &pixels[j * n], n) == 0; };
    auto copy = [&](bytes& b, size_t first, size_t pixels_in_packet) {
        b.insert(b.end(), pixels.begin() + first * n, pixels.begin() + (first + pixels_in_packet) * n);
    };
    bytes b;
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < 128 && same(i + run, i)) ++run;
        if (run > 1) {
            // 127 + run sets the high bit over run - 1: runs of 2 to 128 give headers 129 to 255.
            put_u8(b, static_cast<unsigned>(127 + run));
            copy(b, i, 1);
            i += run;
            continue;
        }
        size_t raw = 1;
        while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw + 1, i + raw))) ++raw;
        put_u8(b, static_cast<unsigned>(raw - 1));
        copy(b, i, raw);
        i += raw;
    }
    return b;
}

}  // namespace file_writers
