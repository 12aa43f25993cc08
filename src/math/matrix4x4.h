#pragma once
#include "math/vec3.h"
#include "math/vec4.h"

#include <type_traits>

// A 4x4 single-precision matrix in the column-major order of the OpenGL
// matrix calls: row r, column c is m_entries[4c + r]. Column c is entries
// 4c..4c+3, row r is entries r, r+4, r+8, r+12; the translation of a
// transform is entries 12, 13, 14.
//
// Misuse (a bad index, a division by zero, a singular matrix) writes a fixed
// message to the standard error stream and gives a neutral value.
//
// "Affine" below means entries 3, 7, 11 compare equal to 0 and entry 15 is
// exactly 1.0; such operands take shorter code paths with the same results.
struct matrix4x4 {
    float m_entries[16];

    matrix4x4() { load_identity(); }  // identity
    // The sixteen entries in storage order: the first four are column 0.
    matrix4x4(float e0, float e1, float e2, float e3, float e4, float e5, float e6, float e7, float e8, float e9,
              float e10, float e11, float e12, float e13, float e14, float e15);

    void load_identity();
    void load_zero();

    // Bound-checked element access; out of range: message, and the matrix
    // unchanged / 0.0 / (0, 0, 0, 0).
    void set_entry(int index, float value);
    float get_entry(int index) const;
    vec4 get_row(int r) const;
    vec4 get_column(int c) const;

    // Builders: each overwrites the whole matrix unless it says "part".
    void set_translation(const vec3& t);
    void set_scale(const vec3& s);
    void set_uniform_scale(float s);
    void set_rotation_x(double radians);
    void set_rotation_y(double radians);
    void set_rotation_z(double radians);
    // Right-handed rotation about the normalised axis; a zero axis gives the identity.
    void set_rotation_axis(const vec3& axis, double radians);
    // Rz(z) * Ry(y) * Rx(x).
    void set_rotation_euler(double x, double y, double z);
    // As set_rotation_euler, but writes only the 3x3 part.
    void set_rotation_part_euler(double x, double y, double z);
    // Writes only entries 12, 13, 14.
    void set_translation_part(const vec3& t);
    // Equal left/right, bottom/top or near/far give the all-zero matrix.
    void set_ortho(float left, float right, float bottom, float top, float near_plane, float far_plane);
    // Equal left/right, bottom/top or near/far give the all-zero matrix;
    // a far plane of exactly -1 puts the far plane at infinity.
    void set_frustum(float left, float right, float bottom, float top, float near_plane, float far_plane);
    // fovy in degrees; the symmetric set_frustum of that field of view.
    void set_perspective(float fovy, float aspect, float near_plane, float far_plane);

    matrix4x4 operator+(const matrix4x4& b) const;
    matrix4x4 operator-(const matrix4x4& b) const;
    matrix4x4 operator-() const;
    matrix4x4 operator*(float s) const;
    // Multiplies by the float reciprocal; s == 0: message and an unchanged copy.
    matrix4x4 operator/(float s) const;
    // Matrix product this x b.
    matrix4x4 operator*(const matrix4x4& b) const;
    matrix4x4& operator+=(const matrix4x4& b);
    matrix4x4& operator-=(const matrix4x4& b);
    matrix4x4& operator*=(float s);
    matrix4x4& operator/=(float s);
    matrix4x4& operator*=(const matrix4x4& b);
    bool operator==(const matrix4x4& b) const;
    bool operator!=(const matrix4x4& b) const { return !(*this == b); }

    matrix4x4 get_transpose() const;
    void transpose() { *this = get_transpose(); }
    // Cofactor method without pivoting; a determinant of exactly 0 gives the
    // message and the identity (nearly singular matrices are inverted).
    matrix4x4 get_inverse_transpose() const;
    void invert_transpose() { *this = get_inverse_transpose(); }
    matrix4x4 get_inverse() const { return get_inverse_transpose().get_transpose(); }
    void invert() { *this = get_inverse(); }
    // Only for a pure rotation plus translation; nothing is checked.
    matrix4x4 get_affine_inverse() const;
    void affine_invert() { *this = get_affine_inverse(); }
    matrix4x4 get_affine_inverse_transpose() const { return get_affine_inverse().get_transpose(); }
    void affine_invert_transpose() { *this = get_affine_inverse_transpose(); }

    // Full product M v; for an affine M, w is passed through unchanged.
    vec4 operator*(const vec4& v) const;
    // The 3x3 part times v, and its transpose times v.
    vec3 rotate_vec3(const vec3& v) const;
    vec3 inverse_rotate_vec3(const vec3& v) const;
    vec3 translate_vec3(const vec3& v) const {
        return vec3(v.x + m_entries[12], v.y + m_entries[13], v.z + m_entries[14]);
    }
    vec3 inverse_translate_vec3(const vec3& v) const {
        return vec3(v.x - m_entries[12], v.y - m_entries[13], v.z - m_entries[14]);
    }

    bool is_affine() const;
};

matrix4x4 operator*(float s, const matrix4x4& m);

static_assert(sizeof(matrix4x4) == 16 * sizeof(float), "matrix4x4 must be exactly 16 floats");
static_assert(std::is_standard_layout<matrix4x4>::value, "matrix4x4 must match the OpenGL float[16] layout");
