/*
 * Implements a 4x4 float matrix stored column-major, so entry 4c + r is row r of column c and
 * entries 12..14 hold the translation. set_translation, set_scale, the set_rotation_ builders,
 * set_ortho, set_frustum and set_perspective first reset the matrix to identity or zero.
 * set_translation_part and set_rotation_part_euler write only their own entries. Products check
 * is_affine on both operands and take shorter sums when it holds. Bad indices, division by zero
 * and a singular inverse are reported on stderr and answered with an unchanged matrix or a default
 * value.
 */
#include "math/matrix4x4.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Misuse is reported on the standard error stream, never in the log.
void report(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
}

bool bits_are_one(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits == 0x3f800000u;
}

}  // namespace

matrix4x4::matrix4x4(float e0, float e1, float e2, float e3, float e4, float e5, float e6, float e7, float e8,
                     float e9, float e10, float e11, float e12, float e13, float e14, float e15)
    : m_entries{e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15} {}

void matrix4x4::load_identity() {
    load_zero();
    // The diagonal is where r = c, so entry 4c + r becomes 5r: entries 0, 5, 10 and 15.
    m_entries[0] = m_entries[5] = m_entries[10] = m_entries[15] = 1.0f;
}

void matrix4x4::load_zero() { std::memset(m_entries, 0, sizeof m_entries); }

void matrix4x4::set_entry(int index, float value) {
    // The index is 4 x column + row; outside 0..15 nothing is written.
    if (index < 0 || index > 15) {
        report("Illegal argument to matrix4x4::set_entry()");
        return;
    }
    m_entries[index] = value;
}

float matrix4x4::get_entry(int index) const {
    if (index < 0 || index > 15) {
        report("Illegal argument to matrix4x4::get_entry()");
        return 0.0f;
    }
    return m_entries[index];
}

vec4 matrix4x4::get_row(int r) const {
    if (r < 0 || r > 3) {
        report("Illegal argument to matrix4x4::get_row()");
        return vec4();
    }
    // A row is strided, entries r, r + 4, r + 8 and r + 12, while a column is four adjacent
    // floats.
    return vec4(m_entries[r], m_entries[r + 4], m_entries[r + 8], m_entries[r + 12]);
}

vec4 matrix4x4::get_column(int c) const {
    if (c < 0 || c > 3) {
        report("Illegal argument to matrix4x4::get_column()");
        return vec4();
    }
    const float* e = m_entries + 4 * c;
    return vec4(e[0], e[1], e[2], e[3]);
}

void matrix4x4::set_translation(const vec3& t) {
    load_identity();
    set_translation_part(t);
}

void matrix4x4::set_scale(const vec3& s) {
    load_identity();
    m_entries[0] = s.x;
    m_entries[5] = s.y;
    m_entries[10] = s.z;
}

void matrix4x4::set_uniform_scale(float s) { set_scale(vec3(s, s, s)); }

void matrix4x4::set_rotation_x(double a) {
    load_identity();
    const float c = float(std::cos(a)), s = float(std::sin(a));
    // With c = 0 and s = 1, column 1 becomes (0, 0, 1) and column 2 becomes (0, -1, 0), so y turns
    // into z.
    m_entries[5] = c;
    m_entries[6] = s;
    m_entries[9] = -s;
    m_entries[10] = c;
}

void matrix4x4::set_rotation_y(double a) {
    load_identity();
    const float c = float(std::cos(a)), s = float(std::sin(a));
    m_entries[0] = c;
    m_entries[2] = -s;
    m_entries[8] = s;
    m_entries[10] = c;
}

void matrix4x4::set_rotation_z(double a) {
    load_identity();
    const float c = float(std::cos(a)), s = float(std::sin(a));
    m_entries[0] = c;
    m_entries[1] = s;
    m_entries[4] = -s;
    m_entries[5] = c;
}

void matrix4x4::set_rotation_axis(const vec3& axis, double a) {
    load_identity();
    const vec3 n = get_normalized(axis);
    // A zero axis names no rotation; the formula below would scale by cos a instead.
    if (n.x == 0 && n.y == 0 && n.z == 0) return;
    // Rodrigues' formula in double precision, narrowed to float entry by entry; x*x + (1 - x*x)c
    // equals c + x*x*t on the diagonal. Only the upper 3x3 is written, so translation stays zero.
    const double x = n.x, y = n.y, z = n.z;
    const double c = std::cos(a), s = std::sin(a), t = 1.0 - c;
    float* e = m_entries;
    e[0] = float(x * x + (1 - x * x) * c);
    e[1] = float(x * y * t + z * s);
    e[2] = float(x * z * t - y * s);
    e[4] = float(x * y * t - z * s);
    e[5] = float(y * y + (1 - y * y) * c);
    e[6] = float(y * z * t + x * s);
    e[8] = float(x * z * t + y * s);
    e[9] = float(y * z * t - x * s);
    e[10] = float(z * z + (1 - z * z) * c);
}

