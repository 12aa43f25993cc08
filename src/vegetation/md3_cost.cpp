// What a model costs to draw, measured on the first frame of its surfaces:
// its size, the most layers of triangles a viewer sees from any side and in
// any one place, and the length of its triangles. Every layer counts as
// drawn, hidden or not: fragments the alpha test discards write no depth, so
// nothing behind them is spared.
#include "vegetation/md3_loader.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

struct point {
    double x, y, z;
};

point operator-(const point& a, const point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
point cross(const point& a, const point& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const point& a, const point& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(const point& a) { return std::sqrt(dot(a, a)); }
point middle(const point& a, const point& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}; }

struct triangle {
    point corner[3];
};

// Calls f with every triangle of every surface's first frame.
template <typename F>
void for_each_triangle(const std::vector<md3_surface>& surfaces, F f) {
    for (const md3_surface& surface : surfaces) {
        const md3_mesh* mesh = surface.mesh.get();
        if (!mesh || mesh->m_vertex_count <= 0) continue;
        for (int t = 0; t < mesh->m_triangle_count; ++t) {
            triangle tri;
            for (int k = 0; k < 3; ++k) {
                const vec3& p = mesh->m_vertices[mesh->m_triangle_list[t].index[k]].position;
                tri.corner[k] = {p.x, p.y, p.z};
            }
            f(tri);
        }
    }
}

// The box around all the first frame's vertices, drawn or not (center_model
// gives the model that box's radius).
void bounds(const std::vector<md3_surface>& surfaces, point* lo, point* hi) {
    bool any = false;
    for (const md3_surface& surface : surfaces) {
        const md3_mesh* mesh = surface.mesh.get();
        if (!mesh) continue;
        for (int v = 0; v < mesh->m_vertex_count; ++v) {
            const vec3& v3 = mesh->m_vertices[v].position;
            const point p{v3.x, v3.y, v3.z};
            *lo = any ? point{std::fmin(lo->x, p.x), std::fmin(lo->y, p.y), std::fmin(lo->z, p.z)} : p;
            *hi = any ? point{std::fmax(hi->x, p.x), std::fmax(hi->y, p.y), std::fmax(hi->z, p.z)} : p;
            any = true;
        }
    }
}

// Half the cross product of two edges: the triangle's area along its normal.
point area_vector(const triangle& t) {
    const point n = cross(t.corner[1] - t.corner[0], t.corner[2] - t.corner[0]);
    return {n.x / 2, n.y / 2, n.z / 2};
}

// The area the triangles cover along d, every layer counted: the sum of
// area x |n . d| over the triangles, given their area vectors.
double projected_area(const std::vector<point>& areas, const point& d) {
    double sum = 0;
    for (const point& a : areas) sum += std::fabs(dot(a, d));
    return sum;
}

// The greatest area the triangles cover, every layer counted, seen along any
// direction. The sum above is the support function of a convex body (the sum
// of the segments from -a to a), so its greatest value over all directions
// is at most its greatest value over a set of directions that comes within
// the angle t of every direction, divided by cos t. The directions are the
// centres of a 16 x 16 grid on three faces of the cube (the sum is the same
// along d and -d): every direction lies within asin(sqrt(2) / 16), 5.1
// degrees, of one, so the greatest value is at most 0.4% above the best of
// them. From the best, the sum climbs to the nearest greatest value: along
// d, the area vectors turned towards d add up to a vector z, and the sum
// along z is at least |z|, which is at least the sum along d.
double greatest_projected_area(const std::vector<md3_surface>& surfaces) {
    const int n = 16;
    std::vector<point> areas;
    for_each_triangle(surfaces, [&](const triangle& t) { areas.push_back(area_vector(t)); });
    double most = 0;
    point best{0, 0, 1};
    for (int face = 0; face < 3; ++face)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double u = -1 + (2 * i + 1.0) / n, w = -1 + (2 * j + 1.0) / n;
                point d = face == 0 ? point{1, u, w} : face == 1 ? point{u, 1, w} : point{u, w, 1};
                const double l = length(d);
                d = {d.x / l, d.y / l, d.z / l};
                const double sum = projected_area(areas, d);
                if (sum > most) {
                    most = sum;
                    best = d;
                }
            }
    for (int step = 0; step < 16; ++step) {
        point z{0, 0, 0};
        for (const point& a : areas) {
            const double sign = dot(a, best) < 0 ? -1 : 1;
            z = {z.x + sign * a.x, z.y + sign * a.y, z.z + sign * a.z};
        }
        const double l = length(z);
        if (!(l > 0)) break;
        const point d{z.x / l, z.y / l, z.z / l};
        const double sum = projected_area(areas, d);
        if (!(sum > most)) break;
        most = sum;
        best = d;
    }
    return most;
}

// Where the triangles lie, as area in cells of k_cell units: each triangle
// cut in halves across its longest edge until it lies in one cell or no edge
// is longer than half a cell, each piece's area given to the cell that holds
// its centre.
const double k_cell = 0.5;

class area_grid {
public:
    area_grid(const point& lo, const point& hi) : m_lo(lo) {
        m_size[0] = cells(hi.x - lo.x);
        m_size[1] = cells(hi.y - lo.y);
        m_size[2] = cells(hi.z - lo.z);
        m_area.assign(static_cast<size_t>(m_size[0]) * m_size[1] * m_size[2], 0.0);
    }

