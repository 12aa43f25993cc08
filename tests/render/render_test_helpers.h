#pragma once
// Helpers for the renderer tests: objects the renderer reads, a clean OpenGL
// state, pixel and texture read-back, expected matrices, and feedback-mode
// capture of the primitives an operation submits.
#include "math/vec3.h"
#include "render/gl_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"

namespace render_test {

// A default-constructed object owned by the test; the test then points its
// members at test data (see test_mesh for the arrays it must not free).
template <class T>
class test_object {
public:
    test_object() : m_object(new T()) {}
    ~test_object() { delete m_object; }
    test_object(const test_object&) = delete;
    test_object& operator=(const test_object&) = delete;

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }

private:
    T* m_object;
};

// A camera at eye looking at target with the given up vector.
class test_camera : public test_object<camera> {
public:
    test_camera(const vec3& eye, const vec3& target, const vec3& up);
};

using matrix = std::array<float, 16>;

// The matrices gluPerspective and gluLookAt build, column-major, computed
// here in double precision.
matrix perspective(double fovy_degrees, double aspect, double z_near, double z_far);
matrix look_at(const vec3& eye, const vec3& target, const vec3& up);
matrix identity();
matrix read_matrix(unsigned int which);  // GL_PROJECTION_MATRIX or GL_MODELVIEW_MATRIX
// Largest difference between two matrices, relative to the larger entry.
::testing::AssertionResult matrices_near(const matrix& expected, const matrix& actual, float tolerance = 1e-5f);

// Opens the shared window (the test fails without a display) and puts
// OpenGL back into its default drawing state: capabilities used by the
// renderer off, no client array, no texture bound, identity matrices, the
// whole window as viewport, no pending error.
::testing::AssertionResult prepare_gl();

struct rgba {
    int r, g, b, a;
};
rgba read_pixel(int x, int y);
// Every component within tolerance of the expected one.
::testing::AssertionResult pixel_near(const rgba& expected, const rgba& actual, int tolerance);

// Level 0 of texture id as RGBA bytes, with its size.
std::vector<unsigned char> read_texture(unsigned int id, int* width, int* height);
int texture_parameter(unsigned int id, unsigned int name);
int texture_level_parameter(unsigned int id, int level, unsigned int name);

// A texture of width x height pixels from a function of the pixel position.
texture* make_texture(int width, int height, bool with_alpha, const std::function<rgba(int x, int y)>& pixel);

// A primitive submitted while in feedback mode, with window coordinates,
// colour and texture coordinate of each vertex.
struct fed_vertex {
    float x, y, z;
    float r, g, b, a;
    float s, t;
};
struct fed_primitive {
    enum kind { polygon, line, point } type;
    std::vector<fed_vertex> vertices;
};
std::vector<fed_primitive> capture(const std::function<void()>& draw);
int count_polygons(const std::vector<fed_primitive>& primitives);

// A 40-byte sky vertex: position at byte 0, colour at byte 12, three more
// floats the renderer must not read.
struct sky_record {
    float x, y, z;
    float r, g, b, a;
    float unused[3];
};
static_assert(sizeof(sky_record) == 40, "sky vertices are 40 bytes");
inline const sky_vertex* as_sky(const sky_record* v) { return reinterpret_cast<const sky_vertex*>(v); }

mesh_vertex make_vertex(float x, float y, float z, float nx, float ny, float nz, float s, float t);

// A mesh of index_count indices, each with its own vertex: small triangles in
// rows inside the square [-0.9, 0.9]^2 of the plane z = 0, normals (0, 0, 1),
// texture coordinates (0.25, 0.5). The placed vertices equal the source ones.
struct test_mesh {
    test_mesh(int index_count, texture* skin = nullptr);
    // The arrays belong to the vectors below, not to the mesh.
    ~test_mesh() { mesh->m_placed_vertices = nullptr; }
    md3_mesh* get() const { return mesh.get(); }

    test_object<md3_mesh> mesh;
    std::vector<mesh_vertex> source, placed;
    std::vector<uint16_t> indices;
};

// A model instance whose billboard is the square [-half, half]^2 of the plane
// z = 0, with the corner texture coordinates of a real billboard.
struct test_billboard {
    test_billboard(texture* impostor, float half = 1.0f);
    model_instance* get() const { return instance.get(); }

    test_object<model_instance> instance;
};

}  // namespace render_test
