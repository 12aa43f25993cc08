/*
 * Tests the 4x4 float matrix type against hand-computed values and plain reference computations.
 * Entries are stored column by column, entry 4c + r holding row r of column c, and the tests build
 * on that order through counting(), whose entry i is i. Helpers flatten matrices and vectors to
 * float lists so expect_near and EXPECT_EQ can name the failing element. plain_product gives the
 * reference product, and random_matrices, with a fixed seed so failures repeat, supplies general,
 * affine, nearly affine, rigid and well-conditioned operands. Misuse cases capture the standard
 * error stream and compare the exact message text.
 */
#include "math/matrix4x4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using floats = std::vector<float>;

// Copies the 16 entries in storage order, so comparisons go element by element and a failure names
// the index.
floats all(const matrix4x4& m) { return floats(m.m_entries, m.m_entries + 16); }
floats all(const vec4& v) { return {v.x, v.y, v.z, v.w}; }
floats all(const vec3& v) { return {v.x, v.y, v.z}; }

// The matrix whose entry i (storage order) is i.
matrix4x4 counting() { return matrix4x4(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }

// ASSERT_EQ on the sizes returns only from this helper, so a size mismatch skips the element loop
// while the calling test keeps running.
void expect_near(const floats& want, const floats& got, float tolerance, const std::string& what) {
    ASSERT_EQ(want.size(), got.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(want[i], got[i], tolerance) << what << ", element " << i;
}

// The plain definition: result[4c + r] = sum over k of a[4k + r] b[4c + k], summed in k order.
matrix4x4 plain_product(const matrix4x4& a, const matrix4x4& b) {
    matrix4x4 m;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0;
            // The sum runs over k from 0 to 3 with one rounding per add; the exact-equality
            // product test needs the matrix type to add the same terms in this same order.
            for (int k = 0; k < 4; ++k) s += a.m_entries[4 * k + r] * b.m_entries[4 * c + k];
            m.m_entries[4 * c + r] = s;
        }
    return m;
}

// Draws from one mt19937 with a fixed seed, so every run sees the same operands and a reported
// sample index reproduces the failure.
struct random_matrices {
    std::mt19937 rng{20240611};
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

    matrix4x4 general() {
        matrix4x4 m;
        // Entries are uniform in [-4, 4), so the bottom row is almost surely not (0, 0, 0, 1); the
        // product test asserts this instead of assuming it.
        for (float& e : m.m_entries) e = uniform(-4, 4);
        return m;
    }
    matrix4x4 affine() {
        matrix4x4 m = general();
        // Entries 3, 7, 11 and 15 form the bottom row, so this sets it to exactly (0, 0, 0, 1).
        m.m_entries[3] = m.m_entries[7] = m.m_entries[11] = 0;
        m.m_entries[15] = 1;
        return m;
    }
    // Affine but for entry 15, or affine with negative zeros in the bottom row.
    matrix4x4 nearly_affine(int i) {
        matrix4x4 m = affine();
        // Cycled by i % 5: entry 15 becomes 2, the float just above 1, -1 or 0, none of them
        // affine; for i % 5 == 4 it is 1 and two bottom-row zeros are negative, which still counts
        // as affine because -0 equals 0.
        const float last[] = {2, std::nextafter(1.0f, 2.0f), -1, 0, 1};
        m.m_entries[15] = last[i % 5];
        if (i % 5 == 4) m.m_entries[3] = m.m_entries[11] = -0.0f;
        return m;
    }
    matrix4x4 rigid() {
        matrix4x4 m;
        // Angles in [-7, 7) radians cover more than a full turn each way, so sines and cosines of
        // every sign occur.
        m.set_rotation_euler(uniform(-7, 7), uniform(-7, 7), uniform(-7, 7));
        m.set_translation_part(vec3(uniform(-100, 100), uniform(-100, 100), uniform(-100, 100)));
        return m;
    }
    // A random orthogonal 4x4 matrix by Gram-Schmidt on random columns.
    std::vector<double> orthogonal() {
        std::vector<double> q(16);
        for (int c = 0; c < 4; ++c) {
            for (;;) {
                double* col = &q[4 * c];
                for (int r = 0; r < 4; ++r) col[r] = uniform(-1, 1);
                // Subtracts the projection onto each earlier column, already of unit length,
                // leaving the part of the draw orthogonal to them.
                for (int p = 0; p < c; ++p) {
                    double d = 0;
                    for (int r = 0; r < 4; ++r) d += col[r] * q[4 * p + r];
                    for (int r = 0; r < 4; ++r) col[r] -= d * q[4 * p + r];
                }
                double len = 0;
                for (int r = 0; r < 4; ++r) len += col[r] * col[r];
                len = std::sqrt(len);
                // A draw lying almost in the span of the earlier columns leaves a short residual
                // whose division would magnify rounding, so it is drawn again.
                if (len < 0.1) continue;
                for (int r = 0; r < 4; ++r) col[r] /= len;
                break;
            }
        }
        return q;
    }
    // Q1 D Q2 with singular values between 0.5 and 2: invertible and well
    // conditioned, with a general bottom row.
    matrix4x4 well_conditioned() {
        const std::vector<double> q1 = orthogonal(), q2 = orthogonal();
        double d[4];
        // Magnitude in [0.5, 2] with a random sign, so the condition number is at most 2 / 0.5 = 4
        // while the determinant may be negative.
        for (double& s : d) s = uniform(0.5f, 2.0f) * (uniform(-1, 1) < 0 ? -1 : 1);
        matrix4x4 m;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                double s = 0;
                // Entry (r, c) of Q1 D Q2 is the sum over k of Q1[r][k] d[k] Q2[k][c], accumulated
                // in double and rounded once to float.
                for (int k = 0; k < 4; ++k) s += q1[4 * k + r] * d[k] * q2[4 * c + k];
                m.m_entries[4 * c + r] = float(s);
            }
        return m;
    }
};