    void add(const triangle& t) {
        std::vector<std::pair<triangle, double>> pieces{{t, length(area_vector(t))}};
        while (!pieces.empty()) {
            const triangle p = pieces.back().first;
            const double a = pieces.back().second;
            pieces.pop_back();
            int longest = 0;
            double most = 0;
            for (int k = 0; k < 3; ++k) {
                const point e = p.corner[(k + 1) % 3] - p.corner[k];
                if (dot(e, e) > most) {
                    most = dot(e, e);
                    longest = k;
                }
            }
            if (most <= k_cell * k_cell / 4 || in_one_cell(p)) {
                at(centre(p)) += a;
                continue;
            }
            // The middle of the longest edge cuts the piece into two of half its area.
            const point& a0 = p.corner[longest];
            const point& a1 = p.corner[(longest + 1) % 3];
            const point& far = p.corner[(longest + 2) % 3];
            const point m = middle(a0, a1);
            pieces.push_back({triangle{{a0, m, far}}, a / 2});
            pieces.push_back({triangle{{m, a1, far}}, a / 2});
        }
    }

    // The most area in any cube of two cells a side, one cell apart, over
    // the area of the cube's face; then the same with cells of twice the
    // side, and so on until one cube holds everything. *side is the side of
    // the cube where the most was found.
    double most_layers(double* side) const {
        double most = 0, cell = k_cell;
        std::vector<double> coarser;
        const std::vector<double>* area = &m_area;
        int size[3] = {m_size[0], m_size[1], m_size[2]};
        for (;;) {
            for (int x = 0; x < size[0]; ++x)
                for (int y = 0; y < size[1]; ++y)
                    for (int z = 0; z < size[2]; ++z) {
                        double sum = 0;
                        for (int c = 0; c < 8; ++c) {
                            const int i = x + (c & 1), j = y + (c >> 1 & 1), k = z + (c >> 2);
                            if (i < size[0] && j < size[1] && k < size[2])
                                sum += (*area)[(static_cast<size_t>(i) * size[1] + j) * size[2] + k];
                        }
                        const double layers = sum / (4 * cell * cell);
                        if (layers > most) {
                            most = layers;
                            *side = 2 * cell;
                        }
                    }
            if (size[0] <= 2 && size[1] <= 2 && size[2] <= 2) return most;
            coarser = halve(*area, size);
            area = &coarser;
            cell *= 2;
        }
    }

private:
    static int cells(double length) { return static_cast<int>(std::floor(length / k_cell)) + 1; }

    static point centre(const triangle& t) {
        const point* c = t.corner;
        return {(c[0].x + c[1].x + c[2].x) / 3, (c[0].y + c[1].y + c[2].y) / 3, (c[0].z + c[1].z + c[2].z) / 3};
    }

    int index(double v, int axis) const {
        const double lo = axis == 0 ? m_lo.x : axis == 1 ? m_lo.y : m_lo.z;
        const int i = static_cast<int>(std::floor((v - lo) / k_cell));
        return std::min(std::max(i, 0), m_size[axis] - 1);
    }

    bool in_one_cell(const triangle& t) const {
        for (int k = 1; k < 3; ++k) {
            const point &a = t.corner[0], &b = t.corner[k];
            if (index(a.x, 0) != index(b.x, 0) || index(a.y, 1) != index(b.y, 1) || index(a.z, 2) != index(b.z, 2))
                return false;
        }
        return true;
    }

    double& at(const point& p) {
        return m_area[(static_cast<size_t>(index(p.x, 0)) * m_size[1] + index(p.y, 1)) * m_size[2] + index(p.z, 2)];
    }

    // The grid of cells twice the side: each the sum of up to 2 x 2 x 2 cells.
    static std::vector<double> halve(const std::vector<double>& area, int size[3]) {
        const int half[3] = {(size[0] + 1) / 2, (size[1] + 1) / 2, (size[2] + 1) / 2};
        std::vector<double> out(static_cast<size_t>(half[0]) * half[1] * half[2], 0.0);
        for (int x = 0; x < size[0]; ++x)
            for (int y = 0; y < size[1]; ++y)
                for (int z = 0; z < size[2]; ++z)
                    out[(static_cast<size_t>(x / 2) * half[1] + y / 2) * half[2] + z / 2] +=
                        area[(static_cast<size_t>(x) * size[1] + y) * size[2] + z];
        for (int k = 0; k < 3; ++k) size[k] = half[k];
        return out;
    }

    point m_lo;
    int m_size[3];
    std::vector<double> m_area;
};

}  // namespace

md3_drawing_cost md3_cost(const std::vector<md3_surface>& surfaces) {
    md3_drawing_cost cost;
    point lo{0, 0, 0}, hi{0, 0, 0};
    bounds(surfaces, &lo, &hi);
    cost.radius = length(hi - lo) / 2;
    double length_sum = 0;
    for_each_triangle(surfaces, [&](const triangle& t) {
        double longest = 0;
        for (int k = 0; k < 3; ++k) longest = std::max(longest, length(t.corner[(k + 1) % 3] - t.corner[k]));
        length_sum += longest;
    });
    // A triangle with an edge of positive length spans a box of positive
    // size; positions are multiples of 1/2048, so the radius cannot round to zero.
    if (length_sum <= 0) return cost;
    cost.view_area = greatest_projected_area(surfaces);
    cost.extent = length_sum / cost.radius;
    // Where the limits above hold, they bound the work of measuring the
    // layers: the radius the cells, the view area the area cut into pieces
    // (a model's area is at most twice it), the extent the lengths.
    const bool within = cost.radius <= k_md3_max_radius && cost.view_area <= k_md3_max_view_area &&
                        cost.extent <= k_md3_max_extent;
    if (!within) return cost;
    area_grid grid(lo, hi);
    for_each_triangle(surfaces, [&](const triangle& t) { grid.add(t); });
    cost.layers = grid.most_layers(&cost.layers_side);
    return cost;
}