void matrix4x4::set_rotation_euler(double x, double y, double z) {
    load_identity();
    set_rotation_part_euler(x, y, z);
}

void matrix4x4::set_rotation_part_euler(double x, double y, double z) {
    // Fills only the upper 3x3 with Rz(z) Ry(y) Rx(x), using the conventions of
    // set_rotation_x/y/z, so x acts first on a column vector. Translation and the bottom row keep
    // their values.
    const double cx = std::cos(x), sx = std::sin(x);
    const double cy = std::cos(y), sy = std::sin(y);
    const double cz = std::cos(z), sz = std::sin(z);
    float* e = m_entries;
    e[0] = float(cz * cy);
    e[1] = float(sz * cy);
    e[2] = float(-sy);
    e[4] = float(cz * sx * sy - cx * sz);
    e[5] = float(sz * sx * sy + cx * cz);
    e[6] = float(sx * cy);
    e[8] = float(cz * cx * sy + sx * sz);
    e[9] = float(sz * cx * sy - sx * cz);
    e[10] = float(cx * cy);
}

void matrix4x4::set_translation_part(const vec3& t) {
    // Writes only entries 12..14; entry 15 and the 3x3 block are untouched.
    m_entries[12] = t.x;
    m_entries[13] = t.y;
    m_entries[14] = t.z;
}

void matrix4x4::set_ortho(float l, float r, float b, float t, float n, float f) {
    load_zero();
    // Equal bounds would divide by zero; like set_frustum, give the all-zero
    // matrix rather than infinities and NaNs.
    if (l == r || b == t || n == f) return;
    // Example: l = 0 and r = 4 give entry 0 = 0.5 and entry 12 = -1, so x = 0 maps to -1 and x = 4
    // maps to 1.
    m_entries[0] = 2.0f / (r - l);
    m_entries[5] = 2.0f / (t - b);
    m_entries[10] = -2.0f / (f - n);
    m_entries[12] = -(r + l) / (r - l);
    m_entries[13] = -(t + b) / (t - b);
    m_entries[14] = -(f + n) / (f - n);
    m_entries[15] = 1.0f;
}

void matrix4x4::set_frustum(float l, float r, float b, float t, float n, float f) {
    load_zero();
    if (l == r || b == t || n == f) return;
    m_entries[0] = 2.0f * n / (r - l);
    m_entries[5] = 2.0f * n / (t - b);
    m_entries[8] = (r + l) / (r - l);
    m_entries[9] = (t + b) / (t - b);
    // Entry 11 = -1 makes clip w equal -z, so points ahead of the eye, which have z < 0, get a
    // positive w.
    m_entries[11] = -1.0f;
    if (f == -1.0f) {
        // Infinite far plane: the limit of the far terms, kept just short of it.
        m_entries[10] = -0.999f;
        m_entries[14] = -1.998f * n;
    } else {
        // Example: n = 1 and f = 3 give entry 10 = -2 and entry 14 = -3. Eye z = -1 maps to clip z
        // -1 with w 1, and z = -3 maps to clip z 3 with w 3, so depth runs from -1 to 1.
        m_entries[10] = -(f + n) / (f - n);
        m_entries[14] = -2.0f * n * f / (f - n);
    }
}

void matrix4x4::set_perspective(float fovy, float aspect, float n, float f) {
    // h is the near-plane half-height, taken from half the scaled fovy, and the width is h x
    // aspect on each side. For example, aspect 2 with h = 1 gives l = -2, r = 2, b = -1, t = 1.
    const float h = n * std::tan(fovy * 0.017453294f * 0.5f);
    set_frustum(-h * aspect, h * aspect, -h, h, n, f);
}

bool matrix4x4::is_affine() const {
    // Entries 3, 7 and 11 must be exactly zero and entry 15 must pass bits_are_one.
    return m_entries[3] == 0.0f && m_entries[7] == 0.0f && m_entries[11] == 0.0f && bits_are_one(m_entries[15]);
}

matrix4x4 matrix4x4::operator+(const matrix4x4& b) const {
    matrix4x4 m = *this;
    return m += b;
}

matrix4x4 matrix4x4::operator-(const matrix4x4& b) const {
    matrix4x4 m = *this;
    return m -= b;
}

matrix4x4 matrix4x4::operator-() const { return *this * -1.0f; }

matrix4x4 matrix4x4::operator*(float s) const {
    matrix4x4 m = *this;
    return m *= s;
}

matrix4x4 operator*(float s, const matrix4x4& m) { return m * s; }