// Compares bit patterns, so unlike == it tells -0 from +0; used to demand an exact positive 0 or
// an exact 1 in the bottom row.
bool is_exact_bits(float f, float want) { return std::memcmp(&f, &want, sizeof f) == 0; }

}  // namespace

// Reading the object through a float pointer checks that the 16 entries start at its first byte in
// storage order, so the matrix can be handed over wherever a plain array of 16 floats is expected.
TEST(Matrix4x4, LayoutMatchesTheOpenGLFloatArray) {
    const matrix4x4 m = counting();
    const float* raw = reinterpret_cast<const float*>(&m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(float(i), raw[i]);
    // The default constructor must give the identity, and the 16-argument constructor takes its
    // entries in storage order.
    EXPECT_EQ(all(matrix4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)), all(matrix4x4()));
}

// Misuse writes one line to the standard error stream and gives the neutral
// result; correct use writes nothing.
TEST(Matrix4x4, MisuseMessagesAndNeutralResults) {
    const matrix4x4 m = counting();
    const matrix4x4 identity;
    matrix4x4 singular = counting();  // columns 2 and 3 equal
    // Entries 12 to 15 are column 3 and entries 8 to 11 column 2, so the determinant is 0.
    for (int r = 0; r < 4; ++r) singular.m_entries[12 + r] = singular.m_entries[8 + r];
    const std::string entry = "Illegal argument to matrix4x4::get_entry()\n";
    const std::string set = "Illegal argument to matrix4x4::set_entry()\n";
    const std::string row = "Illegal argument to matrix4x4::get_row()\n";
    const std::string column = "Illegal argument to matrix4x4::get_column()\n";
    const std::string divide = "Attempted Divide by zero in matrix4x4::operator/\n";
    // All inverse calls, get_inverse, invert and invert_transpose included, are expected to print
    // this same text.
    const std::string singular_message = "Non-invertible Matrix sent to get_inverse_transpose()\n";
    // Each case runs one call and lists the values it must return and the exact stderr text, empty
    // where the call is valid; misuse must give 0, an unchanged matrix or the identity.
    struct {
        const char* name;
        std::function<floats()> run;
        floats want;
        std::string message;
    } cases[] = {
        {"get_entry 16", [&] { return floats{m.get_entry(16)}; }, {0}, entry},
        {"get_entry -1", [&] { return floats{m.get_entry(-1)}; }, {0}, entry},
        {"get_entry 15", [&] { return floats{m.get_entry(15)}; }, {15}, ""},
        {"get_entry 0", [&] { return floats{m.get_entry(0)}; }, {0}, ""},
        {"set_entry 16", [&] { matrix4x4 a = m; a.set_entry(16, 99); return all(a); }, all(m), set},
        {"set_entry -1", [&] { matrix4x4 a = m; a.set_entry(-1, 99); return all(a); }, all(m), set},
        {"set_entry 15", [&] { matrix4x4 a = m; a.set_entry(15, 99); return floats{a.m_entries[15]}; }, {99}, ""},
        {"get_row 4", [&] { return all(m.get_row(4)); }, {0, 0, 0, 0}, row},
        {"get_row -1", [&] { return all(m.get_row(-1)); }, {0, 0, 0, 0}, row},
        {"get_row 1", [&] { return all(m.get_row(1)); }, {1, 5, 9, 13}, ""},
        {"get_column 4", [&] { return all(m.get_column(4)); }, {0, 0, 0, 0}, column},
        {"get_column -1", [&] { return all(m.get_column(-1)); }, {0, 0, 0, 0}, column},
        {"get_column 1", [&] { return all(m.get_column(1)); }, {4, 5, 6, 7}, ""},
        {"m / 0", [&] { return all(m / 0.0f); }, all(m), divide},
        {"m / -0", [&] { return all(m / -0.0f); }, all(m), divide},
        {"m /= 0", [&] { matrix4x4 a = m; a /= 0.0f; return all(a); }, all(m), divide},
        {"m / 2", [&] { return all(m / 2.0f); },
         {0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f, 5, 5.5f, 6, 6.5f, 7, 7.5f}, ""},
        {"m /= 2", [&] { matrix4x4 a = m; a /= 2.0f; return all(a); }, all(m * 0.5f), ""},
        {"get_inverse_transpose singular", [&] { return all(singular.get_inverse_transpose()); }, all(identity),
         singular_message},
        {"get_inverse singular", [&] { return all(singular.get_inverse()); }, all(identity), singular_message},
        {"invert singular", [&] { matrix4x4 a = singular; a.invert(); return all(a); }, all(identity), singular_message},
        {"invert_transpose singular", [&] { matrix4x4 a = singular; a.invert_transpose(); return all(a); },
         all(identity), singular_message},
        {"zero matrix", [&] { matrix4x4 z; z.load_zero(); return all(z.get_inverse()); }, all(identity),
         singular_message},
        {"get_inverse of a scale", [&] { matrix4x4 s; s.set_scale(vec3(2, 4, 8)); return all(s.get_inverse()); },
         {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1}, ""},
    };
    // Capture starts and ends around each single call, so a message is tied to its case and a
    // valid call must leave the captured text empty.
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const floats got = c.run();
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.message, message) << c.name;
        EXPECT_EQ(c.want, got) << c.name;
    }
}

