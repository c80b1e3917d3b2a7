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

// Corners made so far, looked up by position in square cells 64 tolerances
// wide, so that a search mostly looks at one cell, two by two at most. Each
// cell's corners are chained through `next_`; the first corner in creation
// order within the tolerance wins.
class WeldIndex {
public:
    // Room for `points` corners without growing.
    WeldIndex(double tolerance, size_t points)
        : tol_(tolerance > 0 && std::isfinite(tolerance) ? tolerance : 0), cell_(tol_ > 0 ? 64 * tol_ : 1.0) {
        size_t n = 1024;
        while (n < 2 * points) n *= 2;
        slots_.resize(n);
    }

    size_t weld(const vector2dT& p, std::vector<vector2dT>& pos) {
        size_t found = SIZE_MAX;
        const int64_t x0 = cell_of(p.x - tol_), x1 = cell_of(p.x + tol_);
        const int64_t y0 = cell_of(p.y - tol_), y1 = cell_of(p.y + tol_);
        for (int64_t cy = y0; cy <= y1; ++cy)
            for (int64_t cx = x0; cx <= x1; ++cx)
                for (uint32_t v = slot(key(cx, cy)).head; v != none; v = next_[v])
                    if (v < found && (p - pos[v]).abs() <= tol_) found = v;
        if (found != SIZE_MAX) return found;
        const auto v = static_cast<uint32_t>(pos.size());
        pos.push_back(p);
        Slot& s = slot(key(cell_of(p.x), cell_of(p.y)));
        next_.push_back(s.head);
        if (s.head == none) ++used_;
        s.head = v;
        if (2 * used_ > slots_.size()) grow();
        return v;
    }

private:
    static constexpr uint32_t none = UINT32_MAX;
    // Distinct cells may share a key; they then share a chain, which only
    // costs a few more distance tests.
    struct Slot {
        uint64_t key = 0;
        uint32_t head = none;  // none: free
    };
    static constexpr double max_cell = 1e15;

    int64_t cell_of(double x) const {
        double f = std::floor(x / cell_);
        if (!(f > -max_cell)) f = -max_cell;  // NaN too
        if (f > max_cell) f = max_cell;
        return static_cast<int64_t>(f);
    }
    static uint64_t key(int64_t cx, int64_t cy) {
        const uint64_t h = static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(cy) * 0xC2B2AE3D27D4EB4Full;
        return h ^ (h >> 29);
    }
    // The slot of a key: its own, or the free one where it would go.
    Slot& slot(uint64_t k) {
        for (size_t i = static_cast<size_t>(k) & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& s = slots_[i];
            if (s.head == none) {
                s.key = k;
                return s;
            }
            if (s.key == k) return s;
        }
    }
    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.head != none) slot(s.key).head = s.head;
    }

    double tol_, cell_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> next_;
    size_t used_ = 0;
};

