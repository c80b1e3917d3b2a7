#include "files/crossing_split.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "linalg/vector2d.h"

namespace plm {

namespace {

struct Piece {
    vector2dT a, b;
    vector2dT lo, hi;  // box
    double length2 = 0;
    bool takes_part = false;
};

// A split point p on segment `segment`.
struct SplitPoint {
    uint32_t segment;
    vector2dT p;
};

// p lies within tol of the inside of the segment from a to b, farther than
// tol from both ends.
bool near_inside(const vector2dT& p, const Piece& s, double tol) {
    const vector2dT d = s.b - s.a, w = p - s.a;
    const double t = w.dot(d) / s.length2;
    if (!(t > 0 && t < 1)) return false;
    if (std::fabs(d.cross(w)) > tol * std::sqrt(s.length2)) return false;
    return w.abs() > tol && (p - s.b).abs() > tol;
}

void meet(uint32_t ia, uint32_t ib, const Piece& A, const Piece& B, double tol, std::vector<SplitPoint>& out) {
    if (A.lo.x > B.hi.x + tol || B.lo.x > A.hi.x + tol || A.lo.y > B.hi.y + tol || B.lo.y > A.hi.y + tol) return;
    bool touched = false;
    for (const vector2dT& e : {B.a, B.b})
        if (near_inside(e, A, tol)) {
            out.push_back({ia, e});
            touched = true;
        }
    for (const vector2dT& e : {A.a, A.b})
        if (near_inside(e, B, tol)) {
            out.push_back({ib, e});
            touched = true;
        }
    if (touched) return;
    // A proper crossing: each one's ends clearly on both sides of the
    // other's line (an end closer than tol to the line, within the other's
    // extent, was a touch above; beyond it, no meeting).
    const vector2dT da = A.b - A.a, db = B.b - B.a;
    const double la = tol * std::sqrt(A.length2), lb = tol * std::sqrt(B.length2);
    const double s0 = da.cross(B.a - A.a), s1 = da.cross(B.b - A.a);
    if (!((s0 > la && s1 < -la) || (s0 < -la && s1 > la))) return;
    const double r0 = db.cross(A.a - B.a), r1 = db.cross(A.b - B.a);
    if (!((r0 > lb && r1 < -lb) || (r0 < -lb && r1 > lb))) return;
    const vector2dT p = B.a + db * (s0 / (s0 - s1));
    out.push_back({ia, p});
    out.push_back({ib, p});
}

// Cell of a coordinate, clamped to the grid.
uint64_t cell_of(double v, double origin, double cell, uint64_t n) {
    const double f = std::floor((v - origin) / cell);
    if (!(f > 0)) return 0;
    if (f >= static_cast<double>(n - 1)) return n - 1;
    return static_cast<uint64_t>(f);
}

}  // namespace

SplitCounts split_at_crossings(std::vector<DxfSegment>& segments, double tol) {
    SplitCounts counts;
    if (!(tol >= 0) || !std::isfinite(tol)) tol = 0;
    if (segments.size() >= std::numeric_limits<uint32_t>::max()) return counts;
    const auto n = static_cast<uint32_t>(segments.size());

    std::vector<Piece> all(n);
    double lo_x = std::numeric_limits<double>::infinity(), hi_x = -lo_x, lo_y = lo_x, hi_y = hi_x;
    double total_length = 0;
    uint32_t taking_part = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const DxfSegment& s = segments[i];
        Piece& p = all[i];
        p.a = {s.x0, s.y0};
        p.b = {s.x1, s.y1};
        p.lo = {std::min(s.x0, s.x1), std::min(s.y0, s.y1)};
        p.hi = {std::max(s.x0, s.x1), std::max(s.y0, s.y1)};
        p.length2 = (p.b - p.a).abs2();
        const double length = std::sqrt(p.length2);
        p.takes_part = std::isfinite(length) && length > tol && std::isfinite(p.lo.x) && std::isfinite(p.lo.y) &&
                       std::isfinite(p.hi.x) && std::isfinite(p.hi.y);
        if (!p.takes_part) continue;
        ++taking_part;
        total_length += length;
        lo_x = std::min(lo_x, p.lo.x);
        hi_x = std::max(hi_x, p.hi.x);
        lo_y = std::min(lo_y, p.lo.y);
        hi_y = std::max(hi_y, p.hi.y);
    }

