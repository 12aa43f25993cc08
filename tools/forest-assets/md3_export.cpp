/*
 * Converts float surfaces into one-frame MD3 bytes. export_md3 checks the names, then
 * store_surface validates and converts each surface while widening a shared bounding box. The
 * frame's bounds and radius come from that box, and the filled md3_model goes to
 * file_writers::md3. Any failure ends the export with empty bytes and a reason in *problem.
 */
#include "md3_export.h"

#include "md3_writer.h"

#include <cmath>

namespace {

const double k_two_pi = 6.283185307179586;

// Scales by 2048 and rounds; -16.0 fits an int16 but +16.0 gives 32768 and is refused.
bool to_fixed(float v, int* out) {
    const long r = std::lround(v * 2048.0f);
    if (r < -32768 || r > 32767) return false;
    *out = static_cast<int>(r);
    return true;
}

// A name and the zero after it fit a field of `field` bytes.
bool fits(const std::string& name, size_t field) { return name.size() < field; }

// s as stored, its vertices widening the box lo..hi; false (and *problem
// set) when it cannot be stored.
bool store_surface(const md3_out_surface& s, file_writers::md3_surface* out, float lo[3], float hi[3],
                   std::string* problem) {
    // Names and indices are checked before out is touched. A position out of range is found only
    // during conversion, leaving out partly filled, and export_md3 then returns empty bytes.
    bool names_fit = fits(s.name, 64);
    for (const std::string& shader : s.shaders) names_fit = names_fit && fits(shader, 64);
    if (!names_fit) {
        *problem = "surface " + s.name + " has a name past 63 bytes";
        return false;
    }
    for (int i : s.indices) {
        if (i < 0 || i >= static_cast<int>(s.vertices.size())) {
            *problem = "surface " + s.name + " has an index outside its vertices";
            return false;
        }
    }
    out->name = s.name;
    out->shaders = s.shaders;
    out->indices.assign(s.indices.begin(), s.indices.end());
    for (const md3_out_vertex& v : s.vertices) {
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::fmin(lo[k], p[k]);
            hi[k] = std::fmax(hi[k], p[k]);
        }
        file_writers::md3_vertex stored{0, 0, 0};
        if (!to_fixed(v.x, &stored.x) || !to_fixed(v.y, &stored.y) || !to_fixed(v.z, &stored.z)) {
            *problem = "surface " + s.name + " has a vertex beyond +-16 units";
            return false;
        }
        uint8_t a, b;
        encode_normal(v.nx, v.ny, v.nz, &a, &b);
        stored.a = a;
        stored.b = b;
        out->vertices.push_back(stored);
        out->st.push_back({v.s, v.t});
    }
    return true;
}

}  // namespace

void encode_normal(float nx, float ny, float nz, uint8_t* a, uint8_t* b) {
    // Clamping nz keeps acos defined for a slightly long normal, and the longitude is moved into
    // 0..2 pi. For (1, 0, 0), a = lround(63.75) = 64 and b = 0.
    const double lat = std::acos(std::fmax(-1.0, std::fmin(1.0, static_cast<double>(nz))));
    double lng = std::atan2(static_cast<double>(ny), static_cast<double>(nx));
    if (lng < 0) lng += k_two_pi;
    *a = static_cast<uint8_t>(std::lround(lat * 255.0 / k_two_pi) & 0xff);
    *b = static_cast<uint8_t>(std::lround(lng * 255.0 / k_two_pi) & 0xff);
}

std::vector<uint8_t> export_md3(const std::string& model_name, const std::string& frame_name,
                                const std::vector<md3_out_surface>& surfaces, std::string* problem) {
    if (!fits(model_name, 64) || !fits(frame_name, 16)) {
        *problem = "the model's or its frame's name is too long";
        return {};
    }
    file_writers::md3_model m;
    m.name = model_name;
    m.frame.name = frame_name;
    // The box starts inverted so the first vertex sets it; with no vertices it keeps these values.
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const md3_out_surface& s : surfaces) {
        m.surfaces.emplace_back();
        if (!store_surface(s, &m.surfaces.back(), lo, hi, problem)) return {};
    }
    float radius = 0;
    // The radius reaches the box corner farthest from the origin: lo (-1, 0, -2) and hi (3, 1, 2)
    // give sqrt(9 + 1 + 4).
    for (int k = 0; k < 3; ++k) {
        const float e = std::fmax(std::fabs(lo[k]), std::fabs(hi[k]));
        radius += e * e;
        m.frame.mins[k] = lo[k];
        m.frame.maxs[k] = hi[k];
    }
    m.frame.radius = std::sqrt(radius);
    return file_writers::md3(m);
}