bool inside_loop(const vector2dT& q, const std::vector<vector2dT>& points, const std::vector<size_t>& loop) {
    bool in = false;
    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        const vector2dT& a = points[loop[i]];
        const vector2dT& b = points[loop[j]];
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

// Boxes of the regions bucketed by the cells of a coarse grid they cover; a
// box covering many cells is looked at for every point instead.
class RegionLookup {
public:
    RegionLookup(const std::vector<vector2dT>& points, const std::vector<const std::vector<size_t>*>& outlines)
        : points_(points), outlines_(outlines) {
        boxes_.resize(outlines.size());
        for (size_t i = 0; i < outlines.size(); ++i) {
            for (size_t c : *outlines[i]) boxes_[i].add(points[c]);
            all_.add(boxes_[i].lo);
            all_.add(boxes_[i].hi);
        }
        n_ = static_cast<int>(std::clamp<double>(std::ceil(std::sqrt(double(outlines.size()))), 1, 256));
        w_ = (all_.hi.x - all_.lo.x) / n_;
        h_ = (all_.hi.y - all_.lo.y) / n_;
        cells_.resize(static_cast<size_t>(n_) * n_);
        for (size_t i = 0; i < outlines.size(); ++i) {
            if (outlines[i]->empty()) continue;
            const int x0 = cell(boxes_[i].lo.x, all_.lo.x, w_), x1 = cell(boxes_[i].hi.x, all_.lo.x, w_);
            const int y0 = cell(boxes_[i].lo.y, all_.lo.y, h_), y1 = cell(boxes_[i].hi.y, all_.lo.y, h_);
            if ((x1 - x0 + 1) * (y1 - y0 + 1) > 16) {
                wide_.push_back(i);
                continue;
            }
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) cells_[static_cast<size_t>(y) * n_ + x].push_back(i);
        }
    }

    // The outlines holding q, each once, for which `take` says true.
    template <class Take>
    void holding(const vector2dT& q, Take&& take) const {
        auto test = [&](size_t i) {
            if (boxes_[i].contains(q) && inside_loop(q, points_, *outlines_[i])) take(i);
        };
        for (size_t i : wide_) test(i);
        if (!all_.contains(q)) return;
        for (size_t i : cells_[static_cast<size_t>(cell(q.y, all_.lo.y, h_)) * n_ + cell(q.x, all_.lo.x, w_)]) test(i);
    }

private:
    int cell(double v, double lo, double step) const {
        const double f = step > 0 ? (v - lo) / step : 0;
        if (!(f >= 0)) return 0;
        return f >= n_ - 1 ? n_ - 1 : static_cast<int>(f);
    }

    const std::vector<vector2dT>& points_;
    const std::vector<const std::vector<size_t>*>& outlines_;
    std::vector<Box> boxes_;
    Box all_;
    int n_ = 1;
    double w_ = 0, h_ = 0;
    std::vector<std::vector<size_t>> cells_;
    std::vector<size_t> wide_;
};

size_t find_root(std::vector<size_t>& parent, size_t v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
}

}  // namespace

WeldedEnds weld_segment_ends(const std::vector<DxfSegment>& segments, double tolerance) {
    WeldedEnds w;
    if (!(tolerance >= 0) || !std::isfinite(tolerance)) tolerance = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        const DxfSegment& s = segments[i];
        const double length = (vector2dT{s.x1, s.y1} - vector2dT{s.x0, s.y0}).abs();
        if (!(length > tolerance)) continue;
        w.segment.push_back(i);
    }
    // The same point again welds where it did the first time (corners made
    // since come later in creation order), so only the first of each set of
    // equal points looks for its corner: ends are mostly shared exactly.
    const size_t n_ends = 2 * w.segment.size();
    auto end_point = [&](size_t e) {
        const DxfSegment& s = segments[w.segment[e / 2]];
        return e % 2 ? vector2dT{s.x1, s.y1} : vector2dT{s.x0, s.y0};
    };
    struct End {
        double x, y;
        size_t e;
        bool operator<(const End& o) const { return x < o.x || (x == o.x && (y < o.y || (y == o.y && e < o.e))); }
    };
    std::vector<End> sorted(n_ends);
    for (size_t e = 0; e < n_ends; ++e) {
        const vector2dT p = end_point(e);
        sorted[e] = {p.x, p.y, e};
    }
    std::sort(sorted.begin(), sorted.end());
    std::vector<size_t> first_of(n_ends);  // the first end at the same point
    for (size_t i = 0; i < n_ends; ++i)
        first_of[sorted[i].e] = i > 0 && sorted[i].x == sorted[i - 1].x && sorted[i].y == sorted[i - 1].y
                                    ? first_of[sorted[i - 1].e]
                                    : sorted[i].e;
    std::vector<End>().swap(sorted);
    // Only the first end at each point looks for its corner: room for those.
    size_t distinct = 0;
    for (size_t e = 0; e < n_ends; ++e) distinct += first_of[e] == e;
    WeldIndex index(tolerance, distinct);
    std::vector<size_t> corner_of(n_ends);
    for (size_t e = 0; e < n_ends; ++e)
        corner_of[e] = first_of[e] == e ? index.weld(end_point(e), w.corners) : corner_of[first_of[e]];
    w.start.resize(w.segment.size());
    w.end.resize(w.segment.size());
    for (size_t k = 0; k < w.segment.size(); ++k) {
        w.start[k] = corner_of[2 * k];
        w.end[k] = corner_of[2 * k + 1];
    }
    w.weld_radius.assign(w.corners.size(), tolerance);
    return w;
}

