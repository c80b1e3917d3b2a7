#include "files/planar_arrangement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "files/planar_arrangement_cuts.h"
#include "model/elements.h"

namespace plm {

int edge_type_from_letter(char letter) {
    switch (letter) {
        case 'M': return edge_mountain;
        case 'V': return edge_valley;
        case 'T': return edge_flat;
        default: return edge_unassigned;
    }
}

namespace {

// Side tests the cuts of self-touching regions may take in one drawing (a
// second or so); the mesh builder splits what is left uncut at its repeated
// corners.
constexpr size_t region_cut_work = size_t{100} * 1000 * 1000;

// Corners made so far, looked up by position. Buckets are square cells of a
// fixed side; a search wider than a few cells falls back to the whole list.
// Either way the first corner in creation order that accepts the point wins.
class WeldIndex {
public:
    explicit WeldIndex(double cell) : cell_(cell > 0 && std::isfinite(cell) ? cell : 1.0) {}

    // The corner for point p of a segment with tolerance r0.
    int weld(const vector2dT& p, double r0, std::vector<vector2dT>& pos, std::vector<double>& radius) {
        int found = -1;
        auto consider = [&](int v) {
            if (found >= 0 && v >= found) return;
            const double r = std::min(r0, radius[static_cast<size_t>(v)]);
            if ((p - pos[static_cast<size_t>(v)]).abs() <= r) found = v;
        };
        const double span = r0 / cell_;
        if (!(span <= max_span)) {
            for (int v = 0; v < static_cast<int>(pos.size()) && found < 0; ++v) consider(v);
        } else {
            const int64_t x0 = cell_of(p.x - r0) - 1, x1 = cell_of(p.x + r0) + 1;
            const int64_t y0 = cell_of(p.y - r0) - 1, y1 = cell_of(p.y + r0) + 1;
            for (int64_t cy = y0; cy <= y1; ++cy)
                for (int64_t cx = x0; cx <= x1; ++cx) {
                    const auto it = buckets_.find(key(cx, cy));
                    if (it == buckets_.end()) continue;
                    for (int v : it->second) consider(v);
                }
        }
        if (found >= 0) {
            double& r = radius[static_cast<size_t>(found)];
            r = std::min(r0, r);
            return found;
        }
        pos.push_back(p);
        radius.push_back(r0);
        const int v = static_cast<int>(pos.size()) - 1;
        buckets_[key(cell_of(p.x), cell_of(p.y))].push_back(v);
        return v;
    }

private:
    static constexpr double max_span = 8;
    static constexpr double max_cell = 1e15;

    int64_t cell_of(double x) const {
        double f = std::floor(x / cell_);
        if (!(f > -max_cell)) f = -max_cell;  // NaN too
        if (f > max_cell) f = max_cell;
        return static_cast<int64_t>(f);
    }
    // Distinct cells may share a key; they then share a bucket, which only
    // costs a few more distance tests.
    static uint64_t key(int64_t cx, int64_t cy) {
        return static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(cy);
    }

