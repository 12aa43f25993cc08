#pragma once
// Small files that ask for much more than their size: pictures whose headers
// claim huge sizes, JPEGs of hundreds of scans, models whose surfaces share
// records or that name skins anywhere. Written by the tests and by
// fuzz-seeds (which includes this header on its own), so it depends on
// nothing but the C++ library and libjpeg.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace hostile {

using bytes = std::vector<uint8_t>;

inline void put8(bytes& b, unsigned v) { b.push_back(static_cast<uint8_t>(v)); }
inline void put16(bytes& b, unsigned v) {
    put8(b, v & 255);
    put8(b, (v >> 8) & 255);
}
inline void put32(bytes& b, uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}
inline void put_float(bytes& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(b, v);
}
inline void put_name(bytes& b, const std::string& s, size_t width) {
    for (size_t i = 0; i < width; ++i) put8(b, i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
}
inline void set32(bytes& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// ---- JPEG ----------------------------------------------------------------

enum class jpeg_coding {
    baseline,                // Huffman, one scan
    progressive,             // Huffman, the library's progressive scans
    arithmetic,              // arithmetic coding, one scan
    arithmetic_progressive,  // arithmetic coding, progressive scans
};

// A picture of width x height with a little texture, greyscale (1 component)
// or colour (3), coded as asked. scans_per_coefficient > 0 replaces the scan
// script of a greyscale progressive file by one of that many scans for the
// DC value and for each of the 63 AC coefficients (successive approximation).
inline bytes jpeg(int width, int height, int components, jpeg_coding coding, int scans_per_coefficient = 0,
                  bool flat = false) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    c.arith_code = coding == jpeg_coding::arithmetic || coding == jpeg_coding::arithmetic_progressive;
    if (coding == jpeg_coding::progressive || coding == jpeg_coding::arithmetic_progressive)
        jpeg_simple_progression(&c);
    std::vector<jpeg_scan_info> scans;
    if (scans_per_coefficient > 0 && components == 1) {
        const int al = scans_per_coefficient - 1;
        for (int k = 0; k < 64; ++k) {
            scans.push_back(jpeg_scan_info{1, {0}, k, k, 0, al});
            for (int a = al; a > 0; --a) scans.push_back(jpeg_scan_info{1, {0}, k, k, a, a - 1});
        }
        c.scan_info = scans.data();
        c.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * components);
    while (c.next_scanline < c.image_height) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<JSAMPLE>(flat ? 128 : (i * 7 + c.next_scanline * 13) & 255);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    bytes result(out, out + size);
    std::free(out);
    return result;
}

// Makes the frame header of a JPEG claim width x height pixels; the coded
// data stays that of the small picture it was made from.
inline bool claim_size(bytes& b, int width, int height) {
    for (size_t i = 2; i + 9 < b.size();) {
        if (b[i] != 0xFF) return false;
        const unsigned marker = b[i + 1];
        const size_t length = (static_cast<size_t>(b[i + 2]) << 8) | b[i + 3];
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            b[i + 5] = static_cast<uint8_t>(height >> 8);
            b[i + 6] = static_cast<uint8_t>(height);
            b[i + 7] = static_cast<uint8_t>(width >> 8);
            b[i + 8] = static_cast<uint8_t>(width);
            return true;
        }
        i += 2 + length;
    }
    return false;
}

// A small JPEG of the given coding whose header claims width x height.
inline bytes jpeg_claiming(int width, int height, int components, jpeg_coding coding) {
    bytes b = jpeg(16, 16, components, coding);
    claim_size(b, width, height);
    return b;
}

// The picture with n bytes of padding where the decoder reads none: after
// its end-of-image marker, or as comment segments of zeros right after its
// start (which the decoder skips).
enum class jpeg_padding { after_end, comments };

inline bytes jpeg_padded(bytes b, size_t n, jpeg_padding where) {
    if (where == jpeg_padding::after_end) {
        b.resize(b.size() + n, 0);
        return b;
    }
    bytes comments;
    while (comments.size() + 4 <= n) {
        const size_t payload = std::min<size_t>(65533, n - comments.size() - 4);
        put8(comments, 0xFF);
        put8(comments, 0xFE);
        put8(comments, static_cast<unsigned>((payload + 2) >> 8));
        put8(comments, static_cast<unsigned>((payload + 2) & 255));
        comments.resize(comments.size() + payload, 0);
    }
    b.insert(b.begin() + 2, comments.begin(), comments.end());
    return b;
}

