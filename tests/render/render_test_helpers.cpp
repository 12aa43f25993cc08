/*
 * Shared helpers for the render tests. prepare_gl opens the window through test_support and resets
 * a fixed GL state, so it must run before a test's other GL calls. Reference matrices use the
 * formulas of gluPerspective and gluLookAt in column-major order, and matrices_near compares them
 * with a relative tolerance. Read-backs of pixels, texture parameters and texture images restore
 * the binding and pack alignment they change. capture records drawing in feedback mode and parses
 * it into primitives, and test_mesh and test_billboard point mesh and instance objects at arrays
 * the test owns.
 */
#include "render_test_helpers.h"

#include "platform/camera.h"
#include "render/texture.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"
#include "read_back.h"
#include "support/test_support.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace render_test {

// Sets only position, target and up on the camera that get() returns.
test_camera::test_camera(const vec3& eye, const vec3& target, const vec3& up) {
    get()->m_position = eye;
    get()->m_target = target;
    get()->m_up = up;
}

matrix perspective(double fovy_degrees, double aspect, double z_near, double z_far) {
    // f is the cotangent of half the vertical field: degrees times pi / 360 gives half the angle
    // in radians, so 45 degrees gives f of about 2.414.
    const double f = 1.0 / std::tan(fovy_degrees * M_PI / 360.0);
    matrix m{};
    m[0] = static_cast<float>(f / aspect);
    m[5] = static_cast<float>(f);
    // With near 0.5 and far 10000, m[10] is about -1.0001 and m[14] about -1.00005; m[11] = -1
    // copies -z into w.
    m[10] = static_cast<float>((z_far + z_near) / (z_near - z_far));
    m[11] = -1.0f;
    m[14] = static_cast<float>(2.0 * z_far * z_near / (z_near - z_far));
    return m;
}

matrix look_at(const vec3& eye, const vec3& target, const vec3& up) {
    // Forward is computed in double from eye to target and then normalised.
    double f[3] = {double(target.x) - eye.x, double(target.y) - eye.y, double(target.z) - eye.z};
    const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& c : f) c /= fl;
    // Side is forward × up, normalised, so up need not be unit length or perpendicular; the view
    // test passes up (0, 0, 2).
    double s[3] = {f[1] * up.z - f[2] * up.y, f[2] * up.x - f[0] * up.z, f[0] * up.y - f[1] * up.x};
    const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (double& c : s) c /= sl;
    // The true up, side × forward, is already unit length because both factors are unit and
    // perpendicular.
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    const double e[3] = {eye.x, eye.y, eye.z};
    matrix m{};
    // The rows of the rotation are s, u and -f, stored column-major at index 4 x column + row.
    for (int c = 0; c < 3; ++c) {
        m[4 * c + 0] = static_cast<float>(s[c]);
        m[4 * c + 1] = static_cast<float>(u[c]);
        m[4 * c + 2] = static_cast<float>(-f[c]);
    }
    // The translation is the rotation applied to -eye. Entry 14 has no minus because the third row
    // is -f.
    m[12] = static_cast<float>(-(s[0] * e[0] + s[1] * e[1] + s[2] * e[2]));
    m[13] = static_cast<float>(-(u[0] * e[0] + u[1] * e[1] + u[2] * e[2]));
    m[14] = static_cast<float>(f[0] * e[0] + f[1] * e[1] + f[2] * e[2]);
    m[15] = 1.0f;
    return m;
}