    double cell_;
    std::unordered_map<uint64_t, std::vector<int>> buckets_;
};

double polygon_area(const std::vector<vector2dT>& corners) {
    double sum = 0;
    for (size_t i = 0; i < corners.size(); ++i) {
        const vector2dT& c = corners[i];
        const vector2dT& n = corners[(i + 1) % corners.size()];
        sum += 0.5 * (c.x * n.y - n.x * c.y);
    }
    return sum;
}

bool inside_polygon(const vector2dT& q, const std::vector<vector2dT>& poly) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const vector2dT& a = poly[i];
        const vector2dT& b = poly[j];
        if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

struct Box {
    vector2dT lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    vector2dT hi{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    void add(const vector2dT& p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    bool contains(const vector2dT& p) const { return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y; }
};

// How many outer borders lie inside another part's outer border. Borders are
// bucketed by the cells of a coarse grid their boxes cover; a box covering
// many cells is tested against every query instead.
size_t count_nested(const std::vector<std::vector<vector2dT>>& borders) {
    if (borders.size() < 2) return 0;
    std::vector<Box> boxes(borders.size());
    Box all;
    for (size_t i = 0; i < borders.size(); ++i) {
        for (const vector2dT& p : borders[i]) boxes[i].add(p);
        all.add(boxes[i].lo);
        all.add(boxes[i].hi);
    }
    const int n = static_cast<int>(std::min<double>(256, std::ceil(std::sqrt(double(borders.size())))));
    const double w = (all.hi.x - all.lo.x) / n, h = (all.hi.y - all.lo.y) / n;
    auto cell = [&](double v, double lo, double step) {
        const double f = step > 0 ? (v - lo) / step : 0;
        if (!(f >= 0)) return 0;
        return f >= n - 1 ? n - 1 : static_cast<int>(f);
    };
    std::vector<std::vector<size_t>> cells(static_cast<size_t>(n) * n);
    std::vector<size_t> wide;
    for (size_t i = 0; i < borders.size(); ++i) {
        const int x0 = cell(boxes[i].lo.x, all.lo.x, w), x1 = cell(boxes[i].hi.x, all.lo.x, w);
        const int y0 = cell(boxes[i].lo.y, all.lo.y, h), y1 = cell(boxes[i].hi.y, all.lo.y, h);
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > 16) {
            wide.push_back(i);
            continue;
        }
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) cells[static_cast<size_t>(y) * n + x].push_back(i);
    }
    size_t nested = 0;
    for (size_t b = 0; b < borders.size(); ++b) {
        const vector2dT& q = borders[b].front();
        auto holds = [&](size_t a) {
            return a != b && boxes[a].contains(q) && inside_polygon(q, borders[a]);
        };
        bool in = std::any_of(wide.begin(), wide.end(), holds);
        if (!in) {
            const auto& list = cells[static_cast<size_t>(cell(q.y, all.lo.y, h)) * n + cell(q.x, all.lo.x, w)];
            in = std::any_of(list.begin(), list.end(), holds);
        }
        nested += in;
    }
    return nested;
}

}  // namespace

WeldedEnds weld_segment_ends(const std::vector<DxfSegment>& segments) {
    WeldedEnds w;
    std::vector<double> tolerance;
    for (size_t i = 0; i < segments.size(); ++i) {
        const DxfSegment& s = segments[i];
        const double length = (vector2dT{s.x1, s.y1} - vector2dT{s.x0, s.y0}).abs();
        if (length == 0) continue;
        w.segment.push_back(i);
        tolerance.push_back(0.01 * length);
    }
    // Buckets twice the typical tolerance: most searches look at 3 x 3 cells.
    double cell = 1;
    if (!tolerance.empty()) {
        std::vector<double> sorted = tolerance;
        const auto mid = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
        std::nth_element(sorted.begin(), mid, sorted.end());
        cell = 2 * *mid;
    }
    WeldIndex index(cell);
    w.start.resize(w.segment.size());
    w.end.resize(w.segment.size());
    for (size_t k = 0; k < w.segment.size(); ++k) {
        const DxfSegment& s = segments[w.segment[k]];
        w.start[k] = static_cast<size_t>(index.weld({s.x0, s.y0}, tolerance[k], w.corners, w.weld_radius));
        w.end[k] = static_cast<size_t>(index.weld({s.x1, s.y1}, tolerance[k], w.corners, w.weld_radius));
    }
    return w;
}

PlanarArrangement arrange_segments(const std::vector<DxfSegment>& segments) {
    const WeldedEnds welded = weld_segment_ends(segments);
    const std::vector<vector2dT>& pos = welded.corners;
    const std::vector<double>& radius = welded.weld_radius;
    const std::vector<size_t>& start = welded.start;
    const std::vector<size_t>& end = welded.end;
    const size_t n_seg = welded.segment.size();
    auto letter = [&](size_t k) { return segments[welded.segment[k]].letter; };

    // ---- which segments become edges: no loops, no repeats, no loose ends
    std::vector<char> alive(n_seg, 1);
    std::vector<int> degree(pos.size(), 0);
    std::vector<std::vector<size_t>> incident(pos.size());
    {
        std::unordered_set<uint64_t> joined;
        for (size_t k = 0; k < n_seg; ++k) {
            if (start[k] == end[k]) {
                alive[k] = 0;
                continue;
            }
            const uint64_t lo = std::min(start[k], end[k]);
            const uint64_t hi = std::max(start[k], end[k]);
            if (!joined.insert(lo << 32 | hi).second) {
                alive[k] = 0;  // the first segment between two corners keeps its letter
                continue;
            }
            for (size_t v : {start[k], end[k]}) {
                ++degree[v];
                incident[v].push_back(k);
            }
        }
    }
    std::vector<int> work;
    for (size_t v = 0; v < pos.size(); ++v)
        if (degree[v] <= 1) work.push_back(static_cast<int>(v));
    std::vector<char> gone(pos.size(), 0);
    while (!work.empty()) {
        const auto v = static_cast<size_t>(work.back());
        work.pop_back();
        if (gone[v]) continue;
        gone[v] = 1;
        for (size_t k : incident[v]) {
            if (!alive[k]) continue;
            alive[k] = 0;
            const size_t other = start[k] == v ? end[k] : start[k];
            if (--degree[other] <= 1 && !gone[other]) work.push_back(static_cast<int>(other));
        }
    }

    std::vector<int> renumber(pos.size(), -1);
    std::vector<vector2dT> core_points;
    std::vector<double> core_radius;
    for (size_t v = 0; v < pos.size(); ++v) {
        if (gone[v]) continue;
        renumber[v] = static_cast<int>(core_points.size());
        core_points.push_back(pos[v]);
        core_radius.push_back(radius[v]);
    }

    // ---- half-edges: 2k heads to the start of segment k, 2k + 1 to its end
    const size_t n_half = 2 * n_seg;
    auto head = [&](size_t h) { return renumber[(h & 1) ? end[h / 2] : start[h / 2]]; };
    auto tail = [&](size_t h) { return head(h ^ 1); };
    std::vector<std::vector<size_t>> outgoing(core_points.size());
    for (size_t k = 0; k < n_seg; ++k) {
        if (!alive[k]) continue;
        outgoing[static_cast<size_t>(tail(2 * k))].push_back(2 * k);
        outgoing[static_cast<size_t>(tail(2 * k + 1))].push_back(2 * k + 1);
    }

    // Around each corner by direction angle; the half-edge arriving along a
    // side goes on along the next side clockwise, so bounded regions run
    // counter-clockwise and each part's outside clockwise.
    std::vector<size_t> next(n_half, SIZE_MAX);
    std::vector<double> angle(n_half, 0);
    for (auto& list : outgoing) {
        for (size_t h : list) {
            vector2dT d = core_points[static_cast<size_t>(head(h))] - core_points[static_cast<size_t>(tail(h))];
            const double len = d.abs();
            d = len > 0 ? d / len : vector2dT{1, 0};
            angle[h] = std::atan2(d.y, d.x);
        }
        std::stable_sort(list.begin(), list.end(), [&](size_t a, size_t b) { return angle[a] < angle[b]; });
        for (size_t i = 0; i < list.size(); ++i) next[list[(i + 1) % list.size()] ^ 1] = list[i];
    }

    PlanarArrangement out;
    // ---- loops, in half-edge order; side k of a polygon runs from corner k
    // to corner k + 1, side 0 being the half-edge its loop was traced from
    std::vector<char> seen(n_half, 0);
    std::vector<std::vector<vector2dT>> borders;
    std::vector<size_t> loop;
    std::vector<vector2dT> corners;
    std::vector<size_t> passed(core_points.size(), SIZE_MAX);  // the last loop through each corner
    size_t cut_work = region_cut_work;
    for (size_t h0 = 0; h0 < n_half; ++h0) {
        if (!alive[h0 / 2] || seen[h0]) continue;
        loop.clear();
        corners.clear();
        size_t h = h0;
        do {
            seen[h] = 1;
            loop.push_back(h);
            corners.push_back(core_points[static_cast<size_t>(tail(h))]);
            h = next[h];
        } while (h != h0 && h != SIZE_MAX && loop.size() <= n_half);
        if (polygon_area(corners) < 0) {
            borders.push_back(corners);
            continue;
        }
        RegionOutline region;
        bool touches_itself = false;
        for (size_t e : loop) {
            const auto c = static_cast<size_t>(tail(e));
            touches_itself = touches_itself || passed[c] == h0;
            passed[c] = h0;
            region.corners.push_back(c);
            region.side_types.push_back(edge_type_from_letter(letter(e / 2)));
        }
        if (!touches_itself) {
            out.facets.push_back(std::move(region.corners));
            out.side_types.push_back(std::move(region.side_types));
            continue;
        }
        // A region around a hole joined to its outline (or a shape meeting
        // the outline at a corner) passes some corners twice: as one polygon
        // it would cover the hole once more, turned over.
        RegionCuts cuts = cut_touching_region(core_points, region, cut_work);
        out.uncut_regions += !cuts.complete;
        for (RegionOutline& piece : cuts.pieces) {
            out.facets.push_back(std::move(piece.corners));
            out.side_types.push_back(std::move(piece.side_types));
        }
    }

    // A side between two cycles that bounds no region on either side (a
    // bridge) is no part of any polygon; its corners go with it.
    std::vector<size_t> corner_index(core_points.size(), SIZE_MAX);
    for (const auto& facet : out.facets)
        for (size_t c : facet) corner_index[c] = 0;
    for (size_t c = 0; c < core_points.size(); ++c) {
        if (corner_index[c] == SIZE_MAX) continue;
        corner_index[c] = out.points.size();
        out.points.push_back(core_points[c]);
        out.weld_radius.push_back(core_radius[c]);
    }
    for (auto& facet : out.facets)
        for (size_t& c : facet) c = corner_index[c];
    out.nested_parts = count_nested(borders);
    return out;
}

}  // namespace plm