// ---- run-length pictures -------------------------------------------------

// A 32-bit run-length TGA of width x height made of the fewest bytes that can
// hold it: runs of 128 pixels.
inline bytes tga_rle_claiming(int width, int height) {
    bytes b = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(b, static_cast<unsigned>(width));
    put16(b, static_cast<unsigned>(height));
    put8(b, 32);
    put8(b, 0);
    const unsigned long long pixels = static_cast<unsigned long long>(width) * height;
    b.reserve(b.size() + (pixels + 127) / 128 * 5);
    for (unsigned long long n = 0; n < pixels; n += 128) {
        put8(b, 0xFF);
        put32(b, 0xff336699u);
    }
    return b;
}

// A 256-colour PCX of width x height made of runs of 63 pixels.
inline bytes pcx_claiming(int width, int height) {
    bytes b = {10, 5, 1, 8, 0, 0, 0, 0};
    put16(b, static_cast<unsigned>(width - 1));
    put16(b, static_cast<unsigned>(height - 1));
    b.resize(65, 0);
    put8(b, 1);
    put16(b, static_cast<unsigned>(width));
    b.resize(128, 0);
    const unsigned long long pixels = static_cast<unsigned long long>(width) * height;
    b.reserve(b.size() + (pixels + 62) / 63 * 2 + 769);
    for (unsigned long long n = 0; n < pixels; n += 63) {
        put8(b, 0xFF);
        put8(b, 7);
    }
    put8(b, 12);
    for (int i = 0; i < 768; ++i) put8(b, i / 3);
    return b;
}

// ---- MD3 -----------------------------------------------------------------

struct surface_spec {
    std::string name = "surface";
    std::vector<std::string> shaders;
    int vertices = 3;
    int triangles = 1;
    // When given, the vertices' positions in file units (x, y, z each) and
    // the triangles' corners (three each), in place of the circle below.
    std::vector<int16_t> positions;
    std::vector<int> corners;
};

// A surface of `vertices` vertices and as many triangles, naming shaders.
inline surface_spec surface(const std::string& name, int vertices, std::vector<std::string> shaders = {}) {
    surface_spec s;
    s.name = name;
    s.vertices = vertices;
    s.triangles = vertices;
    s.shaders = std::move(shaders);
    return s;
}

constexpr size_t k_md3_header = 108;
constexpr size_t k_md3_frame = 56;
constexpr size_t k_md3_surface_header = 108;

// A version-15 model in the usual layout (header, one frame, surfaces; in a
// surface: header, shader records, triangles, texture coordinates,
// vertices). Vertices lie on a circle of radius 2 standing on z = 0..4,
// unless the surface gives its positions and corners.
inline bytes md3(const std::vector<surface_spec>& surfaces) {
    bytes b;
    put_name(b, "IDP3", 4);
    put32(b, 15);
    put_name(b, "hostile", 64);
    put32(b, 0);  // flags
    put32(b, 1);  // frames
    put32(b, 0);  // tags
    put32(b, static_cast<uint32_t>(surfaces.size()));
    put32(b, 0);                           // skins
    put32(b, k_md3_header);                // frames
    put32(b, k_md3_header + k_md3_frame);  // tags
    put32(b, k_md3_header + k_md3_frame);  // surfaces
    put32(b, 0);                           // end, set below
    for (int i = 0; i < 6; ++i) put_float(b, i < 3 ? -2.0f : 2.0f);
    for (int i = 0; i < 4; ++i) put_float(b, i == 3 ? 3.0f : 0.0f);
    put_name(b, "frame", 16);
    for (const surface_spec& s : surfaces) {
        const size_t shaders = 68 * s.shaders.size();
        const size_t triangles = 12 * static_cast<size_t>(s.triangles);
        const size_t st = 8 * static_cast<size_t>(s.vertices);
        const size_t xyz = 8 * static_cast<size_t>(s.vertices);
        put_name(b, "IDP3", 4);
        put_name(b, s.name, 64);
        put32(b, 0);
        put32(b, 1);
        put32(b, static_cast<uint32_t>(s.shaders.size()));
        put32(b, static_cast<uint32_t>(s.vertices));
        put32(b, static_cast<uint32_t>(s.triangles));
        put32(b, k_md3_surface_header + shaders);                   // triangles
        put32(b, k_md3_surface_header);                             // shaders
        put32(b, k_md3_surface_header + shaders + triangles);       // texture coordinates
        put32(b, k_md3_surface_header + shaders + triangles + st);  // vertices
        put32(b, k_md3_surface_header + shaders + triangles + st + xyz);
        for (size_t j = 0; j < s.shaders.size(); ++j) {
            put_name(b, s.shaders[j], 64);
            put32(b, static_cast<uint32_t>(j));
        }
        for (int t = 0; t < s.triangles; ++t)
            for (int k = 0; k < 3; ++k) {
                const size_t c = 3 * static_cast<size_t>(t) + k;
                put32(b, c < s.corners.size()  ? static_cast<uint32_t>(s.corners[c])
                         : s.vertices > 0      ? static_cast<uint32_t>((t + k) % s.vertices)
                                               : 0);
            }
        for (int v = 0; v < s.vertices; ++v) {
            put_float(b, (v % 16) / 16.0f);
            put_float(b, (v / 16 % 16) / 16.0f);
        }
        for (int v = 0; v < s.vertices; ++v) {
            const size_t p = 3 * static_cast<size_t>(v);
            if (p + 2 < s.positions.size()) {
                for (int k = 0; k < 3; ++k) put16(b, static_cast<uint16_t>(s.positions[p + k]));
            } else {
                const double a = 6.283185307 * v / (s.vertices > 0 ? s.vertices : 1);
                put16(b, static_cast<unsigned>(static_cast<int16_t>(2048 * 2 * std::cos(a))) & 0xffff);
                put16(b, static_cast<unsigned>(static_cast<int16_t>(2048 * 2 * std::sin(a))) & 0xffff);
                put16(b, static_cast<unsigned>(2048 * 4 * (v % 2)));
            }
            put8(b, 64);
            put8(b, static_cast<unsigned>(v));
        }
    }
    set32(b, 104, static_cast<int32_t>(b.size()));
    return b;
}

