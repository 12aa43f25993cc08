/*
 * Builds picture and model files with unusual or costly layouts: JPEGs whose frame header claims
 * another size, padded with comment segments or trailing zeros, or carrying long runs of repeated
 * or refining scans; run-length TGA and PCX files whose packets cover a claimed size; BMP, PCX and
 * JPEG files with a gap in the middle; and MD3 models whose surfaces share records, stack
 * triangles or fill a box up to set limits. Most builders fill a jpeg_options or a surface_shape
 * and hand it to a file_writers coder. The JPEG builders patch the coded bytes afterwards by
 * walking marker segments from just after the start-of-image marker. The MD3 builders patch
 * surface headers at fixed MD3 offsets. save_sparse writes a head, seeks over a hole and writes a
 * tail, so large gaps cost no written bytes.
 */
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
    // A custom script is built only for grey pictures: for each of the 64 coefficients, a first
    // scan at Al = scans_per_coefficient - 1 and then one refinement per lower bit. So 3 scans per
    // coefficient gives 64 * 3 = 192 scans.
    if (scans_per_coefficient > 0 && components == 1) {
        const int al = scans_per_coefficient - 1;
        for (int k = 0; k < 64; ++k) {
            options.scans.push_back(jpeg_scan_info{1, {0}, k, k, 0, al});
            for (int a = al; a > 0; --a) options.scans.push_back(jpeg_scan_info{1, {0}, k, k, a, a - 1});
        }
    }
    const size_t samples = static_cast<size_t>(width) * components;
    auto fill_row = [&](int y, JSAMPLE* row) {
        // Either flat mid-grey or a diagonal ramp; for example i = 2 on row y = 1 gives 2 * 7 + 13
        // = 27.
        for (size_t i = 0; i < samples; ++i) row[i] = static_cast<JSAMPLE>(flat ? 128 : (i * 7 + y * 13) & 255);
    };
    return jpeg_from_rows(width, height, components == 1 ? JCS_GRAYSCALE : JCS_RGB, components, fill_row, options);
}

bool claim_size(bytes& b, int width, int height) {
    // The walk starts after the two start-of-image bytes, and the bound keeps bytes i to i + 8
    // inside the buffer for the header writes below.
    for (size_t i = 2; i + 9 < b.size();) {
        // Anything other than a marker byte where a segment should start ends the walk without a
        // change.
        if (b[i] != 0xFF) return false;
        const unsigned marker = b[i + 1];
        const size_t length = (static_cast<size_t>(b[i + 2]) << 8) | b[i + 3];
        // Start-of-frame markers are 0xC0 to 0xCF, except 0xC4 (Huffman tables), 0xC8 and 0xCC
        // (arithmetic conditioning).
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // After the marker, the two length bytes and the precision byte come the height and
            // then the width, each big-endian.
            b[i + 5] = static_cast<uint8_t>(height >> 8);
            b[i + 6] = static_cast<uint8_t>(height);
            b[i + 7] = static_cast<uint8_t>(width >> 8);
            b[i + 8] = static_cast<uint8_t>(width);
            return true;
        }
        // The segment length counts its own two bytes but not the two marker bytes.
        i += 2 + length;
    }
    return false;
}

bytes jpeg_claiming(int width, int height, int components, jpeg_coding coding) {
    // Only the header changes, so the coded data still holds a 16 x 16 picture; if no frame header
    // is found the picture is returned unchanged.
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
    // Each segment is 4 header bytes plus its payload, so the segments add up to at most n bytes;
    // a remainder under 4 is dropped, and n < 4 adds nothing. For example, n = 70000 gives
    // payloads of 65533 and 4459.
    while (comments.size() + 4 <= n) {
        // 65533 keeps the length field (payload + 2) within 16 bits.
        const size_t payload = std::min<size_t>(65533, n - comments.size() - 4);
        put_u8(comments, 0xFF);
        put_u8(comments, 0xFE);
        put_u8(comments, static_cast<unsigned>((payload + 2) >> 8));
        put_u8(comments, static_cast<unsigned>((payload + 2) & 255));
        comments.resize(comments.size() + payload, 0);
    }
    // The comment segments go right after the start-of-image marker, ahead of every other segment.
    b.insert(b.begin() + 2, comments.begin(), comments.end());
    return b;
}

