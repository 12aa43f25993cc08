#include "sky/sky_dome.h"

#include "base/logger.h"

#include <cmath>
#include <new>

// Vertices on the ring at the given elevation (degrees) when the horizon ring
// has `steps` + 1. The radians are rounded to a float before the cosine, as
// the ring sizes require: 72 cos 60 then comes out just below 36, and the 60
// degree ring has 36 vertices, not the 37 of exact arithmetic.
static int ring_size(int steps, float elevation) {
    const float radians = elevation * k_deg_to_rad;
    return int(steps * std::cos(double(radians))) + 1;
}

static void place_vertex(sky_vertex& v, float elevation, float azimuth, float radius) {
    v.position = from_spherical(vec3(elevation, azimuth, radius));
    v.colour = color(0, 0, 0, 1);
    v.elevation = elevation;
    v.azimuth = azimuth;
    v.radius = radius;
}

sky_dome::sky_dome(float radius, int azimuth_step, int elevation_step)
    : m_azimuth_step(azimuth_step), m_elevation_step(elevation_step), m_radius(radius) {
    set_sun(color(1, 1, 1, 1), 1.0f, 45.0f, 45.0f, 0.0f);
    build_mesh();
}

sky_dome::~sky_dome() {
    delete[] m_indices;
    delete[] m_vertices;
}

void sky_dome::set_sun(color sun_color, float intensity, float elevation, float azimuth, float distance) {
    m_sun_color = sun_color;
    m_sun_intensity = intensity;
    m_sun_position = get_normalized(from_spherical(vec3(elevation, azimuth, distance))) * m_radius;
    m_sun_elevation = elevation;
    m_sun_azimuth = azimuth;
    m_sun_distance = distance;
}

// Rings of vertices from the zenith down, joined band by band into one strip
// that zig-zags between the upper and the lower ring of each band and runs on
// into the next band. A final vertex at azimuth 0 of the lowest ring closes
// the last band.
void sky_dome::build_mesh() {
    if (m_azimuth_step < 1 || m_azimuth_step > 360 || m_elevation_step < 1 || m_elevation_step > 90) {
        g_log.error("sky dome steps out of range: azimuth %d, elevation %d", m_azimuth_step, m_elevation_step);
        return;
    }
    const int steps = 360 / m_azimuth_step;
    const float step = float(m_elevation_step);

    // Count first, so that the arrays fit whatever the steps.
    long long vertex_count = 1, index_count = 1;
    int n_low = 0;
    for (float e = 90.0f; e >= step; e -= step) {
        n_low = ring_size(steps, e - step);
        vertex_count += ring_size(steps, e);
        index_count += 2LL * n_low;
    }
    vertex_count += n_low;
    if (vertex_count > 65536) {
        g_log.error("sky dome of %lld vertices is too large for 16-bit indices", vertex_count);
        return;
    }
    m_vertices = new (std::nothrow) sky_vertex[vertex_count];
    m_indices = new (std::nothrow) uint16_t[index_count];
    if (!m_vertices || !m_indices) {
        g_log.error("couldn't allocate the sky dome (%lld vertices)", vertex_count);
        delete[] m_vertices;
        delete[] m_indices;
        m_vertices = nullptr;
        m_indices = nullptr;
        return;
    }

    // m_num_vertices holds the first vertex of the current upper ring while building.
    int count = 0;
    float e = 90.0f;
    while (e >= step) {
        const int n_up = ring_size(steps, e);
        n_low = ring_size(steps, e - step);
        for (int j = 0; j < n_low; ++j) {
            const int k = n_up * j / n_low;
            const int upper = m_num_vertices + k;
            place_vertex(m_vertices[upper], e, float(k) / float(n_up) * 360.0f, m_radius);
            m_indices[count++] = uint16_t(upper);
            const int lower = m_num_vertices + n_up + j;
            place_vertex(m_vertices[lower], e - step, float(j) / float(n_low) * 360.0f, m_radius);
            m_indices[count++] = uint16_t(lower);
        }
        m_num_vertices += n_up;
        e -= step;
    }
    m_num_vertices += n_low;
    place_vertex(m_vertices[m_num_vertices], e, 0.0f, m_radius);
    m_indices[count++] = uint16_t(m_num_vertices);
    m_num_indices = count;
    m_num_vertices += 1;
}
