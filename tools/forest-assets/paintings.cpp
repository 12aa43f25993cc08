#include "paintings.h"

#include "random.h"

#include <algorithm>
#include <cmath>

namespace {

const double k_pi = 3.141592653589793;

double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
uint8_t to_byte(double v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0)); }
double smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise on a grid of cells_x x cells_y random values that wraps around,
// so a picture filled from it tiles.
class periodic_noise {
public:
    periodic_noise(int cells_x, int cells_y, uint64_t seed) : m_cx(cells_x), m_cy(cells_y), m_v(cells_x * cells_y) {
        random_stream r(seed);
        for (double& v : m_v) v = r.uniform();
    }
    // u, v in picture fractions (0..1 wraps).
    double at(double u, double v) const {
        const double x = u * m_cx, y = v * m_cy;
        const double fx = std::floor(x), fy = std::floor(y);
        const int x0 = wrap(static_cast<int>(fx), m_cx), y0 = wrap(static_cast<int>(fy), m_cy);
        const int x1 = wrap(x0 + 1, m_cx), y1 = wrap(y0 + 1, m_cy);
        const double tx = smooth(x - fx), ty = smooth(y - fy);
        const double a = m_v[y0 * m_cx + x0] + (m_v[y0 * m_cx + x1] - m_v[y0 * m_cx + x0]) * tx;
        const double b = m_v[y1 * m_cx + x0] + (m_v[y1 * m_cx + x1] - m_v[y1 * m_cx + x0]) * tx;
        return a + (b - a) * ty;
    }

private:
    static int wrap(int i, int n) { return ((i % n) + n) % n; }
    int m_cx, m_cy;
    std::vector<double> m_v;
};

// Sum of octaves, each twice as fine and half as strong; result about 0..1.
double fractal(const std::vector<periodic_noise>& octaves, double u, double v) {
    double sum = 0, weight = 0, w = 1;
    for (const periodic_noise& n : octaves) {
        sum += n.at(u, v) * w;
        weight += w;
        w *= 0.5;
    }
    return sum / weight;
}

std::vector<periodic_noise> make_octaves(int cx, int cy, int count, uint64_t seed) {
    std::vector<periodic_noise> out;
    for (int i = 0; i < count; ++i) out.emplace_back(cx << i, cy << i, seed + 977 * i);
    return out;
}

void blend(uint8_t* px, double r, double g, double b, double coverage) {
    px[0] = to_byte((px[0] / 255.0) * (1 - coverage) + r * coverage);
    px[1] = to_byte((px[1] / 255.0) * (1 - coverage) + g * coverage);
    px[2] = to_byte((px[2] / 255.0) * (1 - coverage) + b * coverage);
    px[3] = to_byte(std::max(px[3] / 255.0, coverage));
}

// A thick line from a to b with round ends, anti-aliased, drawn within the
// rectangle [x0, x1) x [y0, y1).
void draw_stem(picture& p, double ax, double ay, double bx, double by, double width, const double rgb[3], int x0,
               int y0, int x1, int y1) {
    const int lx = std::max(x0, static_cast<int>(std::floor(std::min(ax, bx) - width - 1)));
    const int hx = std::min(x1 - 1, static_cast<int>(std::ceil(std::max(ax, bx) + width + 1)));
    const int ly = std::max(y0, static_cast<int>(std::floor(std::min(ay, by) - width - 1)));
    const int hy = std::min(y1 - 1, static_cast<int>(std::ceil(std::max(ay, by) + width + 1)));
    const double dx = bx - ax, dy = by - ay, len2 = std::max(1e-9, dx * dx + dy * dy);
    for (int y = ly; y <= hy; ++y) {
        for (int x = lx; x <= hx; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double t = clamp01(((px - ax) * dx + (py - ay) * dy) / len2);
            const double ex = ax + dx * t - px, ey = ay + dy * t - py;
            const double dist = std::sqrt(ex * ex + ey * ey);
            const double coverage = clamp01(width * 0.5 - dist + 0.5);
            if (coverage > 0) blend(p.at(x, y), rgb[0], rgb[1], rgb[2], coverage);
        }
    }
}

struct leaf {
    double bx, by;   // where the stalk meets the blade
    double angle;    // direction from base to tip
    double length, width;
    double rgb[3];
    double lobe_phase;
};

