#include "files/crossing_split.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <set>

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

// Where a segment with both ends outside a box enters and leaves it, as
// positions along the box's outline (0 to 4: bottom, right, top, left side,
// counter-clockwise from the lower left corner). False when it misses the
// box.
bool chord(const Piece& p, double x0, double y0, double x1, double y1, double& from, double& to) {
    const vector2dT d = p.b - p.a;
    double t0 = 0, t1 = 1;
    int side0 = -1, side1 = -1;
    // Sides: 0 bottom (y0), 1 right (x1), 2 top (y1), 3 left (x0).
    auto clip = [&](double delta, double lo, double hi, int low_side, int high_side, double start) {
        if (delta == 0) return start >= lo && start <= hi;
        double ta = (lo - start) / delta, tb = (hi - start) / delta;
        int sa = low_side, sb = high_side;
        if (ta > tb) {
            std::swap(ta, tb);
            std::swap(sa, sb);
        }
        if (ta > t0) t0 = ta, side0 = sa;
        if (tb < t1) t1 = tb, side1 = sb;
        return t0 <= t1;
    };
    if (!clip(d.x, x0, x1, 3, 1, p.a.x) || !clip(d.y, y0, y1, 0, 2, p.a.y) || side0 < 0 || side1 < 0) return false;
    auto position = [&](double t, int side) {
        const vector2dT q = p.a + d * t;
        const double w = x1 - x0, h = y1 - y0;
        switch (side) {
            case 0: return std::clamp((q.x - x0) / w, 0.0, 1.0);
            case 1: return 1 + std::clamp((q.y - y0) / h, 0.0, 1.0);
            case 2: return 2 + std::clamp((x1 - q.x) / w, 0.0, 1.0);
            default: return 3 + std::clamp((y1 - q.y) / h, 0.0, 1.0);
        }
    };
    from = position(t0, side0);
    to = position(t1, side1);
    if (from > to) std::swap(from, to);
    return true;
}

// The meetings among the segments of one cell. A crowded cell (long
// segments passing close by each other, as round the middle of a star) meets
// all pairs only for segments ending in it; two that pass through cross in it
// exactly when the places where they enter and leave it alternate along its
// outline, which a sort finds. The cell is taken an eighth larger all round
// for that: a crossing near its side lies well inside the neighbour's, and is
// found there. A cell crowded with ends is taken as four quarters.
class CellMeetings {
public:
    CellMeetings(const std::vector<Piece>& all, double tol, size_t max_points, std::vector<SplitPoint>& found)
        : all_(all), tol_(tol), max_points_(max_points), found_(found) {}