// With counting(), row i holds i, i + 4, i + 8, i + 12 and column i holds 4i to 4i + 3, which pins
// the storage order.
TEST(Matrix4x4, RowsColumnsAndTransposeFollowTheStorageOrder) {
    const matrix4x4 m = counting();
    const matrix4x4 t = m.get_transpose();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(all(vec4(float(i), float(i + 4), float(i + 8), float(i + 12))), all(m.get_row(i))) << "row " << i;
        EXPECT_EQ(all(vec4(float(4 * i), float(4 * i + 1), float(4 * i + 2), float(4 * i + 3))), all(m.get_column(i)))
            << "column " << i;
        EXPECT_EQ(all(m.get_row(i)), all(t.get_column(i))) << "transposed column " << i;
    }
    for (int i = 0; i < 16; ++i) EXPECT_EQ(float(i), m.get_entry(i));
    matrix4x4 a = m;
    // Entry 6 is 4 * 1 + 2, column 1 row 2, so it shows up as y of row 2; after the transpose it
    // sits in column 2 row 1, entry 9.
    a.set_entry(6, -2);
    EXPECT_EQ(-2, a.get_row(2).y);
    a.transpose();
    // Comparing with t, taken before, checks that get_transpose leaves m itself unchanged.
    EXPECT_EQ(all(t), all(m.get_transpose()));
    EXPECT_EQ(-2, a.get_entry(9));
}