// ---- pictures slow to decode ----------------------------------------------

bytes jpeg_with_scans(bytes file, int count, int ss, int se, int ah, int al) {
    // A scan header with no coded data: length 8, one component with selector 1 and table byte 0,
    // the spectral range Ss to Se, and Ah in the high nibble with Al in the low nibble.
    const bytes scan = {0xFF, 0xDA, 0, 8, 1, 1, 0, static_cast<uint8_t>(ss), static_cast<uint8_t>(se),
                        static_cast<uint8_t>(ah << 4 | al)};
    // Assumes the file ends in its two-byte end-of-image marker.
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
    // Inserted before the end-of-image marker, the zeros become part of the last scan's coded
    // data.
    b.insert(b.end() - 2, pad, 0);
    return b;
}

}  // namespace

bytes jpeg_repeated_refinements(int width, int height, int count, size_t pad) {
    // DC first, AC first at Al = 1, then the AC refinement Ah = 1, Al = 0; each appended header
    // repeats that last refinement.
    const bytes b = flat_grey(width, height, {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 1}, {1, {0}, 1, 63, 1, 0}}, pad);
    return jpeg_with_scans(b, count, 1, 63, 1, 0);
}

bytes jpeg_repeated_first_scans(int width, int height, int count, size_t pad) {
    // The AC first scan is already at full precision (Al = 0), and each appended header repeats
    // it.
    const bytes b = flat_grey(width, height, {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}}, pad);
    return jpeg_with_scans(b, count, 1, 63, 0, 0);
}

bytes jpeg_huffman_repeated_first_scans(int width, int height, int count) {
    // With arithmetic left unset this script is Huffman-coded, and the ramp gives the AC scan real
    // coded data to copy.
    jpeg_options options;
    options.quality = 90;
    options.scans = {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}};
    bytes b = jpeg_from_rows(
        width, height, JCS_GRAYSCALE, 1,
        [&](int y, JSAMPLE* row) {
            for (int x = 0; x < width; ++x) row[x] = static_cast<JSAMPLE>((x * 7 + y * 13) & 255);
        },
        options);
    // The last scan runs from its header to the end-of-image marker: coded
    // data holds no 0xFF 0xDA, so the last such pair starts it.
    size_t last = b.size() - 2;
    while (last > 0 && !(b[last] == 0xFF && b[last + 1] == 0xDA)) --last;
    // The copy holds the last scan's header and its coded data, up to the end-of-image marker.
    const bytes scan(b.begin() + static_cast<long>(last), b.end() - 2);
    // end() - 2 keeps pointing at the end-of-image marker as b grows, so the copies are placed one
    // after another before it.
    for (int i = 0; i < count; ++i) b.insert(b.end() - 2, scan.begin(), scan.end());
    return b;
}