    void meet_in(const std::vector<uint32_t>& ids, double x0, double y0, double side, int depth) {
        if (ids.size() <= crowded) {
            for (size_t i = 0; i < ids.size(); ++i)
                for (size_t j = i + 1; j < ids.size(); ++j) meet_pair(ids[i], ids[j]);
            return;
        }
        // Never less than the reach of a touch.
        const double grow = std::max(side / 8, 2 * tol_);
        const double bx0 = x0 - grow, by0 = y0 - grow, bx1 = x0 + side + grow, by1 = y0 + side + grow;
        auto in_box = [&](const vector2dT& q) { return q.x >= bx0 && q.x <= bx1 && q.y >= by0 && q.y <= by1; };
        std::vector<uint32_t> ending, passing;
        std::vector<std::pair<double, double>> chords;
        for (uint32_t id : ids) {
            const Piece& p = all_[id];
            double from = 0, to = 0;
            if (in_box(p.a) || in_box(p.b)) {
                ending.push_back(id);
            } else if (chord(p, bx0, by0, bx1, by1, from, to)) {
                passing.push_back(id);
                chords.push_back({from, to});
            }
        }
        if (ending.size() > crowded && depth < max_depth && side > 64 * tol_) {
            const double half = side / 2;
            std::vector<uint32_t> quarter;
            for (int q = 0; q < 4; ++q) {
                const double qx = x0 + (q & 1) * half, qy = y0 + (q >> 1) * half, g = std::max(half / 8, 2 * tol_);
                const double qx0 = qx - g, qy0 = qy - g, qx1 = qx + half + g, qy1 = qy + half + g;
                quarter.clear();
                for (uint32_t id : ids) {
                    const Piece& p = all_[id];
                    double from = 0, to = 0;
                    const bool end_in = (p.a.x >= qx0 && p.a.x <= qx1 && p.a.y >= qy0 && p.a.y <= qy1) ||
                                        (p.b.x >= qx0 && p.b.x <= qx1 && p.b.y >= qy0 && p.b.y <= qy1);
                    if (end_in || chord(p, qx0, qy0, qx1, qy1, from, to)) quarter.push_back(id);
                }
                meet_in(quarter, qx, qy, half, depth + 1);
            }
            return;
        }
        for (size_t i = 0; i < ending.size(); ++i) {
            for (size_t j = i + 1; j < ending.size(); ++j) meet_pair(ending[i], ending[j]);
            for (uint32_t id : passing) meet_pair(ending[i], id);
        }
        // Along the outline: at a chord's end, the chords opened since its
        // start and still open alternate with it.
        std::vector<std::pair<double, uint32_t>> along;
        for (uint32_t c = 0; c < chords.size(); ++c) {
            along.push_back({chords[c].first, c});
            along.push_back({chords[c].second, c});
        }
        std::sort(along.begin(), along.end());
        std::vector<size_t> open_at(chords.size(), SIZE_MAX);
        std::set<std::pair<size_t, uint32_t>> open;  // (order of opening, chord)
        size_t opened = 0;
        for (const auto& [at, c] : along) {
            if (open_at[c] == SIZE_MAX) {
                open_at[c] = opened++;
                open.insert({open_at[c], c});
                continue;
            }
            const auto self = open.find({open_at[c], c});
            for (auto it = std::next(self); it != open.end(); ++it) meet_pair(passing[c], passing[it->second]);
            open.erase(self);
        }
    }

private:
    static constexpr size_t crowded = 32;
    static constexpr int max_depth = 10;

    void meet_pair(uint32_t a, uint32_t b) {
        if (found_.size() <= max_points_) meet(a, b, all_[a], all_[b], tol_, found_);
    }

    const std::vector<Piece>& all_;
    double tol_;
    size_t max_points_;
    std::vector<SplitPoint>& found_;
};

// Cell of a coordinate, clamped to the grid.
uint64_t cell_of(double v, double origin, double cell, uint64_t n) {
    const double f = std::floor((v - origin) / cell);
    if (!(f > 0)) return 0;
    if (f >= static_cast<double>(n - 1)) return n - 1;
    return static_cast<uint64_t>(f);
}

}  // namespace

SplitCounts split_at_crossings(std::vector<DxfSegment>& segments, double tol, size_t max_points) {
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
        // Cells of about a quarter of the mean length, or smaller where the
        // segments are long for their number: each segment lies in a handful
        // of cells and a cell holds a handful of segments, unless many long
        // segments crowd together (see below). At most 2^16 cells a side,
        // and about 8 entries per segment.
        constexpr uint64_t max_side = uint64_t{1} << 16;
        const double extent = std::max(hi_x - lo_x, hi_y - lo_y);
        const double area = std::max((hi_x - lo_x) * (hi_y - lo_y), extent * extent / 1024);
        double cell = std::min(total_length / (4.0 * taking_part), std::sqrt(area / taking_part));
        cell = std::max({cell, total_length / (8.0 * taking_part), extent / static_cast<double>(max_side - 2),
                         4 * tol});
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
        CellMeetings cells(all, tol, max_points, found);
        std::vector<uint32_t> ids;
        for (size_t first = 0; first < entries.size();) {
            const uint64_t key = entries[first] >> 32;
            ids.clear();
            for (; first < entries.size() && entries[first] >> 32 == key; ++first)
                ids.push_back(static_cast<uint32_t>(entries[first]));
            cells.meet_in(ids, lo_x + static_cast<double>(key & 0xffff) * cell,
                          lo_y + static_cast<double>(key >> 16) * cell, cell, 0);
        }
    }

    if (found.size() > max_points) {
        counts.too_many = true;
        return counts;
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
