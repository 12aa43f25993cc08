#pragma once
#include <cmath>

// An RGBA colour of four floats, usually within 0..1.
struct color {
    float r, g, b, a;

    color() : r(0), g(0), b(0), a(0) {}
    color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

    color operator+(const color& d) const { return color(r + d.r, g + d.g, b + d.b, a + d.a); }
    // Component-wise product.
    color operator*(const color& d) const { return color(r * d.r, g * d.g, b * d.b, a * d.a); }
    color operator*(float s) const { return color(r * s, g * s, b * s, a * s); }
    // Multiplies by the float reciprocal; no zero test.
    color operator/(float s) const {
        const float q = 1.0f / s;
        return *this * q;
    }
    color operator+=(const color& d) {
        r += d.r; g += d.g; b += d.b; a += d.a;
        return *this;
    }
    bool operator==(const color& d) const { return r == d.r && g == d.g && b == d.b && a == d.a; }
    bool operator!=(const color& d) const { return !(*this == d); }
};

inline color operator*(float s, const color& c) { return c * s; }

// Limits each of the four components to [0, 1], in place.
inline void clamp(color& c) {
    float* v[4] = {&c.r, &c.g, &c.b, &c.a};
    for (float* p : v) *p = *p < 0 ? 0 : (*p > 1 ? 1 : *p);
}

// In place: r, g, b become 1 - exp(-k x value) when positive, else 0; alpha stays.
inline void exposure(color& c, float k) {
    float* v[3] = {&c.r, &c.g, &c.b};
    for (float* p : v) *p = *p > 0 ? 1.0f - std::exp(-k * *p) : 0.0f;
}
inline color get_exposure(const color& c, float k) {
    color e = c;
    exposure(e, k);
    return e;
}
