#include "platform/camera.h"

#include <cmath>

float g_pitch = 0.0f;

camera::camera()
    : m_speed(15.0f), m_position(0, 0, 0), m_target(0, 1.0f, 0.5f), m_up(0, 0, 1.0f), m_strafe(0, 0, 0) {
    update_strafe();
}

void camera::place(float px, float py, float pz, float tx, float ty, float tz, float ux, float uy, float uz) {
    m_position = vec3(px, py, pz);
    m_target = vec3(tx, ty, tz);
    m_up = vec3(ux, uy, uz);
    update_strafe();
}

void camera::move_to(const vec3& p) {
    m_target += p - m_position;
    m_position = p;
}

void camera::move(float step) {
    const vec3 d = get_normalized(m_target - m_position);
    m_position += d * step;
    m_target += d * step;
}

void camera::strafe(float step) {
    m_position.x += step * m_strafe.x;
    m_position.y += step * m_strafe.z;
    m_target.x += step * m_strafe.x;
    m_target.y += step * m_strafe.z;
}

void camera::rotate(float angle, float ax, float ay, float az) {
    const vec3 v = m_target - m_position;
    const float c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    const vec3 r((c + k * ax * ax) * v.x + (k * ax * ay - s * az) * v.y + (k * ax * az + s * ay) * v.z,
                 (k * ax * ay + s * az) * v.x + (c + k * ay * ay) * v.y + (k * ay * az - s * ax) * v.z,
                 (k * ax * az - s * ay) * v.x + (k * ay * az + s * ax) * v.y + (c + k * az * az) * v.z);
    m_target = m_position + r;
    update_strafe();
}

void camera::mouse_look(float yaw, float pitch) {
    // g_pitch is the view's angle below the horizon. A step that would carry
    // it past the limit is cut to the part that reaches the limit, so g_pitch
    // always equals the real pitch and the view never tips over the vertical.
    float limited = g_pitch - pitch;
    if (limited > 1.0f) limited = 1.0f;
    if (limited < -1.0f) limited = -1.0f;
    const float applied = g_pitch - limited;
    g_pitch = limited;
    if (applied != 0.0f) {
        const vec3 right = get_normalized(cross(m_target - m_position, m_up));
        rotate(applied, right.x, right.y, right.z);
    }
    rotate(yaw, 0, 0, 1);
}

// strafe reads the sideways direction's x from the first component and its y
// from the third, so the right-hand direction is stored as (x, z, y).
void camera::update_strafe() {
    const vec3 right = get_normalized(cross(m_target - m_position, m_up));
    m_strafe = vec3(right.x, right.z, right.y);
}