namespace {

// The xorshift generator, from its start: the same noise on every call.
const uint32_t k_random_start = 2463534242u;

// Xorshift with shifts 13, 17 and 5; a zero state would stay zero, so the start value is non-zero.
uint32_t next_random(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// width x height colour noise coded with the options given.
bytes noise(int width, int height, const jpeg_options& options) {
    // Restarted on each call, so equal arguments give equal bytes.
    uint32_t state = k_random_start;
    const size_t samples = static_cast<size_t>(width) * 3;
    auto fill_row = [&](int, JSAMPLE* row) {
        // Each sample takes the top 8 bits of one draw.
        for (size_t i = 0; i < samples; ++i) row[i] = static_cast<JSAMPLE>(next_random(state) >> 24);
    };
    return jpeg_from_rows(width, height, JCS_RGB, 3, fill_row, options);
}

}  // namespace

bytes jpeg_noise(int width, int height, int quality, jpeg_coding coding) {
    jpeg_options options;
    options.quality = quality;
    // Full-resolution chroma keeps all three colour planes as large as the picture.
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
                // A stepped ramp per channel: x = 8, y = 4, c = 0 gives 2 * 7 + 2 * 13 = 40 before
                // the grain.
                const int smooth = (x / 4) * (7 + c) + (y / 2) * (13 - c);
                // Grain is uniform in [-grain, grain] and draws only when grain > 0, so grain 0
                // gives the plain ramp; the sum is clamped to 0..255.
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
    // Eight DC scans over all three components: the first at Al = 7, then refinements Ah = a + 1,
    // Al = a down to 0.
    for (int a = 7; a >= 0; --a) options.scans.push_back(jpeg_scan_info{3, {0, 1, 2}, 0, 0, a == 7 ? 0 : a + 1, a});
    // Then eight AC scans per component over the same bits, 8 + 24 = 32 scans in all.
    for (int c = 0; c < 3; ++c)
        for (int a = 7; a >= 0; --a) options.scans.push_back(jpeg_scan_info{1, {c}, 1, 63, a == 7 ? 0 : a + 1, a});
    return noise(width, height, options);
}

bytes jpeg_costly_coefficients(int width, int height, jpeg_coding coding) {
    jpeg_options options;
    options.arithmetic = coding == jpeg_coding::arithmetic || coding == jpeg_coding::arithmetic_progressive;
    options.progressive = coding == jpeg_coding::progressive || coding == jpeg_coding::arithmetic_progressive;
    // The largest coefficient magnitude depends on the coding: 16383 when arithmetic, 1023
    // otherwise.
    const uint32_t largest = options.arithmetic ? 16383 : 1023;
    uint32_t state = k_random_start;
    // Each coefficient is drawn uniformly from [-largest, largest]; the callback ignores its four
    // arguments.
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
    // The first 128 bytes are taken as the header, and everything after them goes past the hole.
    const bytes head(file.begin(), file.begin() + 128), palette(file.begin() + 128, file.end());
    // The hole is as long as the two-byte packets of 63 pixels covering every row byte would be:
    // 1000 bytes a row over 10 rows gives 159 packets, 318 bytes.
    const size_t runs = (static_cast<size_t>(bytes_per_line) * height + 62) / 63 * 2;
    return save_sparse(path, head, runs, palette);
}

bool save_bitmap_with_gap(const std::string& path, size_t gap) {
    bmp_fields s;
    s.bpp = 8;
    // A grey table of 256 four-byte entries.
    for (int i = 0; i < 256; ++i) s.table.insert(s.table.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    s.pixels = {5, 0, 0, 0};
    bytes head = bmp(s);
    // The pixel row is cut off the end so it can follow the hole.
    head.resize(head.size() - s.pixels.size());
    // Byte 10 of the BMP file header is the pixel data offset; it is moved past the hole.
    set_i32(head, 10, static_cast<int32_t>(head.size() + gap));  // where the row starts
    return save_sparse(path, head, gap, s.pixels);
}

bool save_jpeg_with_gap(const std::string& path, size_t gap) {
    const bytes picture = jpeg(8, 8, 3, jpeg_coding::baseline);
    const bytes start(picture.begin(), picture.begin() + 2), rest(picture.begin() + 2, picture.end());
    // The hole sits between the start-of-image marker and the first segment.
    return save_sparse(path, start, gap, rest);
}

// ---- run-length pictures -------------------------------------------------

namespace {

// packet repeated as often as covering `pixels` pixels takes, at
// per_packet pixels a packet.
bytes packets_covering(unsigned long long pixels, unsigned per_packet, const bytes& packet) {
    // Ceiling division: 1000 pixels at 128 a packet gives 8 packets.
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
    // Type 10 is run-length true colour; a 0xFF packet header is a run (high bit set) of 0x7F + 1
    // = 128 pixels.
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
    // Palette entry j is grey with r = g = b = j.
    for (int i = 0; i < 768; ++i) put_u8(palette, static_cast<unsigned>(i / 3));
    return pcx(s, runs, palette);
}

// ---- MD3 -----------------------------------------------------------------

surface_shape surface(const std::string& name, int vertices, std::vector<std::string> shaders) {
    surface_shape s;
    s.name = name;
    s.vertices = vertices;
    // One triangle per vertex unless the caller changes it.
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
            // Given corners win; otherwise triangle t uses t, t + 1, t + 2 wrapped, so 5 vertices
            // give triangle 4 the corners 4, 0, 1; with no vertices every corner is 0.
            out.indices.push_back(c < s.corners.size() ? s.corners[c] : s.vertices > 0 ? (t + k) % s.vertices : 0);
        }
    for (int v = 0; v < s.vertices; ++v) {
        const size_t c = 2 * static_cast<size_t>(v);
        if (c + 1 < s.st.size())
            out.st.push_back({s.st[c], s.st[c + 1]});
        else
            out.st.push_back({(v % 16) / 16.0f, (v / 16 % 16) / 16.0f});
        const size_t p = 3 * static_cast<size_t>(v);
        md3_vertex stored_vertex{0, 0, 0, 64, v & 255};
        if (p + 2 < s.positions.size()) {
            stored_vertex.x = s.positions[p];
            stored_vertex.y = s.positions[p + 1];
            stored_vertex.z = s.positions[p + 2];
        } else {
            // Default positions lie on a circle of radius 2 model units (2048 stored units to
            // one), with z alternating between 0 and 4.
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

// Every model gets the same single frame with bounds of 2 units each way and a radius of 3.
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
    // Surfaces start after the header and one frame; each surface header holds its own length at
    // offset 104, which is added to reach the next.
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
    // The last, real surface holds the only texture coordinates and positions.
    const size_t last = md3_surface_offset(b, static_cast<size_t>(count));
    const int32_t ofs_st = get_i32(b, last + 96), ofs_xyz = get_i32(b, last + 100);
    for (int i = 0; i < count; ++i) {
        const size_t s = md3_surface_offset(b, static_cast<size_t>(i));
        // In the MD3 surface header, offset 80 is the vertex count, and 96 and 100 are the
        // texture-coordinate and position offsets, relative to the surface's own start.
        set_i32(b, s + 80, vertices);
        // Adding the distance to the last surface makes each empty surface read the real surface's
        // records.
        set_i32(b, s + 96, static_cast<int32_t>(last - s) + ofs_st);
        set_i32(b, s + 100, static_cast<int32_t>(last - s) + ofs_xyz);
    }
    return b;
}

namespace {

int16_t md3_units(double x) { return static_cast<int16_t>(std::lround(x * 2048)); }

}  // namespace

// Corners (-h, -h, -h), (h, h, -h) and (h, h, h), so bounds built from them span the whole box.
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
    // Every triangle reuses vertices 0, 1, 2, drawing the same triangle over and over.
    for (int t = 0; t < triangles; ++t) s.corners.insert(s.corners.end(), {0, 1, 2});
    return md3({s});
}

namespace {

// Appends `triangles` triangles to s: upright squares of side `side` facing
// along x, `spacing` apart, centred on (0, 0, lift), two triangles a square
// (the last may have one), their texture coordinates running from 0 to
// `repeats` across each.
void add_upright_squares(surface_shape& s, int triangles, double side, double spacing, double lift, double repeats) {
    // Two triangles a square rounded up: 5 triangles give 3 squares, and the last has 3 corners
    // and one triangle.
    const int layers = (triangles + 1) / 2;
    for (int layer = 0; layer < layers; ++layer) {
        const int first = static_cast<int>(s.positions.size() / 3);
        const bool whole = 2 * layer + 1 < triangles;
        // Squares are centred on x = 0: the first of 3 sits at -spacing.
        const double x = (layer - (layers - 1) / 2.0) * spacing;
        for (int corner = 0; corner < (whole ? 4 : 3); ++corner) {
            // The corners go round the square as (u, w) = (0, 0), (1, 0), (1, 1), (0, 1).
            const double u = corner == 1 || corner == 2 ? 1 : 0, w = corner >= 2 ? 1 : 0;
            for (double c : {x, (u - 0.5) * side, (w - 0.5) * side + lift}) s.positions.push_back(md3_units(c));
            s.st.insert(s.st.end(), {static_cast<float>(u * repeats), static_cast<float>(w * repeats)});
        }
        s.corners.insert(s.corners.end(), {first, first + 1, first + 2});
        if (whole) s.corners.insert(s.corners.end(), {first, first + 2, first + 3});
    }
}

}  // namespace

bytes md3_at_limits(int vertices, int triangles, double view_area, double layers, double extent, double half,
                    const std::vector<std::string>& shaders, double repeats) {
    // leg is a thirty-second of the half-size, and r is the distance from the centre to a cube
    // corner.
    const double leg = half / 32, r = std::sqrt(3.0) * half;
    // A sliver across the box from (-h, y, -h) to (h, y, h), its third
    // corner leg / 16 off the middle; each at its own y.
    const double sliver_area = half * leg / 8, sliver_extent = 2 * std::sqrt(2.0) * half / r;
    const double small_area = 0.5 * leg * leg, small_extent = std::sqrt(2.0) * leg / r;
    // The stack: one layer fewer than the layers allow (its cubes need not
    // hold it whole), a unit thick, standing on the model's floor. Slivers
    // take what the extent leaves, the stack's squares are as wide as the
    // rest of the area allows, and the lattice has the triangles and
    // vertices left.
    const int stack = std::max(1, std::min({static_cast<int>(layers) - 1, triangles / 2, (vertices - 3) / 4}));
    const int rest = triangles - 2 * stack;
    const double area = 0.98 * view_area;
    double side = std::min(2 * half, std::sqrt(area / stack));
    int slivers = 0;
    // The first round sizes slivers with a side from the area alone; the second reuses the first
    // round's side.
    for (int round = 0; round < 2; ++round) {
        const double extent_left = extent - 2 * stack * std::sqrt(2.0) * side / r - rest * small_extent;
        // Three vertices a sliver; the lattice needs about one point for two
        // of its triangles.
        const int by_vertices = static_cast<int>((vertices - 3 - 4 * stack - 0.65 * rest - 30) / 2.35);
        slivers = std::max(0, std::min({rest, by_vertices,
                                        static_cast<int>(extent_left / (sliver_extent - small_extent)),
                                        static_cast<int>(area / 2 / sliver_area)}));
        // The stack and the lattice face along x, the slivers along y: seen
        // from between, their areas add as the sides of a right triangle.
        const double along_y = slivers * sliver_area;
        // The area left for faces along x, from the sum of squares rule.
        const double along_x = std::sqrt(std::max(0.0, area * area - along_y * along_y));
        // Squares take what the small lattice triangles leave, capped at the box width.
        side = std::min(2 * half, std::sqrt(std::max(0.0, along_x - (rest - slivers) * small_area) / stack));
    }
    surface_shape s;
    s.name = "costly";
    s.shaders = shaders;
    s.vertices = vertices;
    s.triangles = triangles;
    s.positions = md3_spanning_triangle(half);  // the box's corners
    s.st.assign(6, 0.0f);
    for (int k = 0; k < slivers; ++k) {
        const int first = static_cast<int>(s.positions.size() / 3);
        // Slivers are spread evenly in y: 4 slivers put the first at -0.75 half.
        const double y = -half + (2 * k + 1) * half / slivers;
        for (double c : {-half, y, -half, half, y, half, leg / 16, y, -leg / 16}) s.positions.push_back(md3_units(c));
        s.st.insert(s.st.end(), 6, 0.0f);
        s.corners.insert(s.corners.end(), {first, first + 1, first + 2});
    }
    // Spacing 1 / (stack - 1) spreads the squares over one unit in x, and the lift puts each
    // square's lower edge at z = -half.
    add_upright_squares(s, 2 * stack, side, 1.0 / std::max(1, stack - 1), side / 2 - half, repeats);
    // The lattice, in the upper part of the box, clear of the stack.
    const int first = static_cast<int>(s.positions.size() / 3);
    // Every vertex not yet placed goes to the lattice; n is the smallest side from 2 up with n
    // cubed at least that count, so 100 points give n = 5.
    const int lattice = vertices - first;
    int n = 2;
    while (n * n * n < lattice) ++n;
    for (int v = 0; v < lattice; ++v) {
        const int c[3] = {v % n, v / n % n, v / n / n};
        // Points are leg apart, centred on n / 2 along each axis and raised half / 2 in z.
        for (int k = 0; k < 3; ++k) s.positions.push_back(md3_units((c[k] - n / 2) * leg + (k == 2 ? half / 2 : 0)));
    }
    // Lattice points whose neighbours along y and z exist, each the corner
    // of a triangle facing along x, as the stack does, in turn.
    std::vector<int> corners;
    for (int i = 0; i < lattice; ++i)
        if (i / n % n != n - 1 && i + n * n < lattice) corners.push_back(i);
    // Corners are reused in turn when triangles outnumber them; none at all leaves the lattice
    // without triangles.
    for (int t = 0; t < rest - slivers && !corners.empty(); ++t) {
        const int i = corners[static_cast<size_t>(t) % corners.size()];
        s.corners.insert(s.corners.end(), {first + i, first + i + n, first + i + n * n});
    }
    // The count becomes what was built, which can be fewer triangles than asked.
    s.triangles = static_cast<int>(s.corners.size() / 3);
    return md3({s});
}

bytes md3_upright_stack(int triangles, double side, double spacing, double repeats,
                        const std::vector<std::string>& shaders, double reach, double lift) {
    surface_shape s;
    s.name = "slab";
    s.shaders = shaders;
    add_upright_squares(s, triangles, side, spacing, lift, repeats);
    // The triangles at (reach, reach, reach) and its opposite widen the bounds without adding
    // area.
    if (reach > 0) {
        // A small triangle at two opposite corners of the cube.
        for (double sign : {-1.0, 1.0}) {
            const int first = static_cast<int>(s.positions.size() / 3);
            for (int corner = 0; corner < 3; ++corner) {
                for (int k = 0; k < 3; ++k)
                    s.positions.push_back(md3_units(sign * (reach - (corner == k + 1 ? 0.01 : 0))));
                s.st.insert(s.st.end(), {0.0f, 0.0f});
            }
            s.corners.insert(s.corners.end(), {first, first + 1, first + 2});
        }
    }
    // Counts follow what was built, since add_upright_squares sets positions and corners only.
    s.vertices = static_cast<int>(s.positions.size() / 3);
    s.triangles = static_cast<int>(s.corners.size() / 3);
    return md3({s});
}

bytes tga_skin(int width, int height, uint8_t alpha) {
    bytes pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const size_t x = i / 4 % static_cast<size_t>(width), y = i / 4 / static_cast<size_t>(width);
        // Each channel is a simple function of x and y; the fourth byte carries the given alpha.
        pixels[i] = static_cast<uint8_t>(x ^ y);
        pixels[i + 1] = static_cast<uint8_t>(x * 3 + y);
        pixels[i + 2] = static_cast<uint8_t>(x + y * 5);
        pixels[i + 3] = alpha;
    }
    // Type 2 is uncompressed true colour.
    return tga_true_colour(2, width, height, 32, pixels, 8);
}

// ---- files ---------------------------------------------------------------

bool save_sparse(const std::string& path, const bytes& head, size_t hole, const bytes& tail) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty head writes nothing and counts as written.
    bool ok = head.empty() || std::fwrite(head.data(), 1, head.size(), f) == head.size();
    // Seeking past the end leaves a hole that reads back as zeros once later bytes are written.
    ok = ok && std::fseek(f, static_cast<long>(head.size() + hole), SEEK_SET) == 0;
    if (tail.empty()) {
        // A hole at the end: the size is set by the last byte written, so
        // write the file's final byte (a zero) and nothing else.
        ok = ok && std::fseek(f, -1, SEEK_CUR) == 0 && std::fputc(0, f) != EOF;
    } else {
        ok = ok && std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
    }
    // The file is closed on every path once opened, and the result fails if either writing or
    // closing failed.
    return std::fclose(f) == 0 && ok;
}

}  // namespace hostile
