#include "files/planar_arrangement_cuts.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "core/constants.h"
#include "model/elements.h"

namespace plm {

namespace {

// Directions closer than this to a side around a corner count as on it.
constexpr double angle_margin = 1e-9;
// Candidate cuts looked at for one pair of passes, at most.
constexpr size_t max_candidates = size_t{1} << 18;

// The angle turned counter-clockwise from u to v, in [0, 2 pi).
double ccw_angle(const vector2dT& u, const vector2dT& v) {
    const double a = std::atan2(u.cross(v), u.dot(v));
    return a < 0 ? a + two_pi : a;
}

double point_segment_distance(const vector2dT& p, const vector2dT& a, const vector2dT& b) {
    const vector2dT d = b - a;
    const double len2 = d.abs2();
    const double t = len2 > 0 ? std::clamp(d.dot(p - a) / len2, 0.0, 1.0) : 0.0;
    return (a + d * t - p).abs();
}

double segment_distance(const vector2dT& a, const vector2dT& b, const vector2dT& c, const vector2dT& d) {
    const double o1 = (b - a).cross(c - a), o2 = (b - a).cross(d - a);
    const double o3 = (d - c).cross(a - c), o4 = (d - c).cross(b - c);
    if (((o1 < 0 && o2 > 0) || (o1 > 0 && o2 < 0)) && ((o3 < 0 && o4 > 0) || (o3 > 0 && o4 < 0))) return 0;
    return std::min({point_segment_distance(a, c, d), point_segment_distance(b, c, d),
                     point_segment_distance(c, a, b), point_segment_distance(d, a, b)});
}

double outline_area(const std::vector<vector2dT>& points, const std::vector<size_t>& corners) {
    double sum = 0;
    for (size_t k = 0; k < corners.size(); ++k)
        sum += 0.5 * points[corners[k]].cross(points[corners[(k + 1) % corners.size()]]);
    return sum;
}

// Two passes p < q of one corner, the first repeat along the outline.
std::optional<std::pair<size_t, size_t>> first_repeat(const std::vector<size_t>& corners) {
    std::unordered_map<size_t, size_t> seen;
    for (size_t k = 0; k < corners.size(); ++k) {
        const auto [it, fresh] = seen.emplace(corners[k], k);
        if (!fresh) return std::pair{it->second, k};
    }
    return std::nullopt;
}

class Cutter {
public:
    Cutter(const std::vector<vector2dT>& points, double tol, size_t& work)
        : points_(points), tol_(tol), work_(work) {}

    // The region cut in two between passes p and q of one corner, the piece
    // with side 0 first; nothing when no cut was found.
    std::optional<std::pair<RegionOutline, RegionOutline>> cut(const RegionOutline& r, size_t p, size_t q) {
        const std::vector<size_t>& c = r.corners;
        const size_t n = c.size();
        // Corners strictly between the passes one way round and the other;
        // a cut from one set to the other leaves each pass in its own piece.
        std::vector<size_t> inner, outer;
        for (size_t k = 0; k < n; ++k) {
            if (c[k] == c[p]) continue;
            (k > p && k < q ? inner : outer).push_back(k);
        }
        if (inner.empty() || outer.empty()) return std::nullopt;
        const std::vector<size_t>& few = inner.size() <= outer.size() ? inner : outer;
        const std::vector<size_t>& many = inner.size() <= outer.size() ? outer : inner;
        if (!spend(few.size() * many.size())) return std::nullopt;

        // Shortest first: a short cut is the likeliest to stay inside.
        using Candidate = std::tuple<double, size_t, size_t>;
        std::vector<Candidate> candidates;
        const size_t per_corner = std::max<size_t>(1, max_candidates / few.size());
        std::vector<Candidate> row;
        for (size_t a : few) {
            row.clear();
            for (size_t b : many)
                if (c[a] != c[b])
                    row.emplace_back((points_[c[b]] - points_[c[a]]).abs2(), std::min(a, b), std::max(a, b));
            if (row.size() > per_corner) {
                std::nth_element(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(per_corner), row.end());
                row.resize(per_corner);
            }
            candidates.insert(candidates.end(), row.begin(), row.end());
        }
        // Sorted a batch at a time, each twice the last: the first few
        // usually hold the cut.
        for (size_t done = 0, batch = 16; done < candidates.size(); done += batch, batch *= 2) {
            const auto from = candidates.begin() + static_cast<std::ptrdiff_t>(done);
            const auto to = candidates.begin() + static_cast<std::ptrdiff_t>(std::min(candidates.size(), done + batch));
            std::nth_element(from, to - 1, candidates.end());
            std::sort(from, to);
            for (auto it = from; it != to; ++it) {
                const auto [length2, i, j] = *it;
                if (!spend(n)) return std::nullopt;
                if (!inside(c, i, j)) continue;
                auto pieces = split(r, i, j);
                if (outline_area(points_, pieces.first.corners) > 0 && outline_area(points_, pieces.second.corners) > 0)
                    return pieces;
            }
        }
        return std::nullopt;
    }

private:
    bool spend(size_t units) {
        if (units > work_) {
            work_ = 0;
            return false;
        }
        work_ -= units;
        return true;
    }

