#include "model/corner_loops.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <utility>

#include "linalg/polygon_ears.h"

namespace plm {

CornerLoops corner_loops(const std::vector<std::size_t>& corners) {
    CornerLoops out;
    const std::size_t n = corners.size();
    struct Side {
        std::size_t tail, head, index;
    };
    // The sides still open, as one chain; where each vertex starts one of them.
    std::vector<Side> chain;
    std::unordered_map<std::size_t, std::size_t> starts;
    auto close = [&](std::size_t from) {
        CornerLoop loop;
        for (std::size_t k = from; k < chain.size(); ++k) {
            loop.corners.push_back(chain[k].tail);
            loop.sides.push_back(chain[k].index);
            starts.erase(chain[k].tail);
        }
        chain.resize(from);
        if (loop.corners.size() >= 3)
            out.loops.push_back(std::move(loop));
        else
            ++out.slits;
    };
    auto zero = [&](std::size_t k) { return corners[k] == corners[(k + 1) % n]; };
    std::size_t last = n;  // the last side with a length
    for (std::size_t k = 0; k < n; ++k)
        if (!zero(k)) last = k;
    for (std::size_t k = 0; k < n; ++k) {
        const Side side{corners[k], corners[(k + 1) % n], k};
        if (zero(k)) {
            ++out.zero_sides;
            continue;
        }
        starts[side.tail] = chain.size();
        chain.push_back(side);
        // Back at a corner the chain passed: what lies between is a loop.
        // The list's own end comes back to its start the same way.
        auto it = starts.find(side.head);
        if (it == starts.end()) continue;
        const std::size_t from = it->second;
        if (from != 0 || k != last) out.split = true;
        close(from);
    }
    // A list of one repeated vertex has no side at all: nothing encloses.
    if (out.loops.empty() && out.slits == 0 && n > 0) out.slits = 1;
    return out;
}

namespace {

// Whether q lies inside the closed polygon or within eps of its outline.
bool inside_or_on(const std::vector<vector2dT>& polygon, const vector2dT& q, double eps) {
    bool inside = false;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const vector2dT& a = polygon[j];
        const vector2dT& b = polygon[i];
        const vector2dT d = b - a;
        const double t = (q - a).dot(d);
        if (std::fabs(d.cross(q - a)) <= eps * d.abs() && t >= -eps * d.abs() && t <= d.abs2() + eps * d.abs())
            return true;
        if ((a.y > q.y) != (b.y > q.y) && q.x < a.x + (q.y - a.y) / (b.y - a.y) * d.x) inside = !inside;
    }
    return inside;
}

}  // namespace

CornerLoops corner_loops(const std::vector<std::size_t>& corners,
                         const std::vector<vector3dT<double>>& positions) {
    using V3 = vector3dT<double>;
    CornerLoops plain = corner_loops(corners);
    const std::size_t n = corners.size();
    if (!plain.split || plain.loops.size() < 2 || n > max_corners_with_holes || positions.size() != n)
        return plain;

    // The list without its sides of no length, in the plane of its vector area.
    std::vector<std::size_t> ring;
    for (std::size_t k = 0; k < n; ++k)
        if (corners[k] != corners[(k + 1) % n]) ring.push_back(k);
    V3 centre{0, 0, 0};
    for (const std::size_t k : ring) centre += positions[k];
    centre /= static_cast<double>(ring.size());
    V3 normal{0, 0, 0};
    double extent = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const V3 a = positions[ring[i]] - centre;
        normal += a.cross(positions[ring[(i + 1) % ring.size()]] - centre);
        extent = std::max(extent, a.abs());
    }
    const double len = normal.abs();
    if (!(len > 0) || !std::isfinite(len) || !std::isfinite(extent)) return plain;
    normal /= len;
    V3 u = normal.cross(std::fabs(normal.x) < 0.9 ? V3{1, 0, 0} : V3{0, 1, 0});
    u /= u.abs();
    const V3 v = normal.cross(u);
    auto flat = [&](std::size_t k) {
        const V3 d = positions[k] - centre;
        return vector2dT{d.dot(u), d.dot(v)};
    };

    // One loop turning the list's way, the others turning back inside it.
    const double eps = 1e-9 * extent;
    int outline = -1;
    std::vector<std::vector<vector2dT>> shapes;
    for (std::size_t i = 0; i < plain.loops.size(); ++i) {
        std::vector<vector2dT> shape;
        // Corner k of a loop is the corner its side k starts from.
        for (const std::size_t side : plain.loops[i].sides) shape.push_back(flat(side));
        const double area = twice_signed_area(shape);
        if (!(std::fabs(area) > eps * eps)) return plain;
        if (area > 0) {
            if (outline >= 0) return plain;
            outline = static_cast<int>(i);
        }
        shapes.push_back(std::move(shape));
    }
    if (outline < 0) return plain;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        if (static_cast<int>(i) == outline) continue;
        for (const vector2dT& q : shapes[i])
            if (!inside_or_on(shapes[static_cast<std::size_t>(outline)], q, eps)) return plain;
    }

    std::vector<vector2dT> polygon;
    for (const std::size_t k : ring) polygon.push_back(flat(k));
    const auto triangles = cut_ears(polygon);
    if (triangles.empty()) return plain;

    // A side walked both ways is a bridge: it lies inside the facet.
    std::set<std::pair<std::size_t, std::size_t>> walked;
    for (const std::size_t k : ring) walked.insert({corners[k], corners[(k + 1) % n]});
    auto side_of = [&](std::size_t from, std::size_t to) {
        if (to != (from + 1) % ring.size()) return CornerLoop::inside;
        const std::size_t k = ring[from];
        return walked.count({corners[(k + 1) % n], corners[k]}) ? CornerLoop::inside : k;
    };
    CornerLoops out;
    out.zero_sides = plain.zero_sides;
    out.split = true;
    out.holes = plain.loops.size() - 1;
    for (const auto& t : triangles) {
        CornerLoop loop;
        for (int j = 0; j < 3; ++j) {
            loop.corners.push_back(corners[ring[t[static_cast<std::size_t>(j)]]]);
            loop.sides.push_back(side_of(t[static_cast<std::size_t>(j)], t[static_cast<std::size_t>((j + 1) % 3)]));
        }
        out.loops.push_back(std::move(loop));
    }
    return out;
}

}  // namespace plm
