#include "oak_model.h"

#include "random.h"

#include <algorithm>
#include <cmath>

namespace {

const double k_pi = 3.141592653589793;

struct v3 {
    double x, y, z;
};
v3 operator+(v3 a, v3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
v3 operator-(v3 a, v3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
v3 operator*(v3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(v3 a, v3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
v3 cross(v3 a, v3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double len(v3 a) { return std::sqrt(dot(a, a)); }
v3 unit(v3 a) {
    const double l = len(a);
    return l > 1e-12 ? a * (1 / l) : v3{0, 0, 1};
}
// Horizontal direction of an azimuth in degrees, tilted up by an elevation.
v3 heading(double azimuth_deg, double elevation_deg) {
    const double a = azimuth_deg * k_pi / 180, e = elevation_deg * k_pi / 180;
    return {std::cos(a) * std::cos(e), std::sin(a) * std::cos(e), std::sin(e)};
}

// The renderer's one light, a direction fixed in the world.
const v3 k_light = unit({5, 10, 10});

// A normal that lights to the given brightness under the renderer's default
// material (0.04 ambient + 0.8 x N.L), leaning towards the real surface
// direction. The far side of the tree then stays readable instead of
// dropping to the ambient black.
v3 normal_for_brightness(v3 surface, double brightness) {
    const double t = std::max(0.0, std::min(1.0, (brightness - 0.04) / 0.8));
    v3 side = surface - k_light * dot(surface, k_light);
    if (len(side) < 1e-6) side = cross(k_light, {0, 0, 1});
    side = unit(side);
    return unit(k_light * t + side * std::sqrt(1 - t * t));
}

md3_out_vertex make_vertex(v3 p, v3 n, double s, double t) {
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), static_cast<float>(n.x),
            static_cast<float>(n.y), static_cast<float>(n.z), static_cast<float>(s), static_cast<float>(t)};
}

// One branch: a curved tube from start to tip.
struct branch {
    v3 start, direction, tip;
    double r0, r1;  // radius at start and tip
    int sides, rings;
};

// Points along a quadratic curve that leaves start along direction.
v3 branch_point(const branch& b, double u) {
    const v3 c = b.start + b.direction * (len(b.tip - b.start) * 0.45);
    const double w = 1 - u;
    return b.start * (w * w) + c * (2 * w * u) + b.tip * (u * u);
}

void add_tube(md3_out_surface& s, const branch& b, random_stream& r, bool flared) {
    const int first = static_cast<int>(s.vertices.size());
    // A frame carried along the curve, so the rings do not twist.
    v3 tangent = unit(branch_point(b, 0.02) - branch_point(b, 0));
    v3 side = unit(cross(tangent, std::fabs(tangent.z) < 0.9 ? v3{0, 0, 1} : v3{1, 0, 0}));
    const double circumference = 2 * k_pi * b.r0;
    const double repeats = b.r0 > 0.25 ? 2 : 1;
    const double tile_height = 2 * circumference / repeats;
    std::vector<double> wobble(b.sides);
    for (double& w : wobble) w = r.range(-0.07, 0.07);
    double along = 0;
    v3 previous = branch_point(b, 0);
    for (int i = 0; i < b.rings; ++i) {
        const double u = static_cast<double>(i) / (b.rings - 1);
        const v3 centre = branch_point(b, u);
        along += len(centre - previous);
        previous = centre;
        const v3 next = branch_point(b, std::min(1.0, u + 0.02)), prev = branch_point(b, std::max(0.0, u - 0.02));
        const v3 t = unit(next - prev);
        side = unit(side - t * dot(side, t));
        tangent = t;
        const v3 other = cross(tangent, side);
        const double radius = b.r0 + (b.r1 - b.r0) * std::pow(u, 0.8);
        for (int j = 0; j <= b.sides; ++j) {
            const double phi = 2 * k_pi * j / b.sides;
            const v3 radial = side * std::cos(phi) + other * std::sin(phi);
            double k = 1 + wobble[j % b.sides];
            // Root buttresses at the foot of the trunk, fading out upwards.
            if (flared) k += 0.45 * std::pow(std::max(0.0, std::cos(5 * phi + 0.7)), 2) * std::max(0.0, 1 - u * 3.5);
            const v3 p = centre + radial * (radius * k);
            const double brightness = 0.24 + 0.62 * (0.5 + 0.5 * dot(radial, k_light));
            s.vertices.push_back(make_vertex(p, normal_for_brightness(radial, brightness), repeats * j / b.sides,
                                             -along / tile_height));
        }
    }
    const int row = b.sides + 1;
    for (int i = 0; i + 1 < b.rings; ++i) {
        for (int j = 0; j < b.sides; ++j) {
            const int a = first + i * row + j, c = a + row;
            s.indices.insert(s.indices.end(), {a, a + 1, c + 1, a, c + 1, c});
        }
    }
}

// Outline of the crown round its centre: horizontal half width and height
// of the top above the centre.
const v3 k_crown_centre{0.15, -0.05, 6.4};
const double k_crown_half_width = 5.0;
const double k_crown_top = 3.8;

struct lobe {
    v3 centre;
    double radius;
};

// Limbs from the fork, one low limb from the trunk, and a leader, each with
// a lobe of the crown round its tip.
struct limb {
    v3 start;
    double azimuth, elevation, reach, top, lobe;
    double r0;
};

// The trunk, limbs and twigs into bark; the lobes of the crown round them.
std::vector<lobe> add_branches(md3_out_surface& bark, random_stream& r) {
    // Trunk up to the fork, leaning a little.
    const v3 fork{0.18, -0.12, 3.3};
    add_tube(bark, {{0, 0, -0.05}, {0, 0, 1}, fork, 0.5, 0.32, 8, 6}, r, true);

    const limb limbs[] = {
        {fork - v3{0, 0, 0.35}, 25, 36, 3.0, 6.5, 2.0, 0.21},
        {fork - v3{0, 0, 0.30}, 150, 34, 3.1, 6.1, 2.05, 0.21},
        {fork - v3{0, 0, 0.25}, 262, 42, 2.8, 6.8, 1.95, 0.2},
        {fork - v3{0, 0, 0.40}, 70, 80, 0.5, 7.8, 2.0, 0.19},
        {{0.05, 0.02, 2.35}, 205, 22, 3.2, 4.9, 1.6, 0.14},
    };
    std::vector<lobe> lobes;
    std::vector<branch> limb_branches;
    for (const limb& l : limbs) {
        const v3 out = heading(l.azimuth, 0);
        const v3 tip{fork.x + out.x * l.reach, fork.y + out.y * l.reach, l.top};
        const branch b{l.start, heading(l.azimuth, l.elevation), tip, l.r0, 0.045, 5, 5};
        add_tube(bark, b, r, false);
        limb_branches.push_back(b);
        lobes.push_back({tip + out * 0.35 + v3{0, 0, 0.25}, l.lobe});
    }
    // Side twigs off each limb, reaching into the crown between the lobes.
    for (const branch& b : limb_branches) {
        for (double at : {0.5, 0.78}) {
            const v3 base = branch_point(b, at);
            const v3 along = unit(branch_point(b, at + 0.05) - base);
            const double turn = r.range(40, 75) * (r.uniform() < 0.5 ? -1 : 1);
            const double azimuth = std::atan2(along.y, along.x) * 180 / k_pi + turn;
            const v3 direction = heading(azimuth, r.range(15, 45));
            const double length = r.range(1.1, 1.7);
            add_tube(bark, {base, direction, base + direction * length + v3{0, 0, 0.3}, 0.07, 0.02, 3, 3}, r, false);
        }
    }
    // A lobe in the middle fills the crown between the limbs.
    lobes.push_back({{0.2, -0.05, 6.4}, 2.3});
    return lobes;
}

// Where a leaf card may go: a point in a lobe (chosen by its surface area),
// mostly near the lobe's skin.
struct leaf_spot {
    const lobe* in;
    v3 dir;        // from the lobe's centre
    double depth;  // fraction of the lobe's radius
    v3 p;
};

leaf_spot pick_spot(const std::vector<lobe>& lobes, random_stream& r) {
    double total = 0;
    for (const lobe& l : lobes) total += l.radius * l.radius;
    double pick = r.uniform() * total;
    size_t k = 0;
    while (k + 1 < lobes.size() && pick > lobes[k].radius * lobes[k].radius) {
        pick -= lobes[k].radius * lobes[k].radius;
        ++k;
    }
    const lobe& l = lobes[k];
    const v3 dir = unit({r.range(-1, 1), r.range(-1, 1), r.range(-1, 1)});
    const double depth = 0.55 + 0.45 * std::sqrt(r.uniform());
    return {&l, dir, depth, l.centre + dir * (l.radius * depth)};
}

// Cards deep inside another lobe would never be seen, nor those below the crown.
bool hidden(const std::vector<lobe>& lobes, const leaf_spot& spot) {
    bool inside_other = false;
    for (const lobe& o : lobes)
        if (&o != spot.in && len(spot.p - o.centre) < o.radius * 0.7) inside_other = true;
    return inside_other || spot.p.z < 3.9;
}

// A card of the leaf picture: its axes, size and the quarter of the picture
// it shows, mirrored or not.
struct leaf_card {
    v3 centre, u_axis, v_axis;
    double size;
    double s0, s1, v0, v1;
    bool mirror;
};

const double k_card_corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

// The card faces mostly outwards and keeps its picture roughly upright.
leaf_card orient_card(const leaf_spot& spot, random_stream& r) {
    const v3 facing = unit(spot.dir + v3{r.range(-1, 1), r.range(-1, 1), r.range(-1, 1)} * 0.8);
    v3 up = v3{0, 0, 1} - facing * facing.z;
    if (len(up) < 0.2) up = cross(facing, v3{1, 0, 0});
    up = unit(up);
    v3 across = unit(cross(up, facing));
    const double roll = r.range(-0.6, 0.6);
    leaf_card c;
    c.centre = spot.p;
    c.u_axis = across * std::cos(roll) + up * std::sin(roll);
    c.v_axis = up * std::cos(roll) - across * std::sin(roll);
    // Smaller cards at the rim keep the outline fine-grained.
    c.size = r.range(1.8, 2.4) * (1.12 - 0.35 * (spot.depth - 0.55) / 0.45);
    const int quarter = r.below(4);
    c.mirror = r.uniform() < 0.5;
    const double inset = 0.004;
    c.s0 = (quarter % 2) * 0.5 + inset;
    c.s1 = c.s0 + 0.5 - 2 * inset;
    c.v0 = (quarter / 2 == 0 ? 0.5 : 0.0) + inset;
    c.v1 = c.v0 + 0.5 - 2 * inset;
    return c;
}

v3 card_corner(const leaf_card& c, const double corner[2]) {
    return c.centre + c.u_axis * (corner[0] * c.size * 0.5) + c.v_axis * (corner[1] * c.size * 0.5);
}

// Corners stay inside the crown's outline, which keeps the bounds (and so
// the impostor pictures) tight round what is seen.
bool inside_crown(const leaf_card& c) {
    for (const auto& corner : k_card_corners) {
        const v3 q = card_corner(c, corner) - k_crown_centre;
        // A wavy outline, so that the lobes still show in the silhouette.
        const double half = k_crown_half_width * (0.93 + 0.07 * std::cos(3 * std::atan2(q.y, q.x) + 0.5));
        const double e =
            (q.x * q.x + q.y * q.y) / (half * half) + (q.z > 0 ? q.z * q.z / (k_crown_top * k_crown_top) : 0);
        if (e > 1) return false;
    }
    return true;
}

void add_card(md3_out_surface& leaves, const leaf_card& c, const lobe& l) {
    const int first = static_cast<int>(leaves.vertices.size());
    for (const auto& corner : k_card_corners) {
        const v3 q = card_corner(c, corner);
        // Lit from the crown's shape, not the card's: outwards from the
        // lobe and the crown, darker towards the inside.
        const v3 outward = unit(unit(q - l.centre) * 0.6 + unit(q - k_crown_centre) * 0.4);
        const double inner = std::min(1.0, len(q - l.centre) / l.radius);
        const double brightness = 0.34 + 0.58 * (0.5 + 0.5 * dot(outward, k_light)) * (0.62 + 0.38 * inner);
        const double s = (corner[0] < 0) != c.mirror ? c.s0 : c.s1;
        const double v = corner[1] < 0 ? c.v0 : c.v1;
        // The loader negates t and textures repeat: t = 1 - v shows the
        // picture's up along v_axis.
        leaves.vertices.push_back(make_vertex(q, normal_for_brightness(outward, brightness), s, 1 - v));
    }
    leaves.indices.insert(leaves.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
}

// Up to `cards` leaf cards round the lobes, each seen and within the crown.
void add_leaf_cards(md3_out_surface& leaves, const std::vector<lobe>& lobes, int cards, random_stream& r) {
    for (int attempts = 0; static_cast<int>(leaves.vertices.size()) / 4 < cards && attempts < 100000; ++attempts) {
        const leaf_spot spot = pick_spot(lobes, r);
        if (hidden(lobes, spot)) continue;
        const leaf_card card = orient_card(spot, r);
        if (!inside_crown(card)) continue;
        add_card(leaves, card, *spot.in);
    }
}

}  // namespace

std::vector<md3_out_surface> build_oak(const std::string& bark_skin, const std::string& leaf_skin) {
    random_stream r(20240611);
    md3_out_surface bark;
    bark.name = "oak_bark";
    bark.shaders.push_back(bark_skin);
    const std::vector<lobe> lobes = add_branches(bark, r);

    md3_out_surface leaves;
    leaves.name = "oak_leaves";
    leaves.shaders.push_back(leaf_skin);
    const int budget = k_oak_max_vertices - 16 - static_cast<int>(bark.vertices.size());
    add_leaf_cards(leaves, lobes, budget / 4, r);
    return {bark, leaves};
}