    std::vector<SplitPoint> found;
    if (taking_part > 1) {
        // Cells of about a fifth of the mean length: each segment lies in a
        // handful of cells and a cell holds a handful of segments, unless
        // many long segments crowd together. At most 2^16 cells a side.
        constexpr uint64_t max_side = uint64_t{1} << 16;
        const double extent = std::max(hi_x - lo_x, hi_y - lo_y);
        double cell = total_length / (4.0 * taking_part);
        cell = std::max({cell, extent / static_cast<double>(max_side - 2), 4 * tol});
        if (!(cell > 0) || !std::isfinite(cell)) cell = 1;
        const uint64_t nx = std::min<uint64_t>(max_side, static_cast<uint64_t>((hi_x - lo_x) / cell) + 2);
        const uint64_t ny = std::min<uint64_t>(max_side, static_cast<uint64_t>((hi_y - lo_y) / cell) + 2);
        const double margin = 2 * tol;

        // Entries (cell y, cell x, segment) packed in one word, sorted: the
        // segments of one cell come together.
        std::vector<uint64_t> entries;
        entries.reserve(static_cast<size_t>(total_length / cell) * 2 + 4 * static_cast<size_t>(taking_part));
        for (uint32_t i = 0; i < n; ++i) {
            const Piece& p = all[i];
            if (!p.takes_part) continue;
            const vector2dT d = p.b - p.a;
            const double steps_f = std::ceil(std::sqrt(p.length2) / cell);
            const auto steps = static_cast<uint64_t>(std::clamp(steps_f, 1.0, 4.0 * static_cast<double>(max_side)));
            uint64_t last = UINT64_MAX;
            for (uint64_t k = 0; k < steps; ++k) {
                const vector2dT s = p.a + d * (static_cast<double>(k) / static_cast<double>(steps));
                const vector2dT e = k + 1 == steps ? p.b : p.a + d * (static_cast<double>(k + 1) / static_cast<double>(steps));
                const uint64_t x0 = cell_of(std::min(s.x, e.x) - margin, lo_x, cell, nx);
                const uint64_t x1 = cell_of(std::max(s.x, e.x) + margin, lo_x, cell, nx);
                const uint64_t y0 = cell_of(std::min(s.y, e.y) - margin, lo_y, cell, ny);
                const uint64_t y1 = cell_of(std::max(s.y, e.y) + margin, lo_y, cell, ny);
                for (uint64_t cy = y0; cy <= y1; ++cy)
                    for (uint64_t cx = x0; cx <= x1; ++cx) {
                        const uint64_t key = cy << 48 | cx << 32 | i;
                        if (key == last) continue;
                        last = key;
                        entries.push_back(key);
                    }
            }
        }
        std::sort(entries.begin(), entries.end());
        entries.erase(std::unique(entries.begin(), entries.end()), entries.end());

        // A pair sharing several cells is met in each: the same points come
        // out again and are taken once below.
        for (size_t first = 0; first < entries.size();) {
            const uint64_t key = entries[first] >> 32;
            size_t last = first;
            while (last < entries.size() && entries[last] >> 32 == key) ++last;
            for (size_t i = first; i < last; ++i) {
                const auto ia = static_cast<uint32_t>(entries[i]);
                for (size_t j = i + 1; j < last; ++j) {
                    const auto ib = static_cast<uint32_t>(entries[j]);
                    meet(ia, ib, all[ia], all[ib], tol, found);
                }
            }
            first = last;
        }
    }

    std::stable_sort(found.begin(), found.end(),
                     [](const SplitPoint& x, const SplitPoint& y) { return x.segment < y.segment; });

    std::vector<DxfSegment> out;
    out.reserve(segments.size() + found.size());
    std::vector<std::pair<double, vector2dT>> along;
    size_t next = 0;
    for (uint32_t i = 0; i < n; ++i) {
        DxfSegment s = segments[i];
        if (s.line < 0) s.line = static_cast<int64_t>(i);
        along.clear();
        const Piece& p = all[i];
        const vector2dT d = p.b - p.a;
        for (; next < found.size() && found[next].segment == i; ++next)
            along.push_back({(found[next].p - p.a).dot(d) / p.length2, found[next].p});
        if (along.empty()) {
            out.push_back(s);
            continue;
        }
        std::sort(along.begin(), along.end(), [](const auto& x, const auto& y) {
            return x.first < y.first || (x.first == y.first && (x.second.x < y.second.x ||
                                                                (x.second.x == y.second.x && x.second.y < y.second.y)));
        });
        vector2dT from = p.a;
        const size_t before = out.size();
        for (const auto& [t, q] : along) {
            if ((q - from).abs() <= tol || (q - p.b).abs() <= tol) continue;
            out.push_back({from.x, from.y, q.x, q.y, s.letter, s.line});
            from = q;
        }
        out.push_back({from.x, from.y, p.b.x, p.b.y, s.letter, s.line});
        if (out.size() - before > 1) {
            ++counts.lines_split;
            counts.pieces += out.size() - before;
        }
    }
    segments = std::move(out);
    return counts;
}

}  // namespace plm