TEST(Matrix4x4, ElementwiseArithmetic) {
    const matrix4x4 a = counting();
    matrix4x4 b;
    // Entries 0.25 i squared minus 3 mix signs and fractions, e.g. i = 1 gives -2.75 and i = 5
    // gives 3.25.
    for (int i = 0; i < 16; ++i) b.m_entries[i] = 0.25f * float(i * i) - 3.0f;
    matrix4x4 sum = a, difference = a, scaled = a;
    sum += b;
    difference -= b;
    scaled *= 3.0f;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(a.m_entries[i] + b.m_entries[i], (a + b).m_entries[i]);
        EXPECT_EQ(a.m_entries[i] + b.m_entries[i], sum.m_entries[i]);
        EXPECT_EQ(a.m_entries[i] - b.m_entries[i], (a - b).m_entries[i]);
        EXPECT_EQ(a.m_entries[i] - b.m_entries[i], difference.m_entries[i]);
        EXPECT_EQ(-b.m_entries[i], (-b).m_entries[i]);
        EXPECT_EQ(3.0f * b.m_entries[i], (b * 3.0f).m_entries[i]);
        EXPECT_EQ(3.0f * b.m_entries[i], (3.0f * b).m_entries[i]);
        EXPECT_EQ(3.0f * a.m_entries[i], scaled.m_entries[i]);
    }
    EXPECT_TRUE(a == counting());
    EXPECT_FALSE(a != counting());
    matrix4x4 c = a;
    c.m_entries[11] = -1;
    EXPECT_TRUE(a != c);
    EXPECT_FALSE(a == c);
    // Negative and positive zero in one entry must compare equal, so == compares values, not bits.
    matrix4x4 negative_zero, positive_zero;
    negative_zero.m_entries[4] = -0.0f;
    positive_zero.m_entries[4] = 0.0f;
    EXPECT_TRUE(negative_zero == positive_zero);
}

TEST(Matrix4x4, SimpleBuilders) {
    const matrix4x4 start = counting();  // builders must overwrite every entry
    // Each case applies one builder to a counting() matrix and lists all 16 expected entries.
    struct {
        const char* name;
        std::function<void(matrix4x4&)> build;
        floats want;
    } cases[] = {
        {"load_identity", [](matrix4x4& m) { m.load_identity(); }, all(matrix4x4())},
        {"load_zero", [](matrix4x4& m) { m.load_zero(); }, floats(16, 0.0f)},
        {"set_translation", [](matrix4x4& m) { m.set_translation(vec3(1, 2, 3)); },
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}},
        {"set_scale", [](matrix4x4& m) { m.set_scale(vec3(2, 3, 4)); }, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}},
        {"set_uniform_scale", [](matrix4x4& m) { m.set_uniform_scale(5); },
         {5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1}},
        {"set_translation_part keeps the rest", [](matrix4x4& m) { m.set_translation_part(vec3(-1, -2, -3)); },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1, -2, -3, 15}},
        {"set_rotation_part_euler keeps the rest", [](matrix4x4& m) { m.set_rotation_part_euler(0, 0, 0); },
         {1, 0, 0, 3, 0, 1, 0, 7, 0, 0, 1, 11, 12, 13, 14, 15}},
        {"set_rotation_euler zero", [](matrix4x4& m) { m.set_rotation_euler(0, 0, 0); }, all(matrix4x4())},
        {"set_rotation_axis zero axis gives the identity", [](matrix4x4& m) { m.set_rotation_axis(vec3(), 1.0); },
         all(matrix4x4())},
        {"set_frustum left == right", [](matrix4x4& m) { m.set_frustum(1, 1, -1, 1, 1, 100); }, floats(16, 0.0f)},
        {"set_frustum bottom == top", [](matrix4x4& m) { m.set_frustum(-1, 1, 2, 2, 1, 100); }, floats(16, 0.0f)},
        {"set_frustum near == far", [](matrix4x4& m) { m.set_frustum(-1, 1, -1, 1, 5, 5); }, floats(16, 0.0f)},
        {"set_ortho left == right", [](matrix4x4& m) { m.set_ortho(1, 1, -1, 1, 1, 100); }, floats(16, 0.0f)},
        {"set_ortho near == far", [](matrix4x4& m) { m.set_ortho(-1, 1, -1, 1, 3, 3); }, floats(16, 0.0f)},
        {"set_frustum infinite far plane", [](matrix4x4& m) { m.set_frustum(-1, 1, -1, 1, 1, -1); },
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.999f, -1, 0, 0, -1.998f, 0}},
        {"set_frustum infinite far plane, near 2", [](matrix4x4& m) { m.set_frustum(-1, 3, -2, 2, 2, -1); },
         {1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0, -0.999f, -1, 0, 0, -1.998f * 2, 0}},
        {"set_perspective infinite far plane", [](matrix4x4& m) { m.set_perspective(90, 1, 1, -1); },
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.999f, -1, 0, 0, -1.998f, 0}},
        {"set_frustum", [](matrix4x4& m) { m.set_frustum(-1, 3, -2, 2, 2, 10); },
         {1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0, -1.5f, -1, 0, 0, -5, 0}},
        {"set_ortho", [](matrix4x4& m) { m.set_ortho(-1, 3, -2, 2, 2, 10); },
         {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.25f, 0, -0.5f, 0, -1.5f, 1}},
    };
    // Worked case set_frustum(-1, 3, -2, 2, 2, 10): 2n/(r-l) = 4/4 = 1, (r+l)/(r-l) = 2/4 = 0.5,
    // -(f+n)/(f-n) = -12/8 = -1.5, -2fn/(f-n) = -40/8 = -5. Degenerate extents expect all zeros,
    // and a far value of -1 expects -0.999 and -1.998 times near.
    for (const auto& c : cases) {
        matrix4x4 m = start;
        c.build(m);
        // A small absolute tolerance instead of equality, since builders derive entries through
        // division and trigonometry.
        expect_near(c.want, all(m), 2e-7f, c.name);
    }
}

