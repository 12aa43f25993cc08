#pragma once
#include "math/color.h"
#include "math/vec3.h"

#include <cstddef>
#include <cstdint>

// One vertex of the sky hemisphere. The renderer reads the position at byte 0
// and the colour at byte 12 with a stride of 40 bytes; the last three floats
// are for the colouring only.
struct sky_vertex {
    vec3 position;
    color colour;
    float elevation = 0;  // degrees: 90 at the zenith, 0 at the horizon
    float azimuth = 0;    // degrees, in [0, 360)
    float radius = 0;     // the dome radius when the mesh was built
};
static_assert(sizeof(sky_vertex) == 40, "sky_vertex must be 40 tightly packed bytes");
static_assert(offsetof(sky_vertex, position) == 0, "sky_vertex position must start at byte 0");
static_assert(offsetof(sky_vertex, colour) == 12, "sky_vertex colour must start at byte 12");
static_assert(offsetof(sky_vertex, elevation) == 28 && offsetof(sky_vertex, azimuth) == 32 &&
                  offsetof(sky_vertex, radius) == 36,
              "sky_vertex extra floats must follow the colour");

// The sky around the viewer: a hemisphere of coloured vertices drawn as one
// indexed triangle strip, plus the sun and atmosphere that colour it.
class sky_dome {
public:
    // Builds the hemisphere mesh with the sun at its defaults (elevation 45,
    // azimuth 45, distance 0). Steps must lie in 1..360 (azimuth) and 1..90
    // (elevation); other steps, or a mesh that would not fit 16-bit indices or
    // memory, log an error and leave an empty dome: both counts 0 and both
    // arrays null, which is safe to draw, colour and destroy.
    sky_dome(float radius, int azimuth_step, int elevation_step);
    ~sky_dome();
    sky_dome(const sky_dome&) = delete;
    sky_dome& operator=(const sky_dome&) = delete;

    // Stores the sun and puts its position on the dome in the direction given
    // by the angles (degrees) and the sign of distance; distance 0 puts it at
    // the origin. Colours are not recomputed.
    void set_sun(color sun_color, float intensity, float elevation, float azimuth, float distance);

    // Writes the colour of every vertex from the sun and the atmosphere.
    void compute_colors();
    // Writes the four derived light colours and returns the ambient one.
    color compute_lighting();
    // compute_colors, then compute_lighting.
    color update();

    // Ramps of the sun elevation (degrees) from 0 to 1.
    static float day_factor(float elevation);
    static float twilight_factor(float elevation);
    static float sunset_factor(float elevation);
    // The sun light after an amount a of atmosphere: reddened only near the horizon.
    color sun_color_at(float a) const;

    int m_num_vertices = 0;
    sky_vertex* m_vertices = nullptr;
    int m_num_indices = 0;
    uint16_t* m_indices = nullptr;
    int m_azimuth_step;
    int m_elevation_step;
    float m_radius;
    color m_sky_color{0.125f, 0.125f, 1.0f, 1.0f};
    color m_haze_color{0.9f, 0.9f, 0.9f, 1.0f};
    float m_sky_scale = 1.0f;
    float m_haze_scale = 0.2f;
    float m_sky_density = 0.9f;
    float m_haze_density = 0.8f;
    color m_sun_color;
    float m_sun_intensity = 0;
    vec3 m_sun_position;
    float m_sun_elevation = 0;
    float m_sun_azimuth = 0;
    float m_sun_distance = 0;
    color m_sun_light{0, 0, 0, 1};
    color m_half_sun_light{0, 0, 0, 1};
    color m_haze_light{0, 0, 0, 1};
    color m_ambient_light{0, 0, 0, 1};

private:
    void build_mesh();
};
