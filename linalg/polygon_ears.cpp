#include "linalg/polygon_ears.h"

#include <algorithm>
#include <cmath>

namespace plm {

double twice_signed_area(const std::vector<vector2dT>& corners) {
    if (corners.size() < 3) return 0;
    const vector2dT o = corners[0];
    double s = 0;
    for (std::size_t i = 1; i + 1 < corners.size(); ++i) s += (corners[i] - o).cross(corners[i + 1] - o);
    return s;
}

std::vector<std::array<std::size_t, 3>> cut_ears(const std::vector<vector2dT>& corners) {
    std::vector<std::array<std::size_t, 3>> out;
    const std::size_t n = corners.size();
    if (n < 3) return out;
    double extent = 0;
    for (const vector2dT& p : corners) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return out;
        extent = std::max({extent, std::fabs(p.x - corners[0].x), std::fabs(p.y - corners[0].y)});
    }
    const double area = twice_signed_area(corners);
    // Turns and sides are compared with a tolerance from the polygon's size,
    // so that a corner on a straight side is neither convex nor outside.
    const double eps = 1e-12 * extent * extent;
    if (!(std::fabs(area) > eps)) return out;
    const double s = area > 0 ? 1 : -1;
    // r lies on the inner side of the directed line a -> b (or on it).
    auto inner = [&](std::size_t a, std::size_t b, std::size_t r) {
        return s * (corners[b] - corners[a]).cross(corners[r] - corners[a]) >= -eps;
    };
    auto turn = [&](std::size_t a, std::size_t b, std::size_t c) {
        return s * (corners[b] - corners[a]).cross(corners[c] - corners[b]);
    };

    std::vector<std::size_t> prev(n), next(n);
    for (std::size_t i = 0; i < n; ++i) {
        prev[i] = i == 0 ? n - 1 : i - 1;
        next[i] = i + 1 == n ? 0 : i + 1;
    }
    auto same_point = [&](std::size_t a, std::size_t b) { return corners[a] == corners[b]; };
    // Only a corner that is not convex can lie in an ear's triangle without
    // the triangle reaching past the outline; one at the same point as a
    // triangle corner (the other end of a bridge) does not count.
    auto is_ear = [&](std::size_t i) {
        const std::size_t p = prev[i], q = next[i];
        if (!(turn(p, i, q) > eps)) return false;
        for (std::size_t r = next[q]; r != p; r = next[r]) {
            if (turn(prev[r], r, next[r]) > eps) continue;
            if (same_point(r, p) || same_point(r, i) || same_point(r, q)) continue;
            if (inner(p, i, r) && inner(i, q, r) && inner(q, p, r)) return false;
        }
        return true;
    };

    out.reserve(n - 2);
    std::size_t left = n, i = 0, stop = 0;
    bool first = true;
    while (left > 3) {
        if (!first && i == stop) return {};  // a whole round without an ear
        first = false;
        if (is_ear(i)) {
            const std::size_t p = prev[i], q = next[i];
            out.push_back({p, i, q});
            next[p] = q;
            prev[q] = p;
            --left;
            i = q;
            stop = q;
            first = true;
        } else {
            i = next[i];
        }
    }
    const std::size_t p = prev[i], q = next[i];
    if (!(turn(p, i, q) > eps)) return {};
    out.push_back({p, i, q});
    return out;
}

}  // namespace plm
