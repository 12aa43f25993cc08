#pragma once
#include "math/vec3.h"

#include <cmath>

// The start value of a bounding box before any point widens it: minimum
// +99999.9, maximum -99999.9 in every component.
constexpr float k_bound = 99999.9f;

// Half-diagonal of a box centred on the origin: the bounding radius of meshes and models.
inline float box_radius(const vec3& lo, const vec3& hi) {
    const float rx = std::fmax(std::fabs(lo.x), std::fabs(hi.x));
    const float ry = std::fmax(std::fabs(lo.y), std::fabs(hi.y));
    const float rz = std::fmax(std::fabs(lo.z), std::fabs(hi.z));
    return std::sqrt(rx * rx + ry * ry + rz * rz);
}
