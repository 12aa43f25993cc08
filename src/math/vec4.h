#pragma once
#include "math/vec3.h"

// A homogeneous point, or a row or column of a matrix.
struct vec4 {
    float x, y, z, w;

    vec4() : x(0), y(0), z(0), w(0) {}
    vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    // Component i (0..3) by name, so no pointer arithmetic across members.
    float& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    float operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    bool operator==(const vec4& b) const { return x == b.x && y == b.y && z == b.z && w == b.w; }
    bool operator!=(const vec4& b) const { return !(*this == b); }

    // (x/w, y/w, z/w) when w != 0, otherwise (x, y, z).
    vec3 to_vec3() const {
        if (w == 0) return vec3(x, y, z);
        const float r = 1.0f / w;
        return vec3(x * r, y * r, z * r);
    }
};