PlanarArrangement arrange_segments(const std::vector<DxfSegment>& segments, double tolerance) {
    const WeldedEnds welded = weld_segment_ends(segments, tolerance);
    const std::vector<vector2dT>& pos = welded.corners;
    const std::vector<double>& radius = welded.weld_radius;
    const std::vector<size_t>& start = welded.start;
    const std::vector<size_t>& end = welded.end;
    const size_t n_seg = welded.segment.size();
    // Side types by welded segment, read in order once: the loops below
    // visit the segments in no order.
    std::vector<int> seg_type(n_seg);
    for (size_t k = 0; k < n_seg; ++k) {
        const char l = segments[welded.segment[k]].letter;
        seg_type[k] = edge_type_from_letter(l) | (l == 'B' ? border_side_mark : 0);
    }
    auto side_type = [&](size_t k) { return seg_type[k]; };

    // What became of each drawn line's pieces.
    enum Fate : uint8_t { kept = 1, merged = 2, dropped = 4, collapsed = 8 };
    std::vector<uint8_t> fate;
    auto line_of = [&](size_t i) {
        const int64_t l = segments[i].line;
        return l >= 0 ? static_cast<size_t>(l) : i;
    };
    for (size_t i = 0; i < segments.size(); ++i) fate.resize(std::max(fate.size(), line_of(i) + 1), 0);
    {
        std::vector<char> used(segments.size(), 0);
        for (size_t i : welded.segment) used[i] = 1;
        for (size_t i = 0; i < segments.size(); ++i)
            if (!used[i]) fate[line_of(i)] |= collapsed;
    }

    // ---- which segments become edges: no loops, no repeats, no loose ends
    std::vector<char> alive(n_seg, 1);
    {
        // Repeats: sorted by their corners, the first segment between two
        // corners keeps its letter.
        std::vector<std::pair<uint64_t, size_t>> joined;
        joined.reserve(n_seg);
        for (size_t k = 0; k < n_seg; ++k) {
            if (start[k] == end[k]) {
                alive[k] = 0;
                fate[line_of(welded.segment[k])] |= collapsed;
                continue;
            }
            const uint64_t lo = std::min(start[k], end[k]);
            const uint64_t hi = std::max(start[k], end[k]);
            joined.push_back({lo << 32 | hi, k});
        }
        std::sort(joined.begin(), joined.end());
        for (size_t i = 1; i < joined.size(); ++i)
            if (joined[i].first == joined[i - 1].first) {
                alive[joined[i].second] = 0;
                fate[line_of(welded.segment[joined[i].second])] |= merged;
            }
    }
    // The segments at each corner, as one list in corner order.
    std::vector<int> degree(pos.size(), 0);
    std::vector<size_t> incident_at(pos.size() + 1, 0), incident;
    for (size_t k = 0; k < n_seg; ++k)
        if (alive[k]) {
            ++incident_at[start[k] + 1];
            ++incident_at[end[k] + 1];
        }
    for (size_t v = 0; v < pos.size(); ++v) {
        degree[v] = static_cast<int>(incident_at[v + 1]);
        incident_at[v + 1] += incident_at[v];
    }
    incident.resize(incident_at.back());
    {
        std::vector<size_t> fill(incident_at.begin(), incident_at.end() - 1);
        for (size_t k = 0; k < n_seg; ++k)
            if (alive[k]) {
                incident[fill[start[k]]++] = k;
                incident[fill[end[k]]++] = k;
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
        for (size_t i = incident_at[v]; i < incident_at[v + 1]; ++i) {
            const size_t k = incident[i];
            if (!alive[k]) continue;
            alive[k] = 0;
            fate[line_of(welded.segment[k])] |= dropped;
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
    // Heads in one array, written in order: the loops below read them in
    // no order.
    std::vector<int> head_of(n_half, -1);
    for (size_t k = 0; k < n_seg; ++k) {
        if (!alive[k]) continue;
        head_of[2 * k] = renumber[start[k]];
        head_of[2 * k + 1] = renumber[end[k]];
    }
    auto head = [&](size_t h) { return head_of[h]; };
    auto tail = [&](size_t h) { return head_of[h ^ 1]; };
    // The half-edges leaving each corner, as one list in corner order.
    std::vector<size_t> out_at(core_points.size() + 1, 0), outgoing;
    // Parts: the corners joined by edges.
    std::vector<size_t> part(core_points.size());
    for (size_t v = 0; v < part.size(); ++v) part[v] = v;
    for (size_t k = 0; k < n_seg; ++k) {
        if (!alive[k]) continue;
        ++out_at[static_cast<size_t>(tail(2 * k)) + 1];
        ++out_at[static_cast<size_t>(tail(2 * k + 1)) + 1];
        const size_t a = find_root(part, static_cast<size_t>(head(2 * k)));
        const size_t b = find_root(part, static_cast<size_t>(head(2 * k + 1)));
        if (a != b) part[a] = b;
    }
    for (size_t v = 0; v < core_points.size(); ++v) out_at[v + 1] += out_at[v];
    outgoing.resize(out_at.back());
    {
        std::vector<size_t> fill(out_at.begin(), out_at.end() - 1);
        for (size_t k = 0; k < n_seg; ++k) {
            if (!alive[k]) continue;
            outgoing[fill[static_cast<size_t>(tail(2 * k))]++] = 2 * k;
            outgoing[fill[static_cast<size_t>(tail(2 * k + 1))]++] = 2 * k + 1;
        }
    }

    // Around each corner by direction angle; the half-edge arriving along a
    // side goes on along the next side clockwise, so bounded regions run
    // counter-clockwise and each part's outside clockwise.
    std::vector<size_t> next(n_half, SIZE_MAX);
    std::vector<double> angle(n_half, 0);
    for (size_t v = 0; v < core_points.size(); ++v) {
        const auto first = outgoing.begin() + static_cast<std::ptrdiff_t>(out_at[v]);
        const auto last = outgoing.begin() + static_cast<std::ptrdiff_t>(out_at[v + 1]);
        const size_t n = out_at[v + 1] - out_at[v];
        for (auto it = first; it != last; ++it) {
            const size_t h = *it;
            vector2dT d = core_points[static_cast<size_t>(head(h))] - core_points[static_cast<size_t>(tail(h))];
            const double len = d.abs();
            d = len > 0 ? d / len : vector2dT{1, 0};
            angle[h] = std::atan2(d.y, d.x);
        }
        // By angle, ties in list order: an insertion sort, as the lists are
        // short (a sort that allocates per corner costs more than it sorts).
        for (auto it = first; it != last; ++it)
            for (auto j = it; j != first && angle[*j] < angle[*(j - 1)]; --j) std::iter_swap(j, j - 1);
        for (size_t i = 0; i < n; ++i) next[first[(i + 1) % n] ^ 1] = first[i];
    }

    // ---- loops, in half-edge order; side k of a loop runs from corner k to
    // corner k + 1, side 0 being the half-edge it was traced from
    struct Region {
        RegionOutline outline;
        bool touches_itself = false;
        std::vector<RegionOutline> holes;
    };
    std::vector<Region> regions;
    std::vector<double> region_area;
    std::vector<size_t> region_part;
    std::vector<RegionOutline> borders;
    std::vector<size_t> border_part;
    std::vector<char> in_region(n_seg, 0);
    std::vector<char> seen(n_half, 0);
    std::vector<size_t> loop;
    std::vector<size_t> passed(core_points.size(), SIZE_MAX);  // the last loop through each corner
    for (size_t h0 = 0; h0 < n_half; ++h0) {
        if (!alive[h0 / 2] || seen[h0]) continue;
        loop.clear();
        size_t h = h0;
        double area = 0;
        do {
            seen[h] = 1;
            loop.push_back(h);
            area += 0.5 * core_points[static_cast<size_t>(tail(h))].cross(core_points[static_cast<size_t>(head(h))]);
            h = next[h];
        } while (h != h0 && h != SIZE_MAX && loop.size() <= n_half);
        RegionOutline outline;
        outline.corners.reserve(loop.size());
        outline.side_types.reserve(loop.size());
        bool touches_itself = false;
        for (size_t e : loop) {
            const auto c = static_cast<size_t>(tail(e));
            touches_itself = touches_itself || passed[c] == h0;
            passed[c] = h0;
            outline.corners.push_back(c);
            outline.side_types.push_back(side_type(e / 2));
        }
        const size_t p = find_root(part, outline.corners.front());
        if (area < 0) {
            borders.push_back(std::move(outline));
            border_part.push_back(p);
            continue;
        }
        for (size_t e : loop) in_region[e / 2] = 1;
        regions.push_back({std::move(outline), touches_itself, {}});
        region_area.push_back(area);
        region_part.push_back(p);
    }

    PlanarArrangement out;
    // ---- a part inside a region of another part is a hole in the smallest
    // such region: the one its outside lies in
    if (borders.size() > 1) {
        std::vector<const std::vector<size_t>*> shapes;
        for (const Region& r : regions) shapes.push_back(&r.outline.corners);
        const RegionLookup lookup(core_points, shapes);
        for (size_t b = 0; b < borders.size(); ++b) {
            const vector2dT& q = core_points[borders[b].corners.front()];
            size_t best = SIZE_MAX;
            lookup.holding(q, [&](size_t r) {
                if (region_part[r] != border_part[b] && (best == SIZE_MAX || region_area[r] < region_area[best]))
                    best = r;
            });
            if (best != SIZE_MAX) regions[best].holes.push_back(std::move(borders[b]));
        }
    }

    size_t cut_work = region_cut_work;
    for (Region& region : regions) {
        if (!region.holes.empty()) {
            const size_t holes = region.holes.size();
            const size_t missed = join_holes(core_points, region.outline, std::move(region.holes), cut_work);
            out.nested_parts += missed;
            out.holes += holes - missed;
            region.touches_itself = region.touches_itself || missed < holes;
        }
        if (!region.touches_itself) {
            out.facets.push_back(std::move(region.outline.corners));
            out.side_types.push_back(std::move(region.outline.side_types));
            continue;
        }
        // A region around a hole joined to its outline (or a shape meeting
        // the outline at a corner) passes some corners twice: as one polygon
        // it would cover the hole once more, turned over.
        RegionCuts cuts = cut_touching_region(core_points, region.outline, cut_work);
        out.uncut_regions += !cuts.complete;
        for (RegionOutline& piece : cuts.pieces) {
            out.facets.push_back(std::move(piece.corners));
            out.side_types.push_back(std::move(piece.side_types));
        }
    }

    // A side between two cycles that bounds no region on either side (a
    // bridge) is no part of any polygon; its corners go with it.
    for (size_t k = 0; k < n_seg; ++k) {
        if (!alive[k]) continue;
        fate[line_of(welded.segment[k])] |= in_region[k] ? kept : dropped;
    }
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

    for (uint8_t f : fate) {
        if (f == collapsed) ++out.lines_of_no_length;
        if (f & merged) ++out.lines_merged;
        if ((f & dropped) && !(f & kept)) ++out.lines_left_out;
        if ((f & dropped) && (f & kept)) ++out.lines_partly_left_out;
    }
    return out;
}

}  // namespace plm
