#pragma once
#include <cmath>

// Degrees to radians, as a 32-bit float constant.
constexpr float k_deg_to_rad = 0.017453292f;

// A point or direction: three floats with value semantics.
struct vec3 {
    float x, y, z;

    vec3() : x(0), y(0), z(0) {}
    vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    vec3 operator+(const vec3& b) const { return vec3(x + b.x, y + b.y, z + b.z); }
    vec3 operator-(const vec3& b) const { return vec3(x - b.x, y - b.y, z - b.z); }
    vec3 operator-() const { return vec3(-x, -y, -z); }
    vec3 operator*(float s) const { return vec3(x * s, y * s, z * s); }
    // Division by zero gives the zero vector.
    vec3 operator/(float s) const {
        if (s == 0) return vec3();
        const float r = 1.0f / s;
        return vec3(x * r, y * r, z * r);
    }
    vec3& operator+=(const vec3& b) { x += b.x; y += b.y; z += b.z; return *this; }
    vec3& operator-=(const vec3& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
    // Division by zero leaves the vector unchanged.
    vec3& operator/=(float s) {
        if (s == 0) return *this;
        const float r = 1.0f / s;
        x *= r; y *= r; z *= r;
        return *this;
    }
    bool operator==(const vec3& b) const { return x == b.x && y == b.y && z == b.z; }
    bool operator!=(const vec3& b) const { return !(*this == b); }

    // Negates every component in place.
    vec3& negate() { x = -x; y = -y; z = -z; return *this; }
};

inline vec3 operator*(float s, const vec3& a) { return a * s; }

inline float dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3 cross(const vec3& a, const vec3& b) {
    return vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float length_squared(const vec3& a) { return a.x * a.x + a.y * a.y + a.z * a.z; }
inline float length(const vec3& a) { return std::sqrt(length_squared(a)); }

// In place. A vector whose length rounds to exactly 1 or 0 stays bit for bit unchanged.
inline void normalize(vec3& a) {
    const float l = length(a);
    if (l == 1.0f || l == 0.0f) return;
    const float r = 1.0f / l;
    a.x *= r; a.y *= r; a.z *= r;
}
inline vec3 get_normalized(const vec3& a) {
    vec3 n = a;
    normalize(n);
    return n;
}

// Rotations by an angle in degrees; the *_self forms rotate in place.
inline vec3 rotate_x(const vec3& a, double deg) {
    const double r = deg * k_deg_to_rad, c = std::cos(r), s = std::sin(r);
    return vec3(a.x, float(c * a.y - s * a.z), float(c * a.z + s * a.y));
}
inline vec3 rotate_y(const vec3& a, double deg) {
    const double r = deg * k_deg_to_rad, c = std::cos(r), s = std::sin(r);
    return vec3(float(c * a.x + s * a.z), a.y, float(c * a.z - s * a.x));
}
// Counter-clockwise about +z seen from above.
inline vec3 rotate_z(const vec3& a, double deg) {
    const double r = deg * k_deg_to_rad, c = std::cos(r), s = std::sin(r);
    return vec3(float(c * a.x - s * a.y), float(c * a.y + s * a.x), a.z);
}
// Right-handed rotation about the normalised axis; a zero axis scales a by cos.
inline vec3 rotate_axis(const vec3& a, const vec3& axis, double deg) {
    const vec3 n = get_normalized(axis);
    const double r = deg * k_deg_to_rad, c = std::cos(r), s = std::sin(r), t = 1 - c;
    const double xx = n.x * n.x, yy = n.y * n.y, zz = n.z * n.z;
    return vec3(float((xx + c * (1 - xx)) * a.x + (t * n.x * n.y - s * n.z) * a.y + (t * n.x * n.z + s * n.y) * a.z),
                float((t * n.x * n.y + s * n.z) * a.x + (yy + c * (1 - yy)) * a.y + (t * n.y * n.z - s * n.x) * a.z),
                float((t * n.x * n.z - s * n.y) * a.x + (t * n.y * n.z + s * n.x) * a.y + (zz + c * (1 - zz)) * a.z));
}
inline void rotate_x_self(vec3& a, double deg) { a = rotate_x(a, deg); }
inline void rotate_y_self(vec3& a, double deg) { a = rotate_y(a, deg); }
inline void rotate_z_self(vec3& a, double deg) { a = rotate_z(a, deg); }
inline void rotate_axis_self(vec3& a, const vec3& axis, double deg) { a = rotate_axis(a, axis, deg); }

// v holds (elevation, azimuth, radius) in degrees and units.
inline vec3 from_spherical(const vec3& v) {
    const double el = v.x * k_deg_to_rad, az = v.y * k_deg_to_rad, r = v.z;
    return vec3(float(r * std::cos(el) * std::cos(az)), float(r * std::cos(el) * std::sin(az)),
                float(r * std::sin(el)));
}

// A direction mapped into the unit cube.
inline vec3 to_unit_color(const vec3& a) { return get_normalized(a) * 0.5f + vec3(0.5f, 0.5f, 0.5f); }
