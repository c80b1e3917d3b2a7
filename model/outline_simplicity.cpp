#include "model/outline_simplicity.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace plm {
namespace {

using P2 = vector2dT;

int sign(double v) { return (v > 0) - (v < 0); }

int orientation(const P2& a, const P2& b, const P2& c) { return sign((b - a).cross(c - a)); }

bool before(const P2& a, const P2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

// c, collinear with ab, lies on the closed segment ab.
bool on_segment(const P2& a, const P2& b, const P2& c) {
    return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
           c.y <= std::max(a.y, b.y);
}

bool segments_meet(const P2& a, const P2& b, const P2& c, const P2& d) {
    const int o1 = orientation(a, b, c), o2 = orientation(a, b, d);
    const int o3 = orientation(c, d, a), o4 = orientation(c, d, b);
    if (o1 * o2 < 0 && o3 * o4 < 0) return true;
    return (o1 == 0 && on_segment(a, b, c)) || (o2 == 0 && on_segment(a, b, d)) ||
           (o3 == 0 && on_segment(c, d, a)) || (o4 == 0 && on_segment(c, d, b));
}

class Sweep {
public:
    explicit Sweep(const std::vector<P2>& pts) : pts_(pts), n_(static_cast<int>(pts.size())) {}

    bool simple() {
        for (int i = 0; i < n_; ++i)
            if (pts_[i] == pts_[next(i)]) return false;
        // Side i runs from corner i to corner i + 1; it enters the sweep at
        // its first end in sweep order and leaves at its last. At one point
        // sides leave before others enter.
        struct Event {
            P2 at;
            bool enter;
            int side;
        };
        std::vector<Event> events;
        events.reserve(2 * n_);
        for (int i = 0; i < n_; ++i) {
            events.push_back({first(i), true, i});
            events.push_back({last(i), false, i});
        }
        std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
            if (a.at != b.at) return before(a.at, b.at);
            if (a.enter != b.enter) return !a.enter;
            return a.side < b.side;
        });
        // A point where more than two sides end is a corner met twice: at one
        // point sides leave before others enter, so the sweep would not see it.
        for (size_t i = 0, j = 0; i < events.size(); i = j) {
            while (j < events.size() && events[j].at == events[i].at) ++j;
            if (j - i > 2) return false;
        }
        auto below = [this](int s, int t) { return lower(s, t); };
        std::set<int, decltype(below)> active(below);
        std::vector<std::set<int, decltype(below)>::iterator> place(n_);
        for (const Event& ev : events) {
            at_ = ev.at;
            if (ev.enter) {
                overlap_ = false;
                const auto [it, fresh] = active.insert(ev.side);
                if (!fresh || overlap_) return false;
                place[ev.side] = it;
                if (it != active.begin() && conflict(*std::prev(it), ev.side)) return false;
                if (std::next(it) != active.end() && conflict(ev.side, *std::next(it))) return false;
            } else {
                const auto it = place[ev.side];
                if (it != active.begin() && std::next(it) != active.end() &&
                    conflict(*std::prev(it), *std::next(it)))
                    return false;
                active.erase(it);
            }
        }
        return true;
    }

private:
    int next(int i) const { return i + 1 == n_ ? 0 : i + 1; }
    P2 first(int i) const { return before(pts_[i], pts_[next(i)]) ? pts_[i] : pts_[next(i)]; }
    P2 last(int i) const { return before(pts_[i], pts_[next(i)]) ? pts_[next(i)] : pts_[i]; }

    // Height of side s where the sweep stands (a vertical side: at the point
    // of the sweep, within its span).
    double height(int s) const {
        const P2 a = first(s), b = last(s);
        if (a.x == b.x) return std::clamp(at_.y, a.y, b.y);
        return a.y + (b.y - a.y) * ((at_.x - a.x) / (b.x - a.x));
    }

    // Order just past the sweep point: by height, then by direction. Two
    // sides through one point in one direction overlap.
    bool lower(int s, int t) {
        if (s == t) return false;
        const double hs = height(s), ht = height(t);
        if (hs != ht) return hs < ht;
        const int turn = sign((last(s) - first(s)).cross(last(t) - first(t)));
        if (turn == 0) {
            overlap_ = true;
            return s < t;
        }
        return turn > 0;
    }

    bool conflict(int i, int j) const {
        if (next(i) == j) return overlap_past_corner(i, j);
        if (next(j) == i) return overlap_past_corner(j, i);
        return segments_meet(pts_[i], pts_[next(i)], pts_[j], pts_[next(j)]);
    }

    // Side j follows side i at their common corner b: they overlap when j
    // turns back along i.
    bool overlap_past_corner(int i, int j) const {
        const P2& a = pts_[i];
        const P2& b = pts_[j];
        const P2& d = pts_[next(j)];
        return orientation(a, b, d) == 0 && (a - b).dot(d - b) > 0;
    }

    const std::vector<P2>& pts_;
    int n_;
    P2 at_;
    bool overlap_ = false;
};

}  // namespace

bool outline_is_simple(const std::vector<vector2dT>& corners) {
    if (corners.size() < 3) return false;
    for (const P2& p : corners)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return Sweep(corners).simple();
}

}  // namespace plm