matrix identity() {
    matrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

matrix read_matrix(unsigned int which) {
    matrix m;
    glGetFloatv(which, m.data());
    return m;
}

::testing::AssertionResult matrices_near(const matrix& expected, const matrix& actual, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        // The tolerance is relative for entries above 1 in magnitude and absolute below: a
        // tolerance of 1e-5 allows 0.1 on an expected 10000.
        if (std::fabs(expected[i] - actual[i]) > tolerance * std::max(1.0f, std::fabs(expected[i]))) {
            std::ostringstream out;
            // Index i is row i % 4, column i / 4, because the matrices are column-major.
            out << "entry " << i << " (row " << i % 4 << ", column " << i / 4 << "): expected " << expected[i]
                << ", got " << actual[i] << "\nexpected:";
            for (float v : expected) out << ' ' << v;
            out << "\nactual:  ";
            for (float v : actual) out << ' ' << v;
            return ::testing::AssertionFailure() << out.str();
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult prepare_gl() {
    std::string why;
    // Fails with test_support's reason when no window opens; callers assert on it.
    if (!test_support::open_gl_window(&why)) return ::testing::AssertionFailure() << why;
    // Fixed 800 x 450 viewport and identity projection and modelview, with modelview left
    // selected.
    glViewport(0, 0, 800, 450);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (GLenum cap : {GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT0, GL_ALPHA_TEST, GL_TEXTURE_2D})
        glDisable(cap);
    for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY})
        glDisableClientState(array);
    glBindTexture(GL_TEXTURE_2D, 0);
    glClearColor(0, 0, 0, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearDepth(1.0);
    glColor4f(1, 1, 1, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    glDrawBuffer(GL_BACK);
    // Drains every pending error so a test's glGetError check sees only its own.
    while (glGetError() != GL_NO_ERROR) {
    }
    return ::testing::AssertionSuccess();
}

rgba read_pixel(int x, int y) {
    const std::vector<uint8_t> p = read_back_pixels(x, y, 1, 1, 4);
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult pixel_near(const rgba& e, const rgba& a, int tolerance) {
    if (std::abs(e.r - a.r) <= tolerance && std::abs(e.g - a.g) <= tolerance && std::abs(e.b - a.b) <= tolerance &&
        std::abs(e.a - a.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << e.r << ", " << e.g << ", " << e.b << ", " << e.a
                                         << "), got (" << a.r << ", " << a.g << ", " << a.b << ", " << a.a << ")";
}

std::vector<unsigned char> read_texture(unsigned int id, int* width, int* height) {
    GLint bound = 0, old = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, height);
    std::vector<unsigned char> pixels(static_cast<size_t>(*width) * *height * 4);
    glGetIntegerv(GL_PACK_ALIGNMENT, &old);
    // Alignment 1 packs rows of width x 4 bytes with no padding into a vector sized for exactly
    // that. The alignment and the binding are both restored afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // A texture with no area skips the read and returns an empty vector.
    if (!pixels.empty()) glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, old);
    glBindTexture(GL_TEXTURE_2D, bound);
    return pixels;
}

// Reads one parameter of texture id and restores the previous binding.
int texture_parameter(unsigned int id, unsigned int name) {
    GLint bound = 0, value = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    glBindTexture(GL_TEXTURE_2D, bound);
    return value;
}

int texture_level_parameter(unsigned int id, int level, unsigned int name) {
    GLint bound = 0, value = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    glBindTexture(GL_TEXTURE_2D, bound);
    return value;
}

// Returns a new texture the caller owns. Pixels are written row by row from y = 0, in 3 or 4 bytes
// each, and alpha is dropped when with_alpha is false.
texture* make_texture(int width, int height, bool with_alpha, const std::function<rgba(int x, int y)>& pixel) {
    texture* t = new texture();
    const int channels = with_alpha ? 4 : 3;
    unsigned char* p = t->allocate(width, height, 8 * channels);
    // Format 1 marks four channels, 0 three.
    t->m_format = with_alpha ? 1 : 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const rgba c = pixel(x, y);
            const int values[4] = {c.r, c.g, c.b, c.a};
            for (int k = 0; k < channels; ++k) *p++ = static_cast<unsigned char>(values[k]);
        }
    }
    return t;
}

std::vector<fed_primitive> capture(const std::function<void()>& draw) {
    // Window coordinates (3), colour (4) and texture coordinate (4) per vertex.
    constexpr int k_vertex_floats = 11;
    // 2^18 floats hold about 23,831 vertices at 11 floats each.
    std::vector<GLfloat> buffer(1 << 18);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    // In feedback mode nothing is drawn. Returning to GL_RENDER gives the number of floats
    // written, or a negative count on overflow.
    glRenderMode(GL_FEEDBACK);
    draw();
    const int used = glRenderMode(GL_RENDER);
    std::vector<fed_primitive> primitives;
    EXPECT_GE(used, 0) << "feedback buffer overflow";
    int i = 0;
    // Copies the first nine of the vertex's 11 floats and then steps over all 11.
    auto vertex = [&]() {
        fed_vertex v;
        const GLfloat* f = &buffer[i];
        v = {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]};
        i += k_vertex_floats;
        return v;
    };
    while (i < used) {
        // Every record starts with a token; a polygon token is followed by its vertex count.
        const int token = static_cast<int>(buffer[i++]);
        fed_primitive p;
        switch (token) {
            case GL_POLYGON_TOKEN: {
                const int n = static_cast<int>(buffer[i++]);
                p.type = fed_primitive::polygon;
                for (int k = 0; k < n; ++k) p.vertices.push_back(vertex());
                break;
            }
            case GL_LINE_TOKEN:
            case GL_LINE_RESET_TOKEN:
                p.type = fed_primitive::line;
                p.vertices.push_back(vertex());
                p.vertices.push_back(vertex());
                break;
            case GL_POINT_TOKEN:
            case GL_BITMAP_TOKEN:
            case GL_DRAW_PIXEL_TOKEN:
            case GL_COPY_PIXEL_TOKEN:
                p.type = fed_primitive::point;
                p.vertices.push_back(vertex());
                break;
            // A pass-through record carries one value and yields no primitive.
            case GL_PASS_THROUGH_TOKEN:
                ++i;
                continue;
            default:
                // The record length is unknown here, so parsing stops and returns what was read so
                // far.
                ADD_FAILURE() << "unknown feedback token " << token;
                return primitives;
        }
        primitives.push_back(p);
    }
    return primitives;
}

int count_polygons(const std::vector<fed_primitive>& primitives) {
    return static_cast<int>(std::count_if(primitives.begin(), primitives.end(),
                                          [](const fed_primitive& p) { return p.type == fed_primitive::polygon; }));
}

mesh_vertex make_vertex(float x, float y, float z, float nx, float ny, float nz, float s, float t) {
    mesh_vertex v;
    v.position = vec3(x, y, z);
    v.normal = vec3(nx, ny, nz);
    v.s = s;
    v.t = t;
    return v;
}

test_mesh::test_mesh(int index_count, texture* skin) {
    for (int i = 0; i < index_count; ++i) {
        const int k = i / 3, corner = i % 3;
        // Triangle k sits on a grid 20 wide at pitch 0.09 from (-0.9, -0.9), with sides 0.08, so
        // triangles never overlap. For example, index 4 is corner 1 of triangle 1, at (-0.73,
        // -0.9).
        const float x = -0.9f + 0.09f * (k % 20) + (corner == 1 ? 0.08f : 0.0f);
        const float y = -0.9f + 0.09f * (k / 20) + (corner == 2 ? 0.08f : 0.0f);
        source.push_back(make_vertex(x, y, 0, 0, 0, 1, 0.25f, 0.5f));
        indices.push_back(static_cast<uint16_t>(i));
    }
    // mesh points into source, placed and indices, so these vectors must not grow afterwards, and
    // test_mesh must outlive any use of mesh.
    placed = source;
    mesh->m_vertex_count = index_count;
    mesh->m_index_count = index_count;
    // Integer division drops a trailing partial triangle when index_count is not a multiple of 3.
    mesh->m_triangle_count = index_count / 3;
    mesh->m_vertices = source.data();
    mesh->m_placed_vertices = placed.data();
    mesh->m_indices = indices.data();
    mesh->m_skin = skin;
    mesh->m_shared = true;  // the source arrays are the test's
}

test_billboard::test_billboard(texture* impostor, float half) {
    // Corners run counter-clockwise from (-half, -half), each with the texture coordinate of the
    // matching picture corner and a zero normal.
    instance->m_corners[0] = make_vertex(-half, -half, 0, 0, 0, 0, 0, 0);
    instance->m_corners[1] = make_vertex(half, -half, 0, 0, 0, 0, 1, 0);
    instance->m_corners[2] = make_vertex(half, half, 0, 0, 0, 0, 1, 1);
    instance->m_corners[3] = make_vertex(-half, half, 0, 0, 0, 0, 0, 1);
    instance->m_impostor = impostor;
}

}  // namespace render_test
