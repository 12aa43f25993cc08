#include "hostile_inputs.h"

#include "bmp_writer.h"
#include "jpeg_writer.h"
#include "md3_writer.h"
#include "pcx_writer.h"
#include "tga_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace hostile {

using namespace file_writers;

// ---- JPEG ----------------------------------------------------------------

bytes jpeg(int width, int height, int components, jpeg_coding coding, int scans_per_coefficient, bool flat) {
    jpeg_options options;
    options.quality = 90;
    options.arithmetic = coding == jpeg_coding::arithmetic || coding == jpeg_coding::arithmetic_progressive;
    options.progressive = coding == jpeg_coding::progressive || coding == jpeg_coding::arithmetic_progressive;
    if (scans_per_coefficient > 0 && components == 1) {
        const int al = scans_per_coefficient - 1;
        for (int k = 0; k < 64; ++k) {
            options.scans.push_back(jpeg_scan_info{1, {0}, k, k, 0, al});
            for (int a = al; a > 0; --a) options.scans.push_back(jpeg_scan_info{1, {0}, k, k, a, a - 1});
        }
    }
    const size_t samples = static_cast<size_t>(width) * components;
    auto fill_row = [&](int y, JSAMPLE* row) {
        for (size_t i = 0; i < samples; ++i) row[i] = static_cast<JSAMPLE>(flat ? 128 : (i * 7 + y * 13) & 255);
    };
    return jpeg_from_rows(width, height, components == 1 ? JCS_GRAYSCALE : JCS_RGB, components, fill_row, options);
}

bool claim_size(bytes& b, int width, int height) {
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

bytes jpeg_claiming(int width, int height, int components, jpeg_coding coding) {
    bytes b = jpeg(16, 16, components, coding);
    claim_size(b, width, height);
    return b;
}

bytes jpeg_padded(bytes b, size_t n, jpeg_padding where) {
    if (where == jpeg_padding::after_end) {
        b.resize(b.size() + n, 0);
        return b;
    }
    bytes comments;
    while (comments.size() + 4 <= n) {
        const size_t payload = std::min<size_t>(65533, n - comments.size() - 4);
        put_u8(comments, 0xFF);
        put_u8(comments, 0xFE);
        put_u8(comments, static_cast<unsigned>((payload + 2) >> 8));
        put_u8(comments, static_cast<unsigned>((payload + 2) & 255));
        comments.resize(comments.size() + payload, 0);
    }
    b.insert(b.begin() + 2, comments.begin(), comments.end());
    return b;
}

// ---- pictures slow to decode ----------------------------------------------

bytes jpeg_with_scans(bytes file, int count, int ss, int se, int ah, int al) {
    const bytes scan = {0xFF, 0xDA, 0, 8, 1, 1, 0, static_cast<uint8_t>(ss), static_cast<uint8_t>(se),
                        static_cast<uint8_t>(ah << 4 | al)};
    file.resize(file.size() - 2);  // the end-of-image marker, put back after the scans
    for (int i = 0; i < count; ++i) file.insert(file.end(), scan.begin(), scan.end());
    file.insert(file.end(), {0xFF, 0xD9});
    return file;
}

namespace {

// A flat grey arithmetic-coded picture of the given scans, with pad zero
// bytes of coded data after the last.
bytes flat_grey(int width, int height, std::vector<jpeg_scan_info> scans, size_t pad) {
    jpeg_options options;
    options.arithmetic = true;
    options.scans = std::move(scans);
    bytes b = jpeg_from_rows(
        width, height, JCS_GRAYSCALE, 1, [&](int, JSAMPLE* row) { std::fill(row, row + width, JSAMPLE(128)); },
        options);
    b.insert(b.end() - 2, pad, 0);
    return b;
}

}  // namespace

bytes jpeg_repeated_refinements(int width, int height, int count, size_t pad) {
    const bytes b = flat_grey(width, height, {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 1}, {1, {0}, 1, 63, 1, 0}}, pad);
    return jpeg_with_scans(b, count, 1, 63, 1, 0);
}

bytes jpeg_repeated_first_scans(int width, int height, int count, size_t pad) {
    const bytes b = flat_grey(width, height, {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}}, pad);
    return jpeg_with_scans(b, count, 1, 63, 0, 0);
}