// Both projections map the corners of their view volume onto the corners of
// the (-1, 1) cube after the division by w.
TEST(Matrix4x4, ProjectionsMapTheViewVolumeOntoTheUnitCube) {
    // Uneven bounds, l != -r and b != -t, make the off-centre terms nonzero so they are checked
    // too.
    const float l = -2, r = 3, b = -1, t = 1.5f, n = 0.5f, f = 40;
    matrix4x4 frustum_matrix, ortho;
    frustum_matrix.set_frustum(l, r, b, t, n, f);
    ortho.set_ortho(l, r, b, t, n, f);
    const float k = f / n;  // the far rectangle is the near one scaled by f / n
    struct {
        const char* name;
        const matrix4x4& m;
        vec3 point, want;
    } cases[] = {
        {"frustum near, left bottom", frustum_matrix, vec3(l, b, -n), vec3(-1, -1, -1)},
        {"frustum near, right top", frustum_matrix, vec3(r, t, -n), vec3(1, 1, -1)},
        {"frustum far, left top", frustum_matrix, vec3(l * k, t * k, -f), vec3(-1, 1, 1)},
        {"frustum far, right bottom", frustum_matrix, vec3(r * k, b * k, -f), vec3(1, -1, 1)},
        {"ortho near, left bottom", ortho, vec3(l, b, -n), vec3(-1, -1, -1)},
        {"ortho far, right top", ortho, vec3(r, t, -f), vec3(1, 1, 1)},
    };
    for (const auto& c : cases) {
        // to_vec3 divides by w, which for the frustum is -z, e.g. n = 0.5 at the near plane and f
        // = 40 at the far one.
        const vec4 clip = c.m * vec4(c.point.x, c.point.y, c.point.z, 1);
        expect_near(all(c.want), all(clip.to_vec3()), 2e-5f, c.name);
    }
}

TEST(Matrix4x4, PerspectiveIsTheSymmetricFrustum) {
    matrix4x4 perspective, reference;
    perspective.set_perspective(90, 1, 1, 100);
    reference.set_frustum(-1, 1, -1, 1, 1, 100);
    expect_near(all(reference), all(perspective), 1e-6f, "90 degrees, aspect 1");

    // The program's own view: 45 degrees, 16:9, near 0.5, far 10000.
    perspective.set_perspective(45, 16.0f / 9.0f, 0.5f, 10000);
    // The half height at the near plane is near times the tangent of half the 45 degree field of
    // view; the half width is that times the aspect.
    const float h = 0.5f * std::tan(22.5f * 3.14159265f / 180);
    reference.set_frustum(-h * 16 / 9, h * 16 / 9, -h, h, 0.5f, 10000);
    expect_near(all(reference), all(perspective), 1e-5f, "45 degrees, aspect 16/9");
    // Entry 5, row 1 of column 1, is 2n/(t-b) = n/h, so it must equal the cotangent of half the
    // field of view.
    EXPECT_NEAR(1 / std::tan(22.5 * M_PI / 180), perspective.m_entries[5], 1e-5);
}