matrix4x4 matrix4x4::operator/(float s) const {
    matrix4x4 m = *this;
    return m /= s;
}

matrix4x4& matrix4x4::operator+=(const matrix4x4& b) {
    for (int i = 0; i < 16; ++i) m_entries[i] += b.m_entries[i];
    return *this;
}

matrix4x4& matrix4x4::operator-=(const matrix4x4& b) {
    for (int i = 0; i < 16; ++i) m_entries[i] -= b.m_entries[i];
    return *this;
}

matrix4x4& matrix4x4::operator*=(float s) {
    for (float& e : m_entries) e *= s;
    return *this;
}

matrix4x4& matrix4x4::operator/=(float s) {
    // After the report the matrix is left unchanged, so operator/ by zero returns an unchanged
    // copy.
    if (s == 0.0f) {
        report("Attempted Divide by zero in matrix4x4::operator/");
        return *this;
    }
    // Multiplying by the reciprocal can round differently from dividing each entry.
    return *this *= 1.0f / s;
}

// result[4c + r] = sum over k of a[4k + r] * b[4c + k], summed in k order.
// The affine paths drop the terms that are known to be x * 0 and turn the
// x * 1 terms into plain additions, so they round exactly like the full sum.
matrix4x4 matrix4x4::operator*(const matrix4x4& other) const {
    const float* a = m_entries;
    const bool a_affine = is_affine(), b_affine = other.is_affine();
    matrix4x4 m;
    for (int c = 0; c < 4; ++c) {
        // b walks column c of other and o walks column c of the result. Every branch writes all
        // four entries of o, so the initial contents of m never matter.
        const float* b = other.m_entries + 4 * c;  // column c of the right operand
        float* o = m.m_entries + 4 * c;
        if (a_affine && b_affine) {
            for (int r = 0; r < 3; ++r) o[r] = a[r] * b[0] + a[4 + r] * b[1] + a[8 + r] * b[2];
            // Row 3 of an affine right operand is zero except in column 3, so only that column
            // picks up a's translation, added unscaled.
            if (c == 3)
                for (int r = 0; r < 3; ++r) o[r] += a[12 + r];
            o[3] = c == 3 ? 1.0f : 0.0f;
        } else if (a_affine) {
            for (int r = 0; r < 3; ++r) o[r] = a[r] * b[0] + a[4 + r] * b[1] + a[8 + r] * b[2] + a[12 + r] * b[3];
            // Row 3 of an affine a is zero except its last entry, so o[3] is b[3] itself.
            o[3] = b[3];
        } else if (b_affine) {
            for (int r = 0; r < 4; ++r) {
                o[r] = a[r] * b[0] + a[4 + r] * b[1] + a[8 + r] * b[2];
                if (c == 3) o[r] += a[12 + r];
            }
        } else {
            for (int r = 0; r < 4; ++r) o[r] = a[r] * b[0] + a[4 + r] * b[1] + a[8 + r] * b[2] + a[12 + r] * b[3];
        }
    }
    return m;
}

matrix4x4& matrix4x4::operator*=(const matrix4x4& b) { return *this = *this * b; }

// Exact float comparison: a NaN entry never matches, and 0 matches -0.
bool matrix4x4::operator==(const matrix4x4& b) const {
    for (int i = 0; i < 16; ++i)
        if (m_entries[i] != b.m_entries[i]) return false;
    return true;
}

matrix4x4 matrix4x4::get_transpose() const {
    const float* e = m_entries;
    return matrix4x4(e[0], e[4], e[8], e[12], e[1], e[5], e[9], e[13], e[2], e[6], e[10], e[14], e[3], e[7], e[11],
                     e[15]);
}