namespace {

// The xorshift generator, from its start: the same noise on every call.
const uint32_t k_random_start = 2463534242u;

uint32_t next_random(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// width x height colour noise coded with the options given.
bytes noise(int width, int height, const jpeg_options& options) {
    uint32_t state = k_random_start;
    const size_t samples = static_cast<size_t>(width) * 3;
    auto fill_row = [&](int, JSAMPLE* row) {
        for (size_t i = 0; i < samples; ++i) row[i] = static_cast<JSAMPLE>(next_random(state) >> 24);
    };
    return jpeg_from_rows(width, height, JCS_RGB, 3, fill_row, options);
}

}  // namespace

bytes jpeg_noise(int width, int height, int quality, jpeg_coding coding) {
    jpeg_options options;
    options.quality = quality;
    options.subsample_chroma = false;
    options.arithmetic = coding == jpeg_coding::arithmetic || coding == jpeg_coding::arithmetic_progressive;
    options.progressive = coding == jpeg_coding::progressive || coding == jpeg_coding::arithmetic_progressive;
    return noise(width, height, options);
}

bytes jpeg_photograph(int width, int height, int grain, jpeg_coding coding) {
    jpeg_options options;
    options.quality = 90;
    options.arithmetic = coding == jpeg_coding::arithmetic || coding == jpeg_coding::arithmetic_progressive;
    options.progressive = coding == jpeg_coding::progressive || coding == jpeg_coding::arithmetic_progressive;
    uint32_t state = k_random_start;
    auto fill_row = [&](int y, JSAMPLE* row) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const int smooth = (x / 4) * (7 + c) + (y / 2) * (13 - c);
                const int grains = grain > 0 ? static_cast<int>(next_random(state) % (2 * grain + 1)) - grain : 0;
                row[x * 3 + c] = static_cast<JSAMPLE>(std::min(255, std::max(0, (smooth & 255) + grains)));
            }
    };
    return jpeg_from_rows(width, height, JCS_RGB, 3, fill_row, options);
}

bytes jpeg_refined_noise(int width, int height, int quality) {
    jpeg_options options;
    options.quality = quality;
    options.arithmetic = true;
    options.subsample_chroma = false;
    for (int a = 7; a >= 0; --a) options.scans.push_back(jpeg_scan_info{3, {0, 1, 2}, 0, 0, a == 7 ? 0 : a + 1, a});
    for (int c = 0; c < 3; ++c)
        for (int a = 7; a >= 0; --a) options.scans.push_back(jpeg_scan_info{1, {c}, 1, 63, a == 7 ? 0 : a + 1, a});
    return noise(width, height, options);
}

bytes jpeg_costly_coefficients(int width, int height, jpeg_coding coding) {
    jpeg_options options;
    options.arithmetic = coding == jpeg_coding::arithmetic || coding == jpeg_coding::arithmetic_progressive;
    options.progressive = coding == jpeg_coding::progressive || coding == jpeg_coding::arithmetic_progressive;
    const uint32_t largest = options.arithmetic ? 16383 : 1023;
    uint32_t state = k_random_start;
    return jpeg_from_coefficients(
        width, height,
        [&](int, int, int, int) { return static_cast<int>(next_random(state) % (2 * largest + 1)) - int(largest); },
        options);
}

bool save_pcx_with_long_rows(const std::string& path, int width, int height, int bytes_per_line) {
    pcx_fields s;
    s.xmax = width - 1;
    s.ymax = height - 1;
    s.bytes_per_line = bytes_per_line;
    const bytes file = pcx(s, {});
    const bytes head(file.begin(), file.begin() + 128), palette(file.begin() + 128, file.end());
    const size_t runs = (static_cast<size_t>(bytes_per_line) * height + 62) / 63 * 2;
    return save_sparse(path, head, runs, palette);
}