// Half width of a lobed oak leaf at u (0 base .. 1 tip), in leaf widths.
double leaf_profile(double u, double phase) {
    if (u <= 0 || u >= 1) return 0;
    const double body = std::pow(std::sin(k_pi * std::pow(u, 0.85)), 0.8);
    const double lobes = 1.0 + 0.16 * std::sin(u * k_pi * 6.0 + phase);
    return 0.5 * body * lobes;
}

void draw_leaf(picture& p, const leaf& l, int x0, int y0, int x1, int y1) {
    const double cx = std::cos(l.angle), cy = std::sin(l.angle);
    const double reach = l.length + l.width;
    const int lx = std::max(x0, static_cast<int>(l.bx - reach)), hx = std::min(x1 - 1, static_cast<int>(l.bx + reach));
    const int ly = std::max(y0, static_cast<int>(l.by - reach)), hy = std::min(y1 - 1, static_cast<int>(l.by + reach));
    for (int y = ly; y <= hy; ++y) {
        for (int x = lx; x <= hx; ++x) {
            // 3 x 3 samples per pixel for a clean outline.
            int inside = 0;
            double shade = 0, rib = 0;
            for (int sy = 0; sy < 3; ++sy) {
                for (int sx = 0; sx < 3; ++sx) {
                    const double px = x + (sx + 0.5) / 3 - l.bx, py = y + (sy + 0.5) / 3 - l.by;
                    const double along = px * cx + py * cy, across = -px * cy + py * cx;
                    const double u = along / l.length;
                    const double half = leaf_profile(u, l.lobe_phase) * l.width;
                    if (std::fabs(across) < half) {
                        ++inside;
                        // One half of the blade catches more light; the edges
                        // curl away and darken.
                        shade += (across > 0 ? 1.08 : 0.94) * (0.86 + 0.14 * (1 - std::fabs(across) / half));
                        if (std::fabs(across) < 0.55) rib += 1;
                    }
                }
            }
            if (!inside) continue;
            const double coverage = inside / 9.0, s = shade / inside, m = rib / inside;
            const double r = (l.rgb[0] * s) * (1 - m) + (l.rgb[0] * 1.25 + 0.06) * m;
            const double g = (l.rgb[1] * s) * (1 - m) + (l.rgb[1] * 1.2 + 0.05) * m;
            const double b = (l.rgb[2] * s) * (1 - m) + (l.rgb[2] * 1.1) * m;
            blend(p.at(x, y), r, g, b, coverage);
        }
    }
}

// A clump of leaves on a few twigs, filling a rounded patch of the square
// (ox, oy, size) with a ragged edge.
void paint_spray(picture& p, int ox, int oy, int size, uint64_t seed) {
    random_stream r(seed);
    const double cx = ox + size * 0.5, cy = oy + size * 0.52;
    const double twig[3] = {0.33, 0.25, 0.17};
    const int x1 = ox + size, y1 = oy + size;
    const double margin = 2;
    const double reach = size * 0.40;

    std::vector<leaf> leaves;
    const int count = 58 + r.below(8);
    for (int i = 0; i < count; ++i) {
        leaf l;
        const double around = r.range(0, 2 * k_pi);
        const double from_centre = std::pow(r.uniform(), 0.7) * reach;
        l.bx = cx + std::cos(around) * from_centre;
        l.by = cy + std::sin(around) * from_centre * 0.9;
        // Outer leaves point away from the centre, inner ones anywhere.
        const double freedom = 2.6 * (1 - from_centre / reach) + 0.7;
        l.angle = around + r.range(-freedom, freedom) * 0.5;
        l.length = size * r.range(0.13, 0.18);
        l.width = l.length * r.range(0.48, 0.58);
        // Keep the whole blade inside the square.
        for (int k = 0; k < 20; ++k) {
            const double tx = l.bx + std::cos(l.angle) * l.length, ty = l.by + std::sin(l.angle) * l.length;
            const double w = l.width * 0.5;
            if (tx - w > ox + margin && tx + w < x1 - margin && ty - w > oy + margin && ty + w < y1 - margin) break;
            l.length *= 0.88;
            l.width *= 0.88;
        }
        const double tone = r.range(0.0, 1.0), light = r.range(0.82, 1.12);
        l.rgb[0] = (0.22 + 0.18 * tone) * light;
        l.rgb[1] = (0.47 + 0.12 * tone) * light;
        l.rgb[2] = (0.10 + 0.06 * tone) * light;
        l.lobe_phase = r.range(0, 2 * k_pi);
        leaves.push_back(l);
    }
    // Twigs: a stem up from the bottom edge forking towards the clump's rim;
    // they show between the leaves.
    const double sx = cx + r.range(-8, 8), sy = y1 - margin;
    const double mx = cx + r.range(-5, 5), my = cy + size * 0.12;
    draw_stem(p, sx, sy, mx, my, 2.8, twig, ox, oy, x1, y1);
    for (int k = 0; k < 5; ++k) {
        const double a = -k_pi / 2 + r.range(-1.4, 1.4);
        const double d = reach * r.range(0.55, 0.85);
        draw_stem(p, mx, my, cx + std::cos(a) * d, cy + std::sin(a) * d, 1.6, twig, ox, oy, x1, y1);
    }
    // Lower leaves first, so that the upper ones overlap them.
    std::sort(leaves.begin(), leaves.end(), [](const leaf& a, const leaf& b) { return a.by > b.by; });
    for (const leaf& l : leaves) draw_leaf(p, l, ox, oy, x1, y1);
}

}  // namespace