// Offset of surface i in a model that md3() made from surfaces.
inline size_t md3_surface_offset(const bytes& b, size_t i) {
    size_t s = k_md3_header + k_md3_frame;
    for (size_t k = 0; k < i; ++k) {
        int32_t end;
        std::memcpy(&end, &b[s + 104], 4);
        s += static_cast<size_t>(end);
    }
    return s;
}

// count surfaces of one header each whose texture coordinates and vertices
// all point at the records of one real surface of `vertices` vertices at
// the end: a file that, read naively, decodes that block count times.
inline bytes md3_shared_records(int count, int vertices) {
    std::vector<surface_spec> surfaces(static_cast<size_t>(count));
    for (surface_spec& s : surfaces) {
        s.vertices = 0;
        s.triangles = 0;
    }
    surface_spec real;
    real.vertices = vertices;
    surfaces.push_back(real);
    bytes b = md3(surfaces);
    const size_t last = md3_surface_offset(b, static_cast<size_t>(count));
    int32_t ofs_st, ofs_xyz;
    std::memcpy(&ofs_st, &b[last + 96], 4);
    std::memcpy(&ofs_xyz, &b[last + 100], 4);
    for (int i = 0; i < count; ++i) {
        const size_t s = md3_surface_offset(b, static_cast<size_t>(i));
        set32(b, s + 80, vertices);
        set32(b, s + 96, static_cast<int32_t>(last - s) + ofs_st);
        set32(b, s + 100, static_cast<int32_t>(last - s) + ofs_xyz);
    }
    return b;
}

// Cheap to store, costly to draw. The box of these models is a cube of
// half-side `half` units centred on the origin, so their bounding radius is
// r = sqrt(3) half and their bounding disc has the area 3 pi half^2.

inline int16_t md3_units(double x) { return static_cast<int16_t>(std::lround(x * 2048)); }

// A triangle spanning the cube: standing on its bottom diagonal, its apex
// above one end, at (-h, -h, -h), (h, h, -h), (h, h, h). It adds 2 sqrt(2) /
// (3 pi), about 0.3, to the model's depth (its triangles' area over the area
// of its bounding disc) and 2 to its extent (their longest edges over r).
inline std::vector<int16_t> md3_spanning_triangle(double half) {
    return {md3_units(-half), md3_units(-half), md3_units(-half), md3_units(half), md3_units(half),
            md3_units(-half), md3_units(half),  md3_units(half),  md3_units(half)};
}