TEST(Matrix4x4, RotationBuildersAgreeWithEachOtherAndWithTheVectorRotations) {
    matrix4x4 z;
    z.set_rotation_z(M_PI / 2);
    expect_near({0, 1, 0}, all(z.rotate_vec3(vec3(1, 0, 0))), 1e-7f, "z quarter turn maps x to y");
    expect_near({1, 0, 0}, all(z.inverse_rotate_vec3(vec3(0, 1, 0))), 1e-7f, "and back");

    // Angles include negatives and values beyond a full turn, so sign handling and wrap-around are
    // both covered.
    const double angles[] = {0.3, -1.2, M_PI / 2, 2.5, 4.0, -6.0};
    const vec3 v(0.7f, -1.3f, 2.1f);
    for (double a : angles) {
        const std::string at = " at " + std::to_string(a);
        matrix4x4 rx, ry, rz, axis, euler;
        rx.set_rotation_x(a);
        ry.set_rotation_y(a);
        rz.set_rotation_z(a);
        // Axes of length 2, 3 and 0.5 must match the unit-axis rotations, so the axis length must
        // not affect the result.
        axis.set_rotation_axis(vec3(0, 0, 2), a);
        expect_near(all(rz), all(axis), 1e-7f, "axis (0, 0, 2) vs z" + at);
        axis.set_rotation_axis(vec3(3, 0, 0), a);
        expect_near(all(rx), all(axis), 1e-7f, "axis (3, 0, 0) vs x" + at);
        axis.set_rotation_axis(vec3(0, 0.5f, 0), a);
        expect_near(all(ry), all(axis), 1e-7f, "axis (0, 0.5, 0) vs y" + at);
        euler.set_rotation_euler(a, 0, 0);
        expect_near(all(rx), all(euler), 1e-7f, "euler x" + at);
        euler.set_rotation_euler(0, a, 0);
        expect_near(all(ry), all(euler), 1e-7f, "euler y" + at);
        euler.set_rotation_euler(0, 0, a);
        expect_near(all(rz), all(euler), 1e-7f, "euler z" + at);
        euler.set_rotation_euler(a, 0.5 * a, -2 * a);
        matrix4x4 ey, ez;
        ey.set_rotation_y(0.5 * a);
        ez.set_rotation_z(-2 * a);
        // Expected order: the x rotation acts first, then y, then z, since the rightmost factor
        // acts first on a column vector.
        expect_near(all(ez * ey * rx), all(euler), 1e-6f, "euler is z y x" + at);

        // The vector rotations take degrees, the builders radians.
        const double deg = a / k_deg_to_rad;
        expect_near(all(rotate_x(v, deg)), all(rx.rotate_vec3(v)), 1e-6f, "rotate_x" + at);
        expect_near(all(rotate_y(v, deg)), all(ry.rotate_vec3(v)), 1e-6f, "rotate_y" + at);
        expect_near(all(rotate_z(v, deg)), all(rz.rotate_vec3(v)), 1e-6f, "rotate_z" + at);
        const vec3 tilted(1, -2, 0.5f);
        axis.set_rotation_axis(tilted, a);
        expect_near(all(rotate_axis(v, tilted, deg)), all(axis.rotate_vec3(v)), 1e-6f, "rotate_axis" + at);
        // Rotating and then inverse-rotating must give v back within the tolerance.
        expect_near(all(v), all(axis.inverse_rotate_vec3(axis.rotate_vec3(v))), 1e-6f, "inverse rotation" + at);
    }
}