bool save_bitmap_with_gap(const std::string& path, size_t gap) {
    bmp_fields s;
    s.bpp = 8;
    for (int i = 0; i < 256; ++i) s.table.insert(s.table.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    s.pixels = {5, 0, 0, 0};
    bytes head = bmp(s);
    head.resize(head.size() - s.pixels.size());
    set_i32(head, 10, static_cast<int32_t>(head.size() + gap));  // where the row starts
    return save_sparse(path, head, gap, s.pixels);
}

// ---- run-length pictures -------------------------------------------------

namespace {

// packet repeated as often as covering `pixels` pixels takes, at
// per_packet pixels a packet.
bytes packets_covering(unsigned long long pixels, unsigned per_packet, const bytes& packet) {
    const unsigned long long count = (pixels + per_packet - 1) / per_packet;
    bytes runs;
    runs.reserve(count * packet.size());
    for (unsigned long long n = 0; n < count; ++n) runs.insert(runs.end(), packet.begin(), packet.end());
    return runs;
}

}  // namespace

bytes tga_rle_claiming(int width, int height) {
    // Runs of 128 pixels of B, G, R, A = 0x99, 0x66, 0x33, 0xff.
    const bytes runs =
        packets_covering(static_cast<unsigned long long>(width) * height, 128, {0xFF, 0x99, 0x66, 0x33, 0xFF});
    return tga_true_colour(10, width, height, 32, runs);
}

bytes pcx_claiming(int width, int height) {
    // Runs of 63 pixels of index 7.
    const bytes runs = packets_covering(static_cast<unsigned long long>(width) * height, 63, {0xFF, 7});
    pcx_fields s;
    s.xmax = width - 1;
    s.ymax = height - 1;
    s.bytes_per_line = width;
    bytes palette;
    for (int i = 0; i < 768; ++i) put_u8(palette, static_cast<unsigned>(i / 3));
    return pcx(s, runs, palette);
}

// ---- MD3 -----------------------------------------------------------------

surface_shape surface(const std::string& name, int vertices, std::vector<std::string> shaders) {
    surface_shape s;
    s.name = name;
    s.vertices = vertices;
    s.triangles = vertices;
    s.shaders = std::move(shaders);
    return s;
}

namespace {

// The surface as stored: corners and positions as given, or the circle.
md3_surface stored(const surface_shape& s) {
    md3_surface out;
    out.name = s.name;
    out.shaders = s.shaders;
    for (int t = 0; t < s.triangles; ++t)
        for (int k = 0; k < 3; ++k) {
            const size_t c = 3 * static_cast<size_t>(t) + k;
            out.indices.push_back(c < s.corners.size() ? s.corners[c] : s.vertices > 0 ? (t + k) % s.vertices : 0);
        }
    for (int v = 0; v < s.vertices; ++v) {
        out.st.push_back({(v % 16) / 16.0f, (v / 16 % 16) / 16.0f});
        const size_t p = 3 * static_cast<size_t>(v);
        md3_vertex stored_vertex{0, 0, 0, 64, v & 255};
        if (p + 2 < s.positions.size()) {
            stored_vertex.x = s.positions[p];
            stored_vertex.y = s.positions[p + 1];
            stored_vertex.z = s.positions[p + 2];
        } else {
            const double a = 6.283185307 * v / (s.vertices > 0 ? s.vertices : 1);
            stored_vertex.x = static_cast<int16_t>(2048 * 2 * std::cos(a));
            stored_vertex.y = static_cast<int16_t>(2048 * 2 * std::sin(a));
            stored_vertex.z = 2048 * 4 * (v % 2);
        }
        out.vertices.push_back(stored_vertex);
    }
    return out;
}

}  // namespace

bytes md3(const std::vector<surface_shape>& surfaces) {
    md3_model m;
    m.name = "hostile";
    m.frame.mins = {-2, -2, -2};
    m.frame.maxs = {2, 2, 2};
    m.frame.radius = 3;
    for (const surface_shape& s : surfaces) m.surfaces.push_back(stored(s));
    return file_writers::md3(m);
}

size_t md3_surface_offset(const bytes& b, size_t i) {
    size_t s = k_md3_header + k_md3_frame;
    for (size_t k = 0; k < i; ++k) s += static_cast<size_t>(get_i32(b, s + 104));
    return s;
}

bytes md3_shared_records(int count, int vertices) {
    std::vector<surface_shape> surfaces(static_cast<size_t>(count));
    for (surface_shape& s : surfaces) {
        s.vertices = 0;
        s.triangles = 0;
    }
    surface_shape real;
    real.vertices = vertices;
    surfaces.push_back(real);
    bytes b = md3(surfaces);
    const size_t last = md3_surface_offset(b, static_cast<size_t>(count));
    const int32_t ofs_st = get_i32(b, last + 96), ofs_xyz = get_i32(b, last + 100);
    for (int i = 0; i < count; ++i) {
        const size_t s = md3_surface_offset(b, static_cast<size_t>(i));
        set_i32(b, s + 80, vertices);
        set_i32(b, s + 96, static_cast<int32_t>(last - s) + ofs_st);
        set_i32(b, s + 100, static_cast<int32_t>(last - s) + ofs_xyz);
    }
    return b;
}

namespace {

int16_t md3_units(double x) { return static_cast<int16_t>(std::lround(x * 2048)); }

}  // namespace

std::vector<int16_t> md3_spanning_triangle(double half) {
    return {md3_units(-half), md3_units(-half), md3_units(-half), md3_units(half), md3_units(half),
            md3_units(-half), md3_units(half),  md3_units(half),  md3_units(half)};
}

bytes md3_stacked_triangles(int triangles, double half, const std::vector<std::string>& shaders) {
    surface_shape s;
    s.name = "stacked";
    s.shaders = shaders;
    s.vertices = 3;
    s.triangles = triangles;
    s.positions = md3_spanning_triangle(half);
    for (int t = 0; t < triangles; ++t) s.corners.insert(s.corners.end(), {0, 1, 2});
    return md3({s});
}

bytes md3_at_limits(int vertices, int triangles, double depth, double extent, double half,
                    const std::vector<std::string>& shaders) {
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
    surface_shape s;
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

bool save_sparse(const std::string& path, const bytes& head, size_t hole, const bytes& tail) {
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