// One surface of `triangles` identical triangles spanning the box: 8192 of
// them, 98 KB of file, cover the bounding disc about 2,460 times.
inline bytes md3_stacked_triangles(int triangles, double half = 4, const std::vector<std::string>& shaders = {}) {
    surface_spec s;
    s.name = "stacked";
    s.shaders = shaders;
    s.vertices = 3;
    s.triangles = triangles;
    s.positions = md3_spanning_triangle(half);
    for (int t = 0; t < triangles; ++t) s.corners.insert(s.corners.end(), {0, 1, 2});
    return md3({s});
}

// The costliest model to draw within the given totals (vertices at least 5):
// one surface of `vertices` vertices and `triangles` triangles whose depth
// and extent come as close to `depth` and `extent` as whole triangles allow.
// As many triangles as the depth allows span the box (each adding about 0.3
// to the depth); as many again as the rest of the extent allows are slivers
// from corner to opposite corner, long but of little area; the others are
// small right triangles (legs half / 32) on a lattice about the centre.
inline bytes md3_at_limits(int vertices, int triangles, double depth, double extent, double half,
                           const std::vector<std::string>& shaders = {}) {
    const double pi = 3.14159265358979;
    const double leg = half / 32, r = std::sqrt(3.0) * half;
    const double disc = pi * r * r;
    const double span_depth = 2 * std::sqrt(2.0) * half * half / disc, span_extent = 2;
    // A sliver from (-h, -h, -h) to (h, h, h) through a point sqrt(2) leg off that diagonal.
    const double sliver_depth = 0.5 * 2 * r * std::sqrt(2.0) * leg / disc;
    const double small_depth = 0.5 * leg * leg / disc, small_extent = std::sqrt(2.0) * leg / r;
    // The most spanning triangles that leave room in the depth for slivers
    // up to the extent; failing that, slivers alone, as many as both allow.
    int spanning = 0, slivers = 0;
    for (int n = triangles; n >= 0; --n) {
        const double extent_left = extent - n * span_extent - (triangles - n) * small_extent;
        const double depth_left = depth - n * span_depth - (triangles - n) * small_depth;
        if (extent_left < 0 || depth_left < 0) continue;
        const int by_extent = std::min(triangles - n, static_cast<int>(extent_left / (span_extent - small_extent)));
        const int by_depth = static_cast<int>(depth_left / (sliver_depth - small_depth));
        spanning = n;
        slivers = std::min(by_extent, by_depth);
        if (by_extent <= by_depth || n == 0) break;
    }
    surface_spec s;
    s.name = "costly";
    s.shaders = shaders;
    s.vertices = vertices;
    s.triangles = triangles;
    s.positions = md3_spanning_triangle(half);
    for (double c : {leg, -leg, 0.0}) s.positions.push_back(md3_units(c));
    const int lattice = vertices - 4;
    int n = 2;
    while (n * n * n < lattice) ++n;
    for (int v = 0; v < lattice; ++v) {
        const int c[3] = {v % n, v / n % n, v / n / n};
        for (int k : c) s.positions.push_back(md3_units((k - n / 2) * leg));
    }
    for (int t = 0; t < triangles; ++t) {
        if (t < spanning) {
            s.corners.insert(s.corners.end(), {0, 1, 2});
        } else if (t < spanning + slivers) {
            s.corners.insert(s.corners.end(), {0, 2, 3});
        } else {
            // Lattice points whose neighbours along x and y exist, in turn.
            int i = (t - spanning - slivers) % lattice;
            for (int tries = 0; tries < lattice && (i % n == n - 1 || i / n % n == n - 1 || i + n >= lattice); ++tries)
                i = (i + 1) % lattice;
            s.corners.insert(s.corners.end(), {4 + i, 4 + i + 1, 4 + i + n});
        }
    }
    return md3({s});
}

// ---- files ---------------------------------------------------------------

inline bool save(const std::string& path, const bytes& b) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = b.empty() || std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

// Writes head, then a hole of hole bytes (nothing on disk, zeros to a
// reader), then tail: a sparse file.
inline bool save_sparse(const std::string& path, const bytes& head, size_t hole, const bytes& tail) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = head.empty() || std::fwrite(head.data(), 1, head.size(), f) == head.size();
    ok = ok && std::fseek(f, static_cast<long>(head.size() + hole), SEEK_SET) == 0;
    if (tail.empty()) {
        // A hole at the end: the size is set by the last byte written, so
        // write the file's final byte (a zero) and nothing else.
        ok = ok && std::fseek(f, -1, SEEK_CUR) == 0 && std::fputc(0, f) != EOF;
    } else {
        ok = ok && std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
    }
    return std::fclose(f) == 0 && ok;
}

}  // namespace hostile
