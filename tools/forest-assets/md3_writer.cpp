/*
 * Writes one-frame, tagless MD3 files with its own helpers: little-endian put functions serialise
 * integers, floats and fixed-width text. write_md3 makes two passes over the surfaces. The first
 * finds the bounding box and radius and checks indices; the second writes the surface records. The
 * model header and the single frame record are then put in front.
 */
#include "md3_writer.h"

#include <cmath>
#include <cstring>

namespace {

const double k_two_pi = 6.283185307179586;

void put_u8(std::vector<uint8_t>& b, unsigned v) { b.push_back(static_cast<uint8_t>(v)); }
void put_i16(std::vector<uint8_t>& b, int v) {
    // Casting through int16_t keeps the low 16 bits, so negatives are stored in two's complement,
    // low byte first.
    const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
    put_u8(b, u & 0xff);
    put_u8(b, u >> 8);
}
void put_i32(std::vector<uint8_t>& b, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) put_u8(b, (u >> (8 * i)) & 0xff);
}
void put_f32(std::vector<uint8_t>& b, float v) {
    int32_t i;
    // The float's bits are copied unchanged and written as a 32-bit integer.
    std::memcpy(&i, &v, 4);
    put_i32(b, i);
}
void put_text(std::vector<uint8_t>& b, const std::string& text, size_t width) {
    // Always writes width bytes, keeping at most width - 1 characters so the last is zero: "oak"
    // in 16 bytes is o, a, k and 13 zeros.
    for (size_t i = 0; i < width; ++i) put_u8(b, i + 1 < width && i < text.size() ? text[i] : 0);
}

bool to_fixed(float v, int* out) {
    // 16.0 x 2048 = 32768 does not fit an int16, while -16.0 does.
    const long r = std::lround(v * 2048.0f);
    if (r < -32768 || r > 32767) return false;
    *out = static_cast<int>(r);
    return true;
}

}  // namespace

void encode_normal(float nx, float ny, float nz, uint8_t* a, uint8_t* b) {
    const double lat = std::acos(std::fmax(-1.0, std::fmin(1.0, static_cast<double>(nz))));
    double lng = std::atan2(static_cast<double>(ny), static_cast<double>(nx));
    if (lng < 0) lng += k_two_pi;
    *a = static_cast<uint8_t>(std::lround(lat * 255.0 / k_two_pi) & 0xff);
    *b = static_cast<uint8_t>(std::lround(lng * 255.0 / k_two_pi) & 0xff);
}

std::vector<uint8_t> write_md3(const std::string& model_name, const std::vector<md3_out_surface>& surfaces,
                               std::string* problem) {
    // The box starts inverted so the first vertex sets it.
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const md3_out_surface& s : surfaces) {
        for (const md3_out_vertex& v : s.vertices) {
            const float p[3] = {v.x, v.y, v.z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::fmin(lo[k], p[k]);
                hi[k] = std::fmax(hi[k], p[k]);
            }
        }
        // Indices are checked before any bytes are written; positions are checked only in the
        // second pass.
        for (int i : s.indices) {
            if (i < 0 || i >= static_cast<int>(s.vertices.size())) {
                *problem = "surface " + s.name + " has an index outside its vertices";
                return {};
            }
        }
    }
    float radius = 0;
    for (int k = 0; k < 3; ++k) {
        const float e = std::fmax(std::fabs(lo[k]), std::fabs(hi[k]));
        radius += e * e;
    }
    radius = std::sqrt(radius);

    // With no tags, surfaces start where tags would, right after the 56-byte frame record, at 164.
    const int32_t ofs_frames = 108, ofs_tags = ofs_frames + 56, ofs_surfaces = ofs_tags;
    std::vector<uint8_t> body;
    for (const md3_out_surface& s : surfaces) {
        const int32_t nv = static_cast<int32_t>(s.vertices.size());
        const int32_t nt = static_cast<int32_t>(s.indices.size() / 3);
        const int32_t ns = static_cast<int32_t>(s.shaders.size());
        // Offsets count from the surface's start: one shader, two triangles and three vertices
        // give triangles at 176, coordinates at 200 and positions at 224, ending at 248.
        const int32_t ofs_shaders = 108, ofs_triangles = ofs_shaders + 68 * ns, ofs_st = ofs_triangles + 12 * nt,
                      ofs_xyz = ofs_st + 8 * nv, ofs_end = ofs_xyz + 8 * nv;
        body.insert(body.end(), {'I', 'D', 'P', '3'});
        put_text(body, s.name, 64);
        put_i32(body, 0);  // flags
        put_i32(body, 1);  // frames
        put_i32(body, ns);
        put_i32(body, nv);
        put_i32(body, nt);
        put_i32(body, ofs_triangles);
        put_i32(body, ofs_shaders);
        put_i32(body, ofs_st);
        put_i32(body, ofs_xyz);
        put_i32(body, ofs_end);
        for (int j = 0; j < ns; ++j) {
            put_text(body, s.shaders[j], 64);
            put_i32(body, j);
        }
        for (int i : s.indices) put_i32(body, i);
        for (const md3_out_vertex& v : s.vertices) {
            put_f32(body, v.s);
            put_f32(body, v.t);
        }
        for (const md3_out_vertex& v : s.vertices) {
            int x, y, z;
            if (!to_fixed(v.x, &x) || !to_fixed(v.y, &y) || !to_fixed(v.z, &z)) {
                *problem = "surface " + s.name + " has a vertex beyond +-16 units";
                return {};
            }
            uint8_t a, b;
            encode_normal(v.nx, v.ny, v.nz, &a, &b);
            put_i16(body, x);
            put_i16(body, y);
            put_i16(body, z);
            put_u8(body, a);
            put_u8(body, b);
        }
    }

    std::vector<uint8_t> out;
    // The 108-byte header: magic, version, 64-byte name and nine integers.
    out.insert(out.end(), {'I', 'D', 'P', '3'});
    put_i32(out, 15);
    put_text(out, model_name, 64);
    put_i32(out, 0);  // flags
    put_i32(out, 1);  // frames
    put_i32(out, 0);  // tags
    put_i32(out, static_cast<int32_t>(surfaces.size()));
    put_i32(out, 0);  // skins
    put_i32(out, ofs_frames);
    put_i32(out, ofs_tags);
    put_i32(out, ofs_surfaces);
    put_i32(out, static_cast<int32_t>(ofs_surfaces + body.size()));
    // The single frame record holds the bounds, a zero origin, the radius and the fixed name
    // "oak": 56 bytes in all.
    for (int k = 0; k < 3; ++k) put_f32(out, lo[k]);
    for (int k = 0; k < 3; ++k) put_f32(out, hi[k]);
    for (int k = 0; k < 3; ++k) put_f32(out, 0);  // local origin
    put_f32(out, radius);
    put_text(out, "oak", 16);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
