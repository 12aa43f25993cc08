#pragma once
#include "math/vec3.h"

// One point mass of a grass blade, moved by position Verlet integration.
struct particle {
    vec3 m_position;
    vec3 m_old_position;  // position one step earlier
    vec3 m_acceleration;  // last computed acceleration
    vec3 m_force;         // force gathered for the next step
    float m_mass = 0;
    bool m_active = true;  // false: pinned, integration leaves it alone

    void pin() { m_active = false; }
    void release() { m_active = true; }
    // Puts the particle at p, at rest.
    void place(const vec3& p) { m_position = p; m_old_position = p; }
    void clear_force() { m_force = vec3(); }
};
