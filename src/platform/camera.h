#pragma once
#include "math/vec3.h"

// The viewer: an eye point, the point it looks at, an up vector and a
// walking speed. Every operation keeps the eye-target distance unchanged.
class camera {
public:
    camera();

    void place(float px, float py, float pz, float tx, float ty, float tz, float ux, float uy, float uz);
    void set_speed(float speed) { m_speed = speed; }

    vec3 get_position() const { return m_position; }
    vec3 get_target() const { return m_target; }
    vec3 get_up() const { return m_up; }

    // Moves eye and target together so that the eye lands on p.
    void move_to(const vec3& p);
    // Walks along the viewing direction.
    void move(float step);
    // Walks sideways along m_strafe (its first component drives x, its third y).
    void strafe(float step);
    // Turns the target about the eye, by angle radians about the unit axis.
    void rotate(float angle, float ax, float ay, float az);
    // Yaw about world up and pitch about the camera's right axis, in radians.
    // The view stays within one radian of the horizon: a pitch that would
    // cross that limit turns the view only as far as the limit.
    void mouse_look(float yaw, float pitch);

    float m_speed;
    vec3 m_position;
    vec3 m_target;
    vec3 m_up;
    vec3 m_strafe;

private:
    void update_strafe();
};

// The mouse-driven view's angle below the horizon, in radians (looking up
// lowers it), kept by mouse_look within [-1, 1]; the scene's camera starts level.
extern float g_pitch;