    // Direction d leaves the corner at position k into the region: strictly
    // inside the angle from its outgoing side counter-clockwise to its
    // incoming one (all round but the side at a slit's end).
    bool leaves_inward(const std::vector<size_t>& c, size_t k, const vector2dT& d) const {
        const size_t n = c.size();
        const vector2dT& at = points_[c[k]];
        const vector2dT out = points_[c[(k + 1) % n]] - at;
        const vector2dT back = points_[c[(k + n - 1) % n]] - at;
        double span = ccw_angle(out, back);
        if (span <= angle_margin) span = two_pi;
        const double t = ccw_angle(out, d);
        return t > angle_margin && t < span - angle_margin;
    }

    // The segment between the corners at positions i and j lies inside the
    // region: it leaves both inward and meets no side but at its two ends,
    // not even closer than the tolerance.
    bool inside(const std::vector<size_t>& c, size_t i, size_t j) const {
        return leaves_inward(c, i, points_[c[j]] - points_[c[i]]) &&
               leaves_inward(c, j, points_[c[i]] - points_[c[j]]) && !meets(c, c[i], c[j]);
    }

    // The segment between corners u and v comes closer than the tolerance to
    // a side of the loop c other than at its own ends, or is one of them.
    bool meets(const std::vector<size_t>& c, size_t u, size_t v) const {
        const size_t n = c.size();
        const vector2dT &a = points_[u], &b = points_[v];
        for (size_t k = 0; k < n; ++k) {
            const size_t s = c[k], e = c[(k + 1) % n];
            const bool at_u = s == u || e == u, at_v = s == v || e == v;
            if (at_u && at_v) return true;  // the two are joined already
            const vector2dT &ps = points_[s], &pe = points_[e];
            if (at_u || at_v) {
                // A side from one end: its far corner off the cut, the cut's
                // far end off the side.
                const vector2dT& far = (s == u || s == v) ? pe : ps;
                if (point_segment_distance(far, a, b) <= tol_) return true;
                if (point_segment_distance(at_u ? b : a, ps, pe) <= tol_) return true;
            } else if (segment_distance(a, b, ps, pe) <= tol_) {
                return true;
            }
        }
        return false;
    }

public:
    // Joins `hole` into r from its corner at position m, by the shortest
    // bridge in sight that crosses none of r, the hole or `others`.
    bool join(RegionOutline& r, const RegionOutline& hole, size_t m, const std::vector<RegionOutline>& others) {
        const std::vector<size_t>& c = r.corners;
        const size_t n = c.size(), hn = hole.corners.size();
        size_t sides = n + hn;
        for (const RegionOutline& o : others) sides += o.corners.size();
        const size_t at = hole.corners[m];
        const vector2dT& p = points_[at];
        std::vector<std::pair<double, size_t>> candidates;
        candidates.reserve(n);
        for (size_t k = 0; k < n; ++k) candidates.emplace_back((points_[c[k]] - p).abs2(), k);
        for (size_t done = 0, batch = 16; done < candidates.size(); done += batch, batch *= 2) {
            const auto from = candidates.begin() + static_cast<std::ptrdiff_t>(done);
            const auto to = candidates.begin() + static_cast<std::ptrdiff_t>(std::min(candidates.size(), done + batch));
            std::nth_element(from, to - 1, candidates.end());
            std::sort(from, to);
            for (auto it = from; it != to; ++it) {
                const size_t k = it->second;
                if (!spend(sides)) return false;
                const vector2dT& q = points_[c[k]];
                if (c[k] == at || !leaves_inward(c, k, p - q) || !leaves_inward(hole.corners, m, q - p)) continue;
                if (meets(c, c[k], at) || meets(hole.corners, c[k], at)) continue;
                if (std::any_of(others.begin(), others.end(),
                                [&](const RegionOutline& o) { return meets(o.corners, c[k], at); }))
                    continue;
                RegionOutline joined;
                joined.corners.reserve(n + hn + 2);
                joined.side_types.reserve(n + hn + 2);
                for (size_t t = 0; t <= k; ++t) {
                    joined.corners.push_back(c[t]);
                    joined.side_types.push_back(t < k ? r.side_types[t] : edge_flat);
                }
                for (size_t s = 0; s < hn; ++s) {
                    joined.corners.push_back(hole.corners[(m + s) % hn]);
                    joined.side_types.push_back(hole.side_types[(m + s) % hn]);
                }
                joined.corners.push_back(at);
                joined.side_types.push_back(edge_flat);
                for (size_t t = k; t < n; ++t) {
                    joined.corners.push_back(c[t]);
                    joined.side_types.push_back(r.side_types[t]);
                }
                r = std::move(joined);
                return true;
            }
        }
        return false;
    }

private:
    // The pieces on either side of a cut between positions i < j: the one
    // through position 0 (side 0 first), then the one through i + 1 .. j - 1.
    static std::pair<RegionOutline, RegionOutline> split(const RegionOutline& r, size_t i, size_t j) {
        const size_t n = r.corners.size();
        RegionOutline first, second;
        for (size_t k = 0; k <= i; ++k) first.corners.push_back(r.corners[k]);
        for (size_t k = 0; k < i; ++k) first.side_types.push_back(r.side_types[k]);
        first.side_types.push_back(edge_flat);
        for (size_t k = j; k < n; ++k) {
            first.corners.push_back(r.corners[k]);
            first.side_types.push_back(r.side_types[k]);
        }
        for (size_t k = i; k <= j; ++k) second.corners.push_back(r.corners[k]);
        for (size_t k = i; k < j; ++k) second.side_types.push_back(r.side_types[k]);
        second.side_types.push_back(edge_flat);
        return {std::move(first), std::move(second)};
    }