// C[i] is the cofactor of entry i. Each 3x3 minor is expanded along the one
// column it shares with the 2x2 minors of the other column pair.
matrix4x4 matrix4x4::get_inverse_transpose() const {
    const float* e = m_entries;
    matrix4x4 cof;
    float* C = cof.m_entries;

    // 2x2 minors of columns 2 and 3, rows (i, j): e[8+i] e[12+j] - e[12+i] e[8+j].
    const float m23 = e[10] * e[15] - e[14] * e[11];
    const float m13 = e[9] * e[15] - e[13] * e[11];
    const float m12 = e[9] * e[14] - e[13] * e[10];
    const float m03 = e[8] * e[15] - e[12] * e[11];
    const float m02 = e[8] * e[14] - e[12] * e[10];
    const float m01 = e[8] * e[13] - e[12] * e[9];
    C[0] = e[5] * m23 - e[6] * m13 + e[7] * m12;
    C[1] = -(e[4] * m23 - e[6] * m03 + e[7] * m02);
    C[2] = e[4] * m13 - e[5] * m03 + e[7] * m01;
    C[3] = -(e[4] * m12 - e[5] * m02 + e[6] * m01);
    C[4] = -(e[1] * m23 - e[2] * m13 + e[3] * m12);
    C[5] = e[0] * m23 - e[2] * m03 + e[3] * m02;
    C[6] = -(e[0] * m13 - e[1] * m03 + e[3] * m01);
    C[7] = e[0] * m12 - e[1] * m02 + e[2] * m01;

    // 2x2 minors of columns 0 and 1, rows (i, j): e[i] e[4+j] - e[4+i] e[j].
    const float n23 = e[2] * e[7] - e[6] * e[3];
    const float n13 = e[1] * e[7] - e[5] * e[3];
    const float n12 = e[1] * e[6] - e[5] * e[2];
    const float n03 = e[0] * e[7] - e[4] * e[3];
    const float n02 = e[0] * e[6] - e[4] * e[2];
    const float n01 = e[0] * e[5] - e[4] * e[1];
    C[8] = e[13] * n23 - e[14] * n13 + e[15] * n12;
    C[9] = -(e[12] * n23 - e[14] * n03 + e[15] * n02);
    C[10] = e[12] * n13 - e[13] * n03 + e[15] * n01;
    C[11] = -(e[12] * n12 - e[13] * n02 + e[14] * n01);
    C[12] = -(e[9] * n23 - e[10] * n13 + e[11] * n12);
    C[13] = e[8] * n23 - e[10] * n03 + e[11] * n02;
    C[14] = -(e[8] * n13 - e[9] * n03 + e[11] * n01);
    C[15] = e[8] * n12 - e[9] * n02 + e[10] * n01;

    // Laplace expansion along column 0, whose entries are e[0..3], reusing the first four
    // cofactors.
    const float det = e[0] * C[0] + e[1] * C[1] + e[2] * C[2] + e[3] * C[3];
    // Only an exact zero is rejected, with a default-constructed matrix; a tiny nonzero det still
    // divides.
    if (det == 0.0f) {
        report("Non-invertible Matrix sent to get_inverse_transpose()");
        return matrix4x4();
    }
    // The inverse is the transposed cofactor matrix over det, so C / det is its transpose.
    return cof / det;
}

// Treats the upper 3x3 as R and returns R transposed with translation -R^T t, ignoring the input's
// bottom row. The result is the true inverse only when R is orthonormal.
matrix4x4 matrix4x4::get_affine_inverse() const {
    const float* e = m_entries;
    // Example: identity R with t = (1, 2, 3) gives tx, ty, tz = -1, -2, -3.
    const float tx = -(e[0] * e[12] + e[1] * e[13] + e[2] * e[14]);
    const float ty = -(e[4] * e[12] + e[5] * e[13] + e[6] * e[14]);
    const float tz = -(e[8] * e[12] + e[9] * e[13] + e[10] * e[14]);
    return matrix4x4(e[0], e[4], e[8], 0.0f, e[1], e[5], e[9], 0.0f, e[2], e[6], e[10], 0.0f, tx, ty, tz, 1.0f);
}

vec4 matrix4x4::operator*(const vec4& v) const {
    const float* e = m_entries;
    const float x = e[0] * v.x + e[4] * v.y + e[8] * v.z + e[12] * v.w;
    const float y = e[1] * v.x + e[5] * v.y + e[9] * v.z + e[13] * v.w;
    const float z = e[2] * v.x + e[6] * v.y + e[10] * v.z + e[14] * v.w;
    // For an affine matrix w passes through unchanged. Entries 12..14 are weighted by v.w, so
    // points with w = 1 are translated and directions with w = 0 are not.
    if (is_affine()) return vec4(x, y, z, v.w);
    return vec4(x, y, z, e[3] * v.x + e[7] * v.y + e[11] * v.z + e[15] * v.w);
}

// Uses only the upper 3x3, so translation and the bottom row are ignored.
vec3 matrix4x4::rotate_vec3(const vec3& v) const {
    const float* e = m_entries;
    return vec3(e[0] * v.x + e[4] * v.y + e[8] * v.z, e[1] * v.x + e[5] * v.y + e[9] * v.z,
                e[2] * v.x + e[6] * v.y + e[10] * v.z);
}

// Multiplies by the transpose of the upper 3x3, which undoes rotate_vec3 only when that block is
// orthonormal.
vec3 matrix4x4::inverse_rotate_vec3(const vec3& v) const {
    const float* e = m_entries;
    return vec3(e[0] * v.x + e[1] * v.y + e[2] * v.z, e[4] * v.x + e[5] * v.y + e[6] * v.z,
                e[8] * v.x + e[9] * v.y + e[10] * v.z);
}
