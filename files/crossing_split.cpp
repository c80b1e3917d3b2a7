#include "files/crossing_split.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "linalg/segment_crossing.h"
#include "linalg/vector2d.h"

namespace plm {

namespace {

struct Piece {
    vector2dT a, b;
    char letter;
    bool alive = true;
    bool zero = false;  // zero length: meets nothing
};

// Two segments can only be split against each other where their lines meet
// within 1% beyond both ends. Each segment is entered in every cell that its
// line, lengthened a little more than that, passes through (as a chain of
// short boxes); a pair that can split then shares at least one cell.
class CellGrid {
public:
    CellGrid(const std::vector<Piece>& pieces, double size) {
        double lo_x = std::numeric_limits<double>::infinity(), hi_x = -lo_x;
        double lo_y = lo_x, hi_y = hi_x;
        double total_length = 0;
        size_t count = 0;
        for (const Piece& p : pieces) {
            if (p.zero) continue;
            lo_x = std::min({lo_x, p.a.x, p.b.x});
            hi_x = std::max({hi_x, p.a.x, p.b.x});
            lo_y = std::min({lo_y, p.a.y, p.b.y});
            hi_y = std::max({hi_y, p.a.y, p.b.y});
            total_length += (p.b - p.a).abs();
            ++count;
        }
        const double w = hi_x - lo_x, h = hi_y - lo_y, side = std::max(w, h);
        if (count == 0 || !std::isfinite(side) || !(side > 0) || !std::isfinite(total_length)) return;
        // About three entries per cell: each segment fills length / cell cells.
        const double floor_cell = side / max_cells_per_side;
        double cell = 3 * std::max(w, floor_cell) * std::max(h, floor_cell) / total_length;
        cell = std::max(cell, floor_cell);
        const double cells = std::ceil(w / cell + 1) * std::ceil(h / cell + 1);
        const double cap = 8.0 * static_cast<double>(count) + 16;
        if (cells > cap) cell *= std::sqrt(cells / cap);
        nx_ = static_cast<int>(std::min<double>(max_cells_per_side, std::floor(w / cell) + 1));
        ny_ = static_cast<int>(std::min<double>(max_cells_per_side, std::floor(h / cell) + 1));
        x0_ = lo_x;
        y0_ = lo_y;
        cell_ = cell;
        margin_ = 1e-3 * cell;
        cells_.assign(static_cast<size_t>(nx_) * static_cast<size_t>(ny_), {});
    }

    void add(uint32_t index, const Piece& p) {
        visit(p, [&](size_t c) {
            auto& list = cells_[c];
            if (list.empty() || list.back() != index) list.push_back(index);
        });
    }