    const std::vector<vector2dT>& points_;
    double tol_;
    size_t& work_;
};

// Distances below a billionth of the region's size count as touching.
double touching_distance(const std::vector<vector2dT>& points, const RegionOutline& region) {
    double extent = 0;
    const vector2dT& origin = points[region.corners.front()];
    for (size_t c : region.corners) {
        const vector2dT d = points[c] - origin;
        extent = std::max({extent, std::abs(d.x), std::abs(d.y)});
    }
    return 1e-9 * extent;
}

// The position of a loop's leftmost corner (the lowest of those).
size_t leftmost(const std::vector<vector2dT>& points, const std::vector<size_t>& corners) {
    size_t best = 0;
    for (size_t k = 1; k < corners.size(); ++k) {
        const vector2dT &p = points[corners[k]], &b = points[corners[best]];
        if (p.x < b.x || (p.x == b.x && p.y < b.y)) best = k;
    }
    return best;
}

}  // namespace

size_t join_holes(const std::vector<vector2dT>& points, RegionOutline& region, std::vector<RegionOutline> holes,
                  size_t& work) {
    if (holes.empty() || region.corners.empty()) return holes.size();
    // Leftmost first: the leftward view from a hole's leftmost corner then
    // meets the outline or a hole joined to it already, so a corner of the
    // outline is in sight.
    std::vector<std::pair<size_t, size_t>> order;  // (hole, its leftmost position)
    for (size_t h = 0; h < holes.size(); ++h) order.emplace_back(h, leftmost(points, holes[h].corners));
    std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        const vector2dT &p = points[holes[a.first].corners[a.second]], &q = points[holes[b.first].corners[b.second]];
        return p.x < q.x || (p.x == q.x && p.y < q.y);
    });
    Cutter cutter(points, touching_distance(points, region), work);
    size_t missed = 0;
    std::vector<RegionOutline> waiting;  // the holes not joined yet
    for (size_t i = order.size(); i-- > 0;) waiting.push_back(holes[order[i].first]);
    for (const auto& [h, m] : order) {
        const RegionOutline hole = std::move(waiting.back());
        waiting.pop_back();
        if (hole.corners.size() < 3 || hole.side_types.size() != hole.corners.size() ||
            !cutter.join(region, hole, m, waiting))
            ++missed;
    }
    return missed;
}

RegionCuts cut_touching_region(const std::vector<vector2dT>& points, const RegionOutline& region, size_t& work) {
    RegionCuts out;
    if (!first_repeat(region.corners) || region.side_types.size() != region.corners.size()) {
        out.pieces.push_back(region);
        return out;
    }
    Cutter cutter(points, touching_distance(points, region), work);

    // Depth first, each piece's first part before its second.
    std::vector<RegionOutline> todo{region};
    while (!todo.empty()) {
        RegionOutline r = std::move(todo.back());
        todo.pop_back();
        const auto repeat = first_repeat(r.corners);
        if (!repeat) {
            out.pieces.push_back(std::move(r));
            continue;
        }
        auto pieces = cutter.cut(r, repeat->first, repeat->second);
        if (!pieces) {
            out.complete = false;
            out.pieces.push_back(std::move(r));
            continue;
        }
        todo.push_back(std::move(pieces->second));
        todo.push_back(std::move(pieces->first));
    }
    return out;
}

}  // namespace plm
