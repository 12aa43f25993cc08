#pragma once
#include "math/vec3.h"

#include <cmath>

// The start value of a bounding box before any point widens it: minimum
// +99999.9, maximum -99999.9 in every component.
constexpr float k_bound = 99999.9f;

// Widens the box from lo to hi so that it takes in the box from add_lo to
// add_hi (a point: the same point twice).
inline void grow_box(vec3* lo, vec3* hi, const vec3& add_lo, const vec3& add_hi) {
    lo->x = std::fmin(lo->x, add_lo.x);
    lo->y = std::fmin(lo->y, add_lo.y);
    lo->z = std::fmin(lo->z, add_lo.z);
    hi->x = std::fmax(hi->x, add_hi.x);
    hi->y = std::fmax(hi->y, add_hi.y);
    hi->z = std::fmax(hi->z, add_hi.z);
}

// Moves the box from lo to hi so that its centre is the origin; returns the
// centre it had.
inline vec3 centre_box(vec3* lo, vec3* hi) {
    const vec3 centre = *lo + (*hi - *lo) / 2.0f;
    *hi -= centre;
    *lo -= centre;
    return centre;
}

// Half-diagonal of a box centred on the origin: the bounding radius of meshes and models.
inline float box_radius(const vec3& lo, const vec3& hi) {
    const float rx = std::fmax(std::fabs(lo.x), std::fabs(hi.x));
    const float ry = std::fmax(std::fabs(lo.y), std::fabs(hi.y));
    const float rz = std::fmax(std::fabs(lo.z), std::fabs(hi.z));
    return std::sqrt(rx * rx + ry * ry + rz * rz);
}