TEST(Matrix4x4, TranslationMovesPointsAndLeavesDirections) {
    matrix4x4 t;
    t.set_translation(vec3(1, 2, 3));
    struct {
        const char* name;
        vec4 in, want;
    } cases[] = {
        {"origin", vec4(0, 0, 0, 1), vec4(1, 2, 3, 1)},
        {"point", vec4(-1, 5, 0.5f, 1), vec4(0, 7, 3.5f, 1)},
        {"direction", vec4(4, -5, 6, 0), vec4(4, -5, 6, 0)},
        {"w passes through", vec4(1, 1, 1, 2), vec4(3, 5, 7, 2)},
    };
    // Points with w = 1 move by (1, 2, 3), directions with w = 0 stay, and w = 2 moves by twice
    // the offset: (1, 1, 1) + 2 * (1, 2, 3) = (3, 5, 7).
    for (const auto& c : cases) EXPECT_EQ(all(c.want), all(t * c.in)) << c.name;
    EXPECT_EQ(all(vec3(5, 7, 9)), all(t.translate_vec3(vec3(4, 5, 6))));
    EXPECT_EQ(all(vec3(3, 3, 3)), all(t.inverse_translate_vec3(vec3(4, 5, 6))));
    // For a pure translation rotate_vec3 returns its input, so it ignores the translation column.
    EXPECT_EQ(all(vec3(4, 5, 6)), all(t.rotate_vec3(vec3(4, 5, 6))));

    // A projection is not affine: its w row is used.
    matrix4x4 p;
    p.set_frustum(-1, 1, -1, 1, 1, 100);
    // The frustum's bottom row is (0, 0, -1, 0), so w becomes -z = 5.
    EXPECT_EQ(5.0f, (p * vec4(0, 0, -5, 1)).w);
}

// Over a few hundred random operands, the four product paths (affine or not
// on either side) round exactly like the plain sum of 64 products, and so
// does the vec4 transform.
TEST(Matrix4x4, ProductPathsEqualThePlainDefinition) {
    random_matrices gen;
    for (int i = 0; i < 300; ++i) {
        const matrix4x4 affine_a = gen.affine(), affine_b = gen.affine(), general_a = gen.general(),
                        general_b = gen.general(), nearly_a = gen.nearly_affine(i), nearly_b = gen.nearly_affine(i);
        ASSERT_TRUE(affine_a.is_affine() && affine_b.is_affine());
        ASSERT_FALSE(general_a.is_affine() || general_b.is_affine());
        // Nearly affine operands must count as affine only in the negative-zero variant, so both
        // the affine and the general branch meet bottom rows close to (0, 0, 0, 1).
        ASSERT_EQ(i % 5 == 4, nearly_a.is_affine());
        const struct {
            const char* name;
            const matrix4x4 &a, &b;
        } paths[] = {{"affine x affine", affine_a, affine_b},
                     {"affine x general", affine_a, general_b},
                     {"general x affine", general_a, affine_b},
                     {"general x general", general_a, general_b},
                     {"nearly affine x affine", nearly_a, affine_b},
                     {"affine x nearly affine", affine_a, nearly_b},
                     {"nearly affine x nearly affine", nearly_a, nearly_b}};
        for (const auto& p : paths) {
            const matrix4x4 want = plain_product(p.a, p.b);
            // Exact equality instead of a tolerance: every product path, in place or not, must add
            // the same terms in the same order as plain_product.
            EXPECT_EQ(all(want), all(p.a * p.b)) << p.name << ", sample " << i;
            matrix4x4 in_place = p.a;
            in_place *= p.b;
            EXPECT_EQ(all(want), all(in_place)) << p.name << " in place, sample " << i;
        }
        const matrix4x4 both = affine_a * affine_b;
        // The product of two affine matrices must keep an exactly positive zero and an exact 1 in
        // its bottom row.
        EXPECT_TRUE(is_exact_bits(both.m_entries[3], 0) && is_exact_bits(both.m_entries[7], 0) &&
                    is_exact_bits(both.m_entries[11], 0) && is_exact_bits(both.m_entries[15], 1));

        const vec4 v(gen.uniform(-9, 9), gen.uniform(-9, 9), gen.uniform(-9, 9), gen.uniform(-2, 2));
        for (const matrix4x4* m : {&affine_a, &general_a, &nearly_a}) {
            matrix4x4 column;  // v as the first column of a matrix
            column.load_zero();
            column.m_entries[0] = v.x, column.m_entries[1] = v.y, column.m_entries[2] = v.z, column.m_entries[3] = v.w;
            // Column 0 of m times that matrix is m times v, so the vec4 transform must match it
            // bit for bit.
            EXPECT_EQ(all(plain_product(*m, column).get_column(0)), all(*m * v)) << "vec4 transform, sample " << i;
        }
    }
}