picture paint_bark() {
    picture p(128, 256);
    const auto plates = make_octaves(9, 3, 4, 101);
    const auto grain = make_octaves(24, 12, 3, 202);
    const auto tint = make_octaves(3, 2, 2, 303);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const double u = (x + 0.5) / p.width, v = (y + 0.5) / p.height;
            // Ridged noise, stretched vertically: its creases become fissures.
            const double n = fractal(plates, u + 0.04 * fractal(grain, u, v), v);
            const double ridge = 1 - std::fabs(2 * n - 1);
            const double fissure = smooth(clamp01((ridge - 0.72) / 0.22));
            const double fine = fractal(grain, u, v);
            const double t = fractal(tint, u, v);
            double light = 0.86 + 0.40 * (fine - 0.5);
            light *= 1 - 0.58 * fissure;
            const double rr = (0.50 + 0.08 * t) * light, gg = (0.45 + 0.05 * t) * light, bb = (0.38 + 0.02 * t) * light;
            uint8_t* px = p.at(x, y);
            px[0] = to_byte(rr);
            px[1] = to_byte(gg);
            px[2] = to_byte(bb);
            px[3] = 255;
        }
    }
    return p;
}

picture paint_leaves() {
    picture p(256, 256);
    // Transparent pixels carry a mid leaf green, so that filtering at the
    // outline blends towards green rather than black.
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            uint8_t* px = p.at(x, y);
            px[0] = 78;
            px[1] = 128;
            px[2] = 36;
            px[3] = 0;
        }
    }
    for (int q = 0; q < 4; ++q) paint_spray(p, (q % 2) * 128, (q / 2) * 128, 128, 4001 + 17 * q);
    return p;
}

picture paint_grass() {
    picture p(256, 256);
    const auto soil = make_octaves(8, 8, 4, 505);
    const auto patches = make_octaves(3, 3, 2, 606);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const double u = (x + 0.5) / p.width, v = (y + 0.5) / p.height;
            const double n = fractal(soil, u, v), m = fractal(patches, u, v);
            uint8_t* px = p.at(x, y);
            px[0] = to_byte(0.20 + 0.10 * n + 0.05 * m);
            px[1] = to_byte(0.30 + 0.12 * n + 0.06 * m);
            px[2] = to_byte(0.10 + 0.05 * n);
            px[3] = 255;
        }
    }
    // Blades: short strokes leaning either way, wrapped at the edges.
    random_stream r(707);
    for (int i = 0; i < 2600; ++i) {
        const double x = r.range(0, 256), y = r.range(0, 256);
        const double len = r.range(5, 12), lean = r.range(-0.5, 0.5);
        const double tone = r.range(0.75, 1.25);
        const double rgb[3] = {0.24 * tone, 0.45 * tone, 0.13 * tone};
        for (int wy = -1; wy <= 1; ++wy) {
            for (int wx = -1; wx <= 1; ++wx) {
                const double ox = wx * 256.0, oy = wy * 256.0;
                if (x + ox < -20 || x + ox > 276 || y + oy < -20 || y + oy > 276) continue;
                draw_stem(p, x + ox, y + oy, x + ox + lean * len, y + oy - len, 1.2, rgb, 0, 0, 256, 256);
            }
        }
    }
    return p;
}
