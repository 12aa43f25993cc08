// The colouring of the sky dome: a clear-sky term and a haze term, each with a
// strength and an exponential fall-off over elevation, lit by the sun, plus a
// glow around the sun.
#include "sky/sky_dome.h"

#include <cmath>

static float cos_degrees(float degrees) { return float(std::cos(double(degrees * k_deg_to_rad))); }

float sky_dome::day_factor(float elevation) {
    if (elevation >= 10.0f) return 1.0f;
    if (elevation <= 0.0f) return 0.0f;
    return cos_degrees((10.0f - elevation) * 9.0f);
}

float sky_dome::twilight_factor(float elevation) {
    if (elevation >= 3.0f) return 1.0f;
    if (elevation <= -1.0f) return 0.0f;
    return cos_degrees((3.0f - elevation) * 22.5f);
}

float sky_dome::sunset_factor(float elevation) {
    const float e = std::fabs(elevation);
    if (e > 8.0f) return 0.0f;
    return cos_degrees(e * 11.25f);
}

color sky_dome::sun_color_at(float a) const {
    const color filter = a < 0.5f ? color(1, 1 - a, 1 - 2 * a, 1) : color(1, 1 - a, 0, 1);
    color c = m_sun_color * filter;
    if (c.r < 0) c.r = 0;
    if (c.g < 0) c.g = 0;
    if (c.b < 0) c.b = 0;
    const float u = sunset_factor(m_sun_elevation);
    return color(1, 1, 1, 1) * (1 - u) + c * u;
}

void sky_dome::compute_colors() {
    const color base = m_sky_color / 16.0f;
    const float day = day_factor(m_sun_elevation);
    const float twilight = twilight_factor(m_sun_elevation);

    if (day == 0 && twilight == 0 && m_sun_intensity == 0) {
        for (int i = 0; i < m_num_vertices; ++i) m_vertices[i].colour = base;
        return;
    }

    // The sky and haze terms depend on the elevation only, so they are worked
    // out once per ring; the rings are stored one after the other.
    float ring_elevation = -10.0f;
    color ring_color, haze_sun;
    for (int i = 0; i < m_num_vertices; ++i) {
        sky_vertex& v = m_vertices[i];
        if (v.elevation != ring_elevation) {
            ring_elevation = v.elevation;
            const float h = v.elevation * 0.011111111f;
            const float sky_amount = m_sky_density * float(std::exp(double(-h / m_sky_scale)));
            const float haze_amount = m_haze_density * float(std::exp(double(-h / m_haze_scale)));
            const color sun = sun_color_at(haze_amount);
            ring_color = day * ((m_sky_color * sky_amount) * sun) + twilight * ((m_haze_color * haze_amount) * sun);
            haze_sun = m_haze_color * sun;
        }

        // A narrow bright disc around the sun and a broad halo that fades with twilight.
        const float u = length(v.position - m_sun_position) / m_radius;
        float glow = (float(std::exp(double(-80.0f * u / m_haze_scale))) +
                      twilight * float(std::exp(double(-u / m_haze_scale)))) *
                     m_sun_intensity * m_haze_density;
        if (glow < 0) glow = 0;

        v.colour = ring_color + haze_sun * glow + base;
        exposure(v.colour, 2.0f);
    }
}

color sky_dome::compute_lighting() {
    const float day = day_factor(m_sun_elevation);
    const float twilight = twilight_factor(m_sun_elevation);
    const color hazy_sun = sun_color_at(m_haze_density);

    const color direct = m_sun_color * day * m_sun_intensity;
    const color scattered = (m_sun_color * hazy_sun) * m_sun_intensity;
    m_sun_light = (direct + scattered) * 4.0f;
    m_half_sun_light = m_sun_light / 2.0f;
    exposure(m_half_sun_light, 2.0f);
    exposure(m_sun_light, 2.0f);

    m_haze_light = m_haze_color + m_haze_color * hazy_sun;
    exposure(m_haze_light, 2.0f);

    m_ambient_light = (m_haze_color * hazy_sun) * (day + 0.5f * twilight);
    exposure(m_ambient_light, 2.0f);
    m_ambient_light += m_sky_color / 24.0f;
    return m_ambient_light;
}

color sky_dome::update() {
    compute_colors();
    return compute_lighting();
}
