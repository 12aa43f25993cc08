/*
 * Checks the 3- and 4-component vectors and the colour type through one table of computed and
 * expected values. q() widens each value to four floats, padding a vec3 with 0 and placing a
 * scalar in the first slot, so one loop compares every case with its own tolerance. Trailing
 * checks cover the equality operators and that get_exposure leaves its argument unchanged.
 */
#include "math/color.h"
#include "math/vec3.h"
#include "math/vec4.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using quad = std::array<float, 4>;

quad q(const vec3& v) { return {v.x, v.y, v.z, 0}; }
quad q(const vec4& v) { return {v.x, v.y, v.z, v.w}; }
quad q(const color& c) { return {c.r, c.g, c.b, c.a}; }
quad q(float s) { return {s, 0, 0, 0}; }

}  // namespace

// Every vector and colour operation with its edge behaviour, as one table:
// the value computed, the value expected, and the allowed difference per
// component (0 means exact).
TEST(VecAndColor, OperationsAndEdgeCases) {
    // Expected red component after exposing 0.5 at level 2; the zero and negative channels are
    // expected to give 0 and alpha 3 to pass through.
    const float e1 = 1.0f - std::exp(-1.0f);
    // Division by zero depends on the form: a / 0 yields the zero vector while a /= 0 leaves a
    // unchanged. Rotation angles are in degrees, and a zero axis in rotate_axis scales by cos 60 =
    // 0.5, giving (0.5, 1, 1.5).
    struct {
        const char* name;
        // The from_spherical cases read the vector as elevation and azimuth in degrees, then
        // radius: (45, 180, 2) gives (2 cos 45 cos 180, 0, 2 sin 45) = (-√2, 0, √2). to_unit_color
        // of (0, 0, -2) expects (0.5, 0.5, 0), the unit direction mapped by 0.5c + 0.5.
        quad got, want;
        // A tolerance of 0 makes EXPECT_NEAR demand exact equality; colour division and clamp are
        // expected to change alpha like the other channels.
        float tolerance;
    } cases[] = {
        {"a / 0 is zero", q(vec3(3, 4, 0) / 0), q(vec3(0, 0, 0)), 0},
        {"a /= 0 leaves a", q([] { vec3 a(3, 4, 0); a /= 0; return a; }()), q(vec3(3, 4, 0)), 0},
        {"a / 2", q(vec3(3, 4, -1) / 2), q(vec3(1.5f, 2, -0.5f)), 0},
        {"a /= 4", q([] { vec3 a(4, 8, 2); a /= 4; return a; }()), q(vec3(1, 2, 0.5f)), 0},
        {"a + b, a - b", q(vec3(1, 2, 3) + vec3(4, 5, 6) - vec3(1, 1, 1)), q(vec3(4, 6, 8)), 0},
        {"+= and -=", q([] { vec3 a(1, 2, 3); a += vec3(1, 1, 1); a -= vec3(0, 0, 5); return a; }()),
         q(vec3(2, 3, -1)), 0},
        {"s * a and a * s", q(2 * vec3(1, -2, 3) + vec3(1, -2, 3) * 0.5f), q(vec3(2.5f, -5, 7.5f)), 0},
        {"-a", q(-vec3(1, -2, 0.5f)), q(vec3(-1, 2, -0.5f)), 0},
        {"negate in place", q([] { vec3 a(1, -2, 0.5f); a.negate(); return a; }()), q(vec3(-1, 2, -0.5f)), 0},
        {"dot", q(dot(vec3(1, 2, 3), vec3(4, -5, 6))), q(12.0f), 0},
        {"cross x, y", q(cross(vec3(1, 0, 0), vec3(0, 1, 0))), q(vec3(0, 0, 1)), 0},
        {"cross y, x", q(cross(vec3(0, 1, 0), vec3(1, 0, 0))), q(vec3(0, 0, -1)), 0},
        {"length", q(length(vec3(3, 4, 12))), q(13.0f), 0},
        {"length_squared", q(length_squared(vec3(3, 4, 12))), q(169.0f), 0},
        {"normalize zero", q([] { vec3 a; normalize(a); return a; }()), q(vec3(0, 0, 0)), 0},
        {"normalize (3, 4, 0)", q([] { vec3 a(3, 4, 0); normalize(a); return a; }()), q(vec3(0.6f, 0.8f, 0)), 1e-7f},
        {"normalize unit x stays", q([] { vec3 a(1, 0, 0); normalize(a); return a; }()), q(vec3(1, 0, 0)), 0},
        {"get_normalized", q(get_normalized(vec3(0, 0, -5))), q(vec3(0, 0, -1)), 0},
        {"rotate_z 90", q(rotate_z(vec3(1, 0, 0), 90)), q(vec3(0, 1, 0)), 1e-6f},
        {"rotate_x 90", q(rotate_x(vec3(0, 1, 0), 90)), q(vec3(0, 0, 1)), 1e-6f},
        {"rotate_y 90", q(rotate_y(vec3(0, 0, 1), 90)), q(vec3(1, 0, 0)), 1e-6f},
        {"rotate_z_self", q([] { vec3 a(1, 2, 3); rotate_z_self(a, 33); return a; }()), q(rotate_z(vec3(1, 2, 3), 33)), 0},
        {"rotate_x_self", q([] { vec3 a(1, 2, 3); rotate_x_self(a, -70); return a; }()), q(rotate_x(vec3(1, 2, 3), -70)),
         0},
        {"rotate_y_self", q([] { vec3 a(1, 2, 3); rotate_y_self(a, 200); return a; }()), q(rotate_y(vec3(1, 2, 3), 200)),
         0},
        {"rotate_axis z 37", q(rotate_axis(vec3(1, 2, 3), vec3(0, 0, 5), 37)), q(rotate_z(vec3(1, 2, 3), 37)), 1e-6f},
        {"rotate_axis z -150", q(rotate_axis(vec3(-4, 1, 2), vec3(0, 0, 5), -150)), q(rotate_z(vec3(-4, 1, 2), -150)),
         1e-5f},
        {"rotate_axis x 65", q(rotate_axis(vec3(1, 2, 3), vec3(0.5f, 0, 0), 65)), q(rotate_x(vec3(1, 2, 3), 65)), 1e-6f},
        {"rotate_axis y 300", q(rotate_axis(vec3(1, 2, 3), vec3(0, 7, 0), 300)), q(rotate_y(vec3(1, 2, 3), 300)), 1e-5f},
        {"rotate_axis diagonal 120 cycles the axes", q(rotate_axis(vec3(1, 0, 0), vec3(1, 1, 1), 120)), q(vec3(0, 1, 0)),
         1e-6f},
        {"rotate_axis zero axis scales by cos", q(rotate_axis(vec3(1, 2, 3), vec3(0, 0, 0), 60)),
         q(vec3(0.5f, 1, 1.5f)), 1e-6f},
        {"rotate_axis_self", q([] { vec3 a(1, 2, 3); rotate_axis_self(a, vec3(1, 1, 0), 50); return a; }()),
         q(rotate_axis(vec3(1, 2, 3), vec3(1, 1, 0), 50)), 0},
        {"from_spherical zenith", q(from_spherical(vec3(90, 0, 60))), q(vec3(0, 0, 60)), 1e-5f},
        {"from_spherical azimuth 90", q(from_spherical(vec3(0, 90, 2))), q(vec3(0, 2, 0)), 1e-6f},
        {"from_spherical 45 up towards -x", q(from_spherical(vec3(45, 180, 2))),
         q(vec3(-std::sqrt(2.0f), 0, std::sqrt(2.0f))), 1e-6f},
        {"to_unit_color", q(to_unit_color(vec3(0, 0, -2))), q(vec3(0.5f, 0.5f, 0)), 0},
        {"vec4 to vec3 divides by w", q(vec4(2, 4, 6, 2).to_vec3()), q(vec3(1, 2, 3)), 0},
        {"vec4 to vec3 with w 0", q(vec4(2, 4, 6, 0).to_vec3()), q(vec3(2, 4, 6)), 0},
        {"vec4 index", q(vec4(vec4(1, 2, 3, 4)[3], vec4(1, 2, 3, 4)[0], 0, 0)), q(vec4(4, 1, 0, 0)), 0},
        {"exposure", q([] { color c(0.5f, 0, -1, 3); exposure(c, 2); return c; }()), q(color(e1, 0, 0, 3)), 1e-6f},
        {"get_exposure", q(get_exposure(color(0.5f, 0, -1, 3), 2)), q(color(e1, 0, 0, 3)), 1e-6f},
        {"clamp", q([] { color c(1.5f, -0.5f, 0.25f, 2); clamp(c); return c; }()), q(color(1, 0, 0.25f, 1)), 0},
        {"color / 16", q(color(0.125f, 0.125f, 1, 1) / 16), q(color(0.0078125f, 0.0078125f, 0.0625f, 0.0625f)), 0},
        {"color + color", q(color(0.1f, 0.2f, 0.3f, 0.4f) + color(1, 1, 1, 1)), q(color(1.1f, 1.2f, 1.3f, 1.4f)), 1e-7f},
        {"color * color", q(color(0.5f, 2, 3, 4) * color(2, 0.5f, 0, -1)), q(color(1, 1, 0, -4)), 0},
        {"color * s and s * color", q(color(1, 2, 3, 4) * 0.5f + 2 * color(1, 0, 0, 0)), q(color(2.5f, 1, 1.5f, 2)), 0},
        {"color += returns the new value", q([] { color c(1, 2, 3, 4); color r = c += color(1, 1, 1, 1); return r; }()),
         q(color(2, 3, 4, 5)), 0},
    };
    // Padded components compare 0 with 0, so a vec3 or scalar case can only fail on its real
    // components.
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c.want[i], c.got[i], c.tolerance) << c.name << ", component " << i;
    }

    const color original(0.5f, 0, -1, 3);
    // The result is discarded; only the unchanged argument is checked below.
    get_exposure(original, 2);
    EXPECT_TRUE(original == color(0.5f, 0, -1, 3)) << "get_exposure changed its argument";
    EXPECT_TRUE(vec3(1, 2, 3) == vec3(1, 2, 3) && vec3(1, 2, 3) != vec3(1, 2, 4));
    EXPECT_TRUE(vec4(1, 2, 3, 4) == vec4(1, 2, 3, 4) && vec4(1, 2, 3, 4) != vec4(1, 2, 3, 5));
    EXPECT_TRUE(color(1, 2, 3, 4) == color(1, 2, 3, 4) && color(1, 2, 3, 4) != color(0, 2, 3, 4));
}