TEST(Matrix4x4, InverseTimesMatrixIsTheIdentity) {
    random_matrices gen;
    const matrix4x4 identity;
    for (int i = 0; i < 300; ++i) {
        const matrix4x4 m = gen.well_conditioned();
        const matrix4x4 inverse = m.get_inverse();
        const std::string sample = "sample " + std::to_string(i);
        // With singular values in [0.5, 2] the inverse stays bounded, which keeps the 2e-5
        // tolerance meaningful.
        expect_near(all(identity), all(inverse * m), 2e-5f, "inverse x m, " + sample);
        expect_near(all(identity), all(m * inverse), 2e-5f, "m x inverse, " + sample);
        // The transposed and in-place forms must match bit for bit, so they must compute the same
        // values as get_inverse.
        EXPECT_EQ(all(inverse.get_transpose()), all(m.get_inverse_transpose())) << sample;
        matrix4x4 a = m, b = m;
        a.invert();
        b.invert_transpose();
        EXPECT_EQ(all(inverse), all(a)) << sample;
        EXPECT_EQ(all(inverse.get_transpose()), all(b)) << sample;
    }
}

TEST(Matrix4x4, AffineInverseOfARigidTransformEqualsTheInverse) {
    random_matrices gen;
    for (int i = 0; i < 300; ++i) {
        const matrix4x4 m = gen.rigid();
        // For a rigid transform the exact inverse is the transposed rotation with the negated
        // translation rotated back, so the general inverse serves as reference, with a looser 1e-4
        // tolerance since translations reach 100.
        const matrix4x4 fast = m.get_affine_inverse();
        const std::string sample = "sample " + std::to_string(i);
        expect_near(all(m.get_inverse()), all(fast), 1e-4f, sample);
        EXPECT_TRUE(is_exact_bits(fast.m_entries[3], 0) && is_exact_bits(fast.m_entries[7], 0) &&
                    is_exact_bits(fast.m_entries[11], 0) && is_exact_bits(fast.m_entries[15], 1))
            << sample;
        expect_near(all(matrix4x4()), all(fast * m), 1e-4f, "fast inverse x m, " + sample);
        EXPECT_EQ(all(fast.get_transpose()), all(m.get_affine_inverse_transpose())) << sample;
        matrix4x4 a = m, b = m;
        a.affine_invert();
        b.affine_invert_transpose();
        EXPECT_EQ(all(fast), all(a)) << sample;
        EXPECT_EQ(all(fast.get_transpose()), all(b)) << sample;
        const vec3 p(gen.uniform(-50, 50), gen.uniform(-50, 50), gen.uniform(-50, 50));
        // Rotation is applied first, then translation; undoing them takes the inverse steps in
        // reverse order.
        const vec3 moved = m.translate_vec3(m.rotate_vec3(p));
        expect_near(all(p), all(m.inverse_rotate_vec3(m.inverse_translate_vec3(moved))), 1e-4f,
                    "inverse_rotate undoes rotate, " + sample);
    }
}

// Matrices that are singular by construction, in shapes whose determinant the
// cofactor expansion yields as exactly 0: a zero row or column, equal last
// two columns, equal first two rows.
TEST(Matrix4x4, SingularInputGivesTheIdentityAndTheMessage) {
    random_matrices gen;
    const matrix4x4 identity;
    for (int i = 0; i < 200; ++i) {
        matrix4x4 m = gen.general();
        // i % 4 picks k and (i / 4) % 4 the shape, so every shape meets every k; for example i = 5
        // gives k = 1 and shape 1, zeroing row 1.
        const int k = i % 4;
        switch ((i / 4) % 4) {
        case 0: for (int j = 0; j < 4; ++j) m.m_entries[4 * k + j] = 0; break;      // zero column k
        case 1: for (int j = 0; j < 4; ++j) m.m_entries[4 * j + k] = 0; break;      // zero row k
        // Column 3 becomes a copy of column 2.
        case 2: for (int j = 0; j < 4; ++j) m.m_entries[12 + j] = m.m_entries[8 + j]; break;
        // Row 1 becomes a copy of row 0: entry 4j + 1 is row 1 of column j.
        case 3: for (int j = 0; j < 4; ++j) m.m_entries[4 * j + 1] = m.m_entries[4 * j]; break;
        }
        testing::internal::CaptureStderr();
        const matrix4x4 inverse = m.get_inverse();
        // get_inverse reports under the get_inverse_transpose name, and the test pins that exact
        // text.
        EXPECT_EQ("Non-invertible Matrix sent to get_inverse_transpose()\n", testing::internal::GetCapturedStderr())
            << "sample " << i;
        EXPECT_EQ(all(identity), all(inverse)) << "sample " << i;
    }
}