    // Indices of the live segments sharing a cell with p, from `first` on, in
    // ascending order, each once. Removed segments leave the cells visited.
    template <class Alive>
    void candidates(const Piece& p, uint32_t first, const Alive& alive, std::vector<uint32_t>& out) {
        out.clear();
        visit(p, [&](size_t c) {
            auto& list = cells_[c];
            list.erase(std::remove_if(list.begin(), list.end(), [&](uint32_t i) { return !alive(i); }),
                       list.end());
            for (uint32_t i : list)
                if (i >= first) out.push_back(i);
        });
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

private:
    static constexpr int max_cells_per_side = 1024;

    int cell_x(double x) const { return clamp_cell((x - x0_) / cell_, nx_); }
    int cell_y(double y) const { return clamp_cell((y - y0_) / cell_, ny_); }
    static int clamp_cell(double f, int n) {
        if (!(f >= 0)) return 0;
        if (f >= n - 1) return n - 1;
        return static_cast<int>(f);
    }

    template <class F>
    void visit(const Piece& p, F&& f) const {
        if (nx_ == 1 && ny_ == 1) {
            f(0);
            return;
        }
        const vector2dT d = p.b - p.a;
        const vector2dT from = p.a - d * 0.02, to = p.b + d * 0.02;
        const double reach = (to - from).abs();
        const int steps = std::isfinite(reach)
                              ? static_cast<int>(std::min<double>(4 * max_cells_per_side,
                                                                  std::ceil(reach / cell_) + 1))
                              : 1;
        int last = -1;
        for (int k = 0; k < steps; ++k) {
            const vector2dT s = from + (to - from) * (static_cast<double>(k) / steps);
            const vector2dT e = from + (to - from) * (static_cast<double>(k + 1) / steps);
            const int cx0 = cell_x(std::min(s.x, e.x) - margin_), cx1 = cell_x(std::max(s.x, e.x) + margin_);
            const int cy0 = cell_y(std::min(s.y, e.y) - margin_), cy1 = cell_y(std::max(s.y, e.y) + margin_);
            for (int cy = cy0; cy <= cy1; ++cy)
                for (int cx = cx0; cx <= cx1; ++cx) {
                    const int c = cy * nx_ + cx;
                    // Neighbouring steps share cells; the lists drop the rest.
                    if (c == last) continue;
                    last = c;
                    f(static_cast<size_t>(c));
                }
        }
    }

    int nx_ = 1, ny_ = 1;
    double x0_ = 0, y0_ = 0, cell_ = 1, margin_ = 0;
    std::vector<std::vector<uint32_t>> cells_{1};
};

}  // namespace

std::string split_at_crossings(std::vector<DxfSegment>& segments, double size) {
    std::vector<Piece> all;
    all.reserve(segments.size() * 2);
    for (const DxfSegment& s : segments) {
        Piece p{{s.x0, s.y0}, {s.x1, s.y1}, s.letter};
        p.zero = p.a == p.b;
        all.push_back(p);
    }

    CellGrid grid(all, size);
    std::vector<uint32_t> mark(all.size(), 0);  // every B below it passed over with this A
    std::set<uint32_t> pending;                 // may still meet a B at or after its mark
    for (uint32_t i = 0; i < all.size(); ++i) {
        if (all[i].zero) continue;
        grid.add(i, all[i]);
        pending.insert(i);
    }

    std::vector<uint32_t> near, touching;
    auto is_alive = [&](uint32_t i) { return all[i].alive; };
    auto append = [&](const vector2dT& a, const vector2dT& b, char letter) {
        const auto index = static_cast<uint32_t>(all.size());
        Piece p{a, b, letter};
        p.zero = a == b;
        all.push_back(p);
        mark.push_back(0);
        if (p.zero) return;
        grid.add(index, p);
        pending.insert(index);
        // A segment made before this one has not been tested against it: it
        // must look again when this one would split something.
        grid.candidates(p, 0, is_alive, touching);
        for (uint32_t j : touching) {
            if (j == index) continue;
            const Piece& o = all[j];
            if (meet_segments(o.a, o.b, p.a, p.b, size).contact != SegmentContact::none) pending.insert(j);
        }
    };

    std::string log;
    // Each of n lines is split only where one of the n - 1 others crosses it
    // or ends on it: fewer than 3 n^2 splits in all. Beyond that, rounding
    // feeds itself (pieces far from the origin), which must not go on for ever.
    const double lines = static_cast<double>(pending.size());
    const double max_splits = 4 * lines * lines + 1024;
    double splits = 0;
    uint32_t cursor = 0;  // the scan over A goes on from here
    for (;;) {
        const auto next = pending.lower_bound(cursor);
        if (next == pending.end()) break;
        if (splits > max_splits) {
            log += "\nSplitting stopped after " + std::to_string(static_cast<uint64_t>(splits)) +
                   " splits: the crossings do not settle.\n";
            break;
        }
        const uint32_t ia = *next;
        if (!all[ia].alive) {  // split as a B meanwhile
            pending.erase(next);
            continue;
        }
        bool a_split = false;
        bool rescan = true;
        while (rescan && splits <= max_splits) {
            rescan = false;
            grid.candidates(all[ia], mark[ia], is_alive, near);
            for (uint32_t ib : near) {
                // Copies: append() may move the storage.
                const Piece A = all[ia], B = all[ib];
                const SegmentMeeting m = meet_segments(A.a, A.b, B.a, B.b, size);
                if (m.contact == SegmentContact::none) continue;
                const vector2dT p =
                    m.contact == SegmentContact::touch_a ? A.a + (A.b - A.a) * m.ta : B.a + (B.b - B.a) * m.tb;
                // Far from the origin a point inside may round onto an end:
                // its pieces would be the segment again, split for ever.
                const bool cuts_a = m.contact != SegmentContact::touch_b && p != A.a && p != A.b;
                const bool cuts_b = m.contact != SegmentContact::touch_a && p != B.a && p != B.b;
                if (cuts_a && cuts_b) {
                    log += "X ";
                    all[ia].alive = all[ib].alive = false;
                    append(A.a, p, A.letter);
                    append(p, A.b, A.letter);
                    append(B.a, p, B.letter);
                    append(p, B.b, B.letter);
                    a_split = true;
                } else if (cuts_a) {
                    log += "Ta";
                    all[ia].alive = false;
                    append(A.a, p, A.letter);
                    append(p, A.b, A.letter);
                    a_split = true;
                } else if (cuts_b) {
                    log += "Tb";
                    all[ib].alive = false;
                    append(B.a, p, B.letter);
                    append(p, B.b, B.letter);
                    // Every B before this one passed; go on with the same A.
                    mark[ia] = ib + 1;
                    rescan = true;
                } else {
                    continue;
                }
                ++splits;
                break;
            }
        }
        pending.erase(ia);
        if (a_split) {
            cursor = 0;  // start over from the first A
        } else {
            mark[ia] = static_cast<uint32_t>(all.size());
            cursor = ia + 1;
        }
    }

    segments.clear();
    for (const Piece& p : all)
        if (p.alive) segments.push_back({p.a.x, p.a.y, p.b.x, p.b.y, p.letter});
    return log;
}

}  // namespace plm
