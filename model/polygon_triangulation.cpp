// Cutting a polygon loop into triangles.
//
// Each round looks at one loop from its first side e on. Over the sides q =
// e, e.next, ... it looks for a triangle whose other two sides are diagonals:
// its apex P is the corner that subtends the largest angle over q (the first
// in loop order of equal ones) among those joined to both ends of q by a
// diagonal, and the first q whose best angle is positive is cut. That splits
// the loop into the triangle, the part from P back to the tail of q (cut
// first, as a loop of its own) and the part from the head of q to P (the next
// round, starting at the new diagonal). Where no side has such a triangle (a
// quadrilateral always) an ear is cut, the one at the last side first; where
// there is no ear either, the last side's best apex is taken.
//
// A diagonal must lie in the interior cone at both ends and cross no side of
// the loop; all tests are made about the loop's own Newell normal, with a
// tolerance from its own extent, so they are recomputed in every round. The
// rounds are those of the facet's triangulation in the model, and every
// decision is computed exactly as there: the search is only spared work. Plane
// geometry with an error bound settles the signs that are clear, and the angle
// itself is evaluated exactly only for the candidates a cheap estimate leaves
// in the running.
//
// An outline that is not simple in its plane, or spans no plane, has no inside
// for these tests: the search would find few diagonals, at cubic cost, and cut
// arbitrary ears. It is halved instead, by a diagonal from the head of its
// first side to the corner half way round, and each half likewise: a split
// costs the model (split_face) the size of the two halves and the fans of its
// two corners, where cutting ears one by one would cost the whole rest, and a
// fan's corner all of its diagonals, every time.
#include "model/polygon_triangulation.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <limits>
#include <vector>

#include "core/constants.h"
#include "linalg/vector2d.h"
#include "model/model.h"
#include "model/outline_simplicity.h"

namespace plm {
namespace {

using vec = vector3dT<double>;
using P2 = vector2dT;

double l1(const vec& v) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z); }

// Half-edge links of the loop and of the new edges, as split_face makes them.
class Links {
public:
    explicit Links(int n) : head(n), next(n), prev(n) {
        for (int i = 0; i < n; ++i) {
            head[i] = i;
            next[i] = i + 1 < n ? i + 1 : 0;
            prev[i] = i > 0 ? i - 1 : n - 1;
        }
    }

    // The new half-edge in the new facet (ending at the head of e0).
    int split(int e0, int e1) {
        splits.push_back({e0, e1});
        const int b = add(head[e1]);
        const int q = add(head[e0]);
        const int n0 = next[e0], n1 = next[e1];
        link(b, n1);
        link(e0, b);
        link(q, n0);
        link(e1, q);
        return q;
    }

    std::vector<int> head, next, prev;
    std::vector<PolygonSplit> splits;

private:
    int add(int corner) {
        head.push_back(corner);
        next.push_back(-1);
        prev.push_back(-1);
        return static_cast<int>(head.size()) - 1;
    }
    void link(int a, int b) {
        next[a] = b;
        prev[b] = a;
    }
};

// The facet normal a split leaves on a facet whose half-edge is h, as the
// facet's own update computes it: from the corner at the tail of h, kept when
// that corner spans no plane.
vec facet_normal_at(const Links& l, const std::vector<vec>& pos, int h, const vec& before) {
    auto side = [&](int x) { return pos[l.head[x]] - pos[l.head[l.prev[x]]]; };
    const vec a = 0.5 * side(l.prev[h]).cross(side(h));
    const double len = a.abs();
    return len > 0 && std::isfinite(len) ? a / len : before;
}

// The arc tangent of y >= 0 over x, cheaply: reduced to an argument below
// tan(pi / 12), where six terms of the series are within a relative 1e-8.
// The error is relative to the angle's distance from 0, pi / 2 or pi.
double quick_atan2(double y, double x) {
    constexpr double sqrt3 = 1.7320508075688772;
    const double ax = std::fabs(x);
    double t = std::min(y, ax) / std::max(y, ax);
    double base = 0;
    if (t > 0.2679491924311227) {
        t = (t * sqrt3 - 1) / (t + sqrt3);
        base = pi / 6;
    }
    const double s = t * t;
    double r = base + t * (1 + s * (-1.0 / 3 + s * (1.0 / 5 + s * (-1.0 / 7 + s * (1.0 / 9 + s * (-1.0 / 11))))));
    if (y > ax) r = pi / 2 - r;
    if (x < 0) r = pi - r;
    return r;
}

// sigma(A - P, B - P), with the angle's arc tangent approximated.
double estimate(const vec& n, const vec& A, const vec& B, const vec& P) {
    const vec a = A - P, b = B - P;
    const vec axis = a.cross(b);
    const double len = axis.abs();
    return len > 0 ? quick_atan2(len, a.dot(b)) * (n.dot(axis) / len) : 0;
}

// How far an estimate x may be from the exact score: relative to the angle's
// distance from 0 or pi (which |x| understates by at most the factor
// between them), plus roundings far below 1e-14.
double estimate_error(double x) {
    const double a = std::fabs(x);
    return 1.01 * 5e-8 * std::min(a, std::max(0.0, pi - a)) + 1e-14;
}

struct Cut {
    int q;  // position of the side cut off
    int s;  // position of the side whose head is the apex
};

// One loop seen in its own plane; positions are indices into the loop from
// its first side.
class Round {
public:
    Round(const std::vector<vec>& pos, const std::vector<int>& vertex) : pos_(pos), vertex_(vertex) {}

    void load(const Links& l, int e, const vec& facet_normal);
    int size() const { return k_; }
    int half_edge(int i) const { return he_[i]; }
    // The loop's corners in its plane; true when the normal came from them.
    const std::vector<P2>& flat() const { return F_; }
    bool own_normal() const { return own_normal_; }
    // Four corners, all convex, with a diagonal from corner 2 to corner 0:
    // no side has a triangle of two diagonals, so a round cuts the ear at
    // the last side, across that diagonal.
    bool convex_quad() {
        return k_ == 4 && convex(0) && convex(1) && convex(2) && convex(3) && diagonal_ok(2, 0);
    }

    Cut choose_cut();

private:
    struct Candidate {
        double score;  // estimated, then exact
        int order;     // place after q along the loop
        int p;
    };

    int prev(int i) const { return i > 0 ? i - 1 : k_ - 1; }
    int next(int i) const { return i + 1 < k_ ? i + 1 : 0; }

    // Side c (from corner c - 1 to c) in space and in the plane; a bound of
    // a corner's distance from the origin.
    vec side(int c) const { return P_[c] - P_[prev(c)]; }
    P2 side2(int c) const {
        const vec s = side(c);
        return {s.dot(u_), s.dot(v_)};
    }
    double size(int i) const { return l1(P_[i]); }

    // Signed angle from a to b about the normal.
    double sigma(const vec& a, const vec& b) const { return n_.dot(rotation_vector(a, b)); }
    // Signs of sigma. The plane cross product of the projections decides
    // all but near-parallel pairs: with (u, v, n) orthonormal it is n . (a x b),
    // and the roundings of the projections and of the angle's own evaluation
    // stay far below 1e-13 times the product of the vectors' length bounds
    // (sums of absolute coordinates). What it leaves open is computed.
    int plane_sign(double s, double bound) const {
        return plane_ok_ && bound > 1e-290 ? (s > bound) - (s < -bound) : 0;
    }
    static int sign_of(double x) { return (x > 0) - (x < 0); }
    // sigma(P[to] - P[from], side c)
    int sign_to_side(int from, int to, int c) const {
        const int s = plane_sign((F_[to] - F_[from]).cross(side2(c)), 1e-13 * (size(from) + size(to)) * l1(side(c)));
        return s != 0 ? s : sign_of(sigma(P_[to] - P_[from], side(c)));
    }
    // sigma(P[r] - P[p], P[q] - P[p]): the apex p on the inner side of r, q
    int sign_apex(int r, int q, int p) const {
        const int s = plane_sign((F_[r] - F_[p]).cross(F_[q] - F_[p]),
                                 1e-13 * (size(r) + size(p)) * (size(q) + size(p)));
        return s != 0 ? s : sign_of(sigma(P_[r] - P_[p], P_[q] - P_[p]));
    }
    bool convex(int c) {
        if (convex_[c] < 0) {
            const int s = plane_sign(side2(c).cross(side2(next(c))), 1e-13 * l1(side(c)) * l1(side(next(c))));
            convex_[c] = (s != 0 ? s : sign_of(sigma(side(c), side(next(c))))) > 0;
        }
        return convex_[c] != 0;
    }
    // At the corner c the diagonal direction d = P[to] - P[from] (or -d,
    // sign -1) must lie inside the corner: both sides agree at a convex
    // corner, one suffices at a reflex one.
    bool end_ok(int c, int from, int to, int sign) {
        const bool s1 = sign * sign_to_side(from, to, c) > 0;
        if (convex(c) && !s1) return false;
        if (!convex(c) && s1) return true;
        return sign * sign_to_side(from, to, next(c)) > 0;
    }
    bool cone_ok(int a, int b) { return end_ok(a, a, b, -1) && end_ok(b, a, b, +1); }
    bool crosses(int a, int b) const;
    bool diagonal_ok(int a, int b) { return cone_ok(a, b) && !crosses(a, b); }
    double score(int q, int p) const { return sigma(P_[prev(q)] - P_[p], P_[q] - P_[p]); }

    // Marks in estimate_ the apexes p over P[r] P[q] on the inner side of q
    // with +inf, those outside with -inf, and NaN where the plane leaves the
    // sign open; returns how many are not outside.
    int screen_inner(int r, int q);
    // Narrows the marks to the cone at the corner `from` (its sides s1 and s2,
    // as in end_ok with sign -1).
    int screen_cone(int from, int s1, int s2);
    // The best apex over the side at q with a positive score, or -1.
    int best_positive_apex(int q);
    // The best apex over q whatever its score; q + 1 (score -pi) if none.
    int best_apex(int q, double& best);

    bool segments_meet(const P2& a, const P2& b, const P2& c, const P2& d) const;

    const std::vector<vec>& pos_;
    const std::vector<int>& vertex_;
    int k_ = 0;
    std::vector<int> he_, vid_;
    std::vector<vec> P_;
    std::vector<P2> F_;
    std::vector<double> estimate_;
    std::vector<signed char> convex_;  // -1 until known
    std::vector<Candidate> heap_, pool_;
    vec n_, u_, v_;
    double eps_ = 0, extent_ = 0;
    double shortest_side_ = 0;  // in the plane
    bool own_normal_ = false;
    bool plane_ok_ = false;  // the plane bounds hold
};

void Round::load(const Links& l, int e, const vec& facet_normal) {
    he_.clear();
    for (int h = e;;) {
        he_.push_back(h);
        h = l.next[h];
        if (h == e) break;
    }
    k_ = static_cast<int>(he_.size());
    P_.resize(k_);
    vid_.resize(k_);
    for (int i = 0; i < k_; ++i) {
        const int corner = l.head[he_[i]];
        P_[i] = pos_[corner];
        vid_[i] = vertex_[corner];
    }

    // The outline: Newell normal about the centroid, in-plane axes, tolerance.
    vec c{0, 0, 0};
    for (const vec& p : P_) c += p;
    c /= static_cast<double>(k_);
    vec n{0, 0, 0};
    for (int i = 0; i < k_; ++i) n += (P_[prev(i)] - c).cross(P_[i] - c);
    own_normal_ = n.abs2() > 0 && std::isfinite(n.abs2());
    n_ = own_normal_ ? n / n.abs() : facet_normal;
    const vec ref = std::fabs(n_.x) < 0.9 ? vec{1, 0, 0} : vec{0, 1, 0};
    u_ = n_.cross(ref);
    if (u_.abs2() > 0) u_ /= u_.abs();
    v_ = n_.cross(u_);
    // The largest distance (of the largest square: the root is monotone).
    double extent = 0;
    for (const vec& p : P_) extent = std::max(extent, (p - c).abs2());
    extent = std::sqrt(extent);
    eps_ = 1e-12 * extent * extent;
    extent_ = extent;
    plane_ok_ = own_normal_ && std::isfinite(extent);

    F_.resize(k_);
    for (int i = 0; i < k_; ++i) F_[i] = {P_[i].dot(u_), P_[i].dot(v_)};
    double shortest = HUGE_VAL;
    for (int i = 0; i < k_; ++i) shortest = std::min(shortest, (F_[i] - F_[prev(i)]).abs2());
    shortest_side_ = std::sqrt(shortest);
    convex_.assign(k_, -1);
}

// Crossing or touching, with a tolerance: a diagonal through a corner is no
// diagonal.
bool Round::segments_meet(const P2& a, const P2& b, const P2& c, const P2& d) const {
    auto orient = [](const P2& o, const P2& p, const P2& r) { return (p - o).cross(r - o); };
    // r lies on the closed segment op (op and r collinear).
    auto within = [](const P2& o, const P2& p, const P2& r) {
        const double t = (r - o).dot(p - o);
        return t >= 0 && t <= (p - o).abs2();
    };
    const double d1 = orient(a, b, c), d2 = orient(a, b, d);
    const double d3 = orient(c, d, a), d4 = orient(c, d, b);
    auto opposite = [&](double x, double y) { return (x > eps_ && y < -eps_) || (x < -eps_ && y > eps_); };
    if (opposite(d1, d2) && opposite(d3, d4)) return true;
    if (std::fabs(d1) <= eps_ && within(a, b, c)) return true;
    if (std::fabs(d2) <= eps_ && within(a, b, d)) return true;
    if (std::fabs(d3) <= eps_ && within(c, d, a)) return true;
    if (std::fabs(d4) <= eps_ && within(c, d, b)) return true;
    return false;
}

// The diagonal between the corners at a and b meets a side of the loop other
// than those at its own vertices.
bool Round::crosses(int a, int b) const {
    const int va = vid_[a], vb = vid_[b];
    const P2 pa = F_[a], pb = F_[b];
    // segments_meet needs the sides within the tolerance over the shorter
    // one's length of each other (plus roundings): sides farther apart are
    // passed over by their boxes.
    const double length = (pb - pa).abs();
    const double reach = (length > 0 ? eps_ / std::min(length, shortest_side_) : HUGE_VAL) + 1e-9 * extent_;
    const double x0 = std::min(pa.x, pb.x) - reach, x1 = std::max(pa.x, pb.x) + reach;
    const double y0 = std::min(pa.y, pb.y) - reach, y1 = std::max(pa.y, pb.y) + reach;
    for (int j = 0; j < k_; ++j) {
        const int i = prev(j);
        const P2& c = F_[i];
        const P2& d = F_[j];
        if ((c.x < x0 && d.x < x0) || (c.x > x1 && d.x > x1) || (c.y < y0 && d.y < y0) || (c.y > y1 && d.y > y1))
            continue;
        const int t = vid_[i], s = vid_[j];
        if (t == va || t == vb || s == va || s == vb) continue;
        if (segments_meet(pa, pb, c, d)) return true;
    }
    return false;
}

// Plain passes over all apexes with the arithmetic of plane_sign(), for
// sign_apex() and sign_to_side(): +inf stays, -inf for a clear no, NaN where
// the plane leaves the sign open.
int Round::screen_inner(int r, int q) {
    estimate_.resize(k_);
    const P2 fa = F_[r], fb = F_[q];
    const double size_a = size(r), size_b = size(q);
    int kept = 0;
    for (int p = 0; p < k_; ++p) {
        const double size_p = size(p);
        const double inner = (fa - F_[p]).cross(fb - F_[p]);
        const double bound = 1e-13 * (size_a + size_p) * (size_b + size_p);
        const bool clear = plane_ok_ && bound > 1e-290;
        const bool out = clear && inner < -bound;
        estimate_[p] = out ? -HUGE_VAL : clear && inner > bound ? HUGE_VAL : std::numeric_limits<double>::quiet_NaN();
        kept += !out;
    }
    return kept;
}

int Round::screen_cone(int from, int s1, int s2) {
    const P2 w1 = side2(s1), w2 = side2(s2), wf = F_[from];
    const double size_w1 = l1(side(s1)), size_w2 = l1(side(s2)), size_f = size(from);
    int kept = 0;
    for (int p = 0; p < k_; ++p) {
        const double size_p = size(p);
        const P2 d = F_[p] - wf;
        const double e1 = d.cross(w1), e2 = d.cross(w2);
        const double b1 = 1e-13 * (size_f + size_p) * size_w1, b2 = 1e-13 * (size_f + size_p) * size_w2;
        const bool clear = plane_ok_ && b1 > 1e-290 && b2 > 1e-290;
        const bool out = estimate_[p] == -HUGE_VAL || (clear && (e1 > b1 || e2 > b2));
        const bool in = clear && e1 < -b1 && e2 < -b2;
        if (out)
            estimate_[p] = -HUGE_VAL;
        else if (!in)
            estimate_[p] = std::numeric_limits<double>::quiet_NaN();
        kept += !out;
    }
    return kept;
}

// Every apex gets a cheap estimate first; the exact scores are computed from
// the highest estimate down, until the best exact score beats what any
// estimate left could still be, and its diagonals cross nothing.
int Round::best_positive_apex(int q) {
    const int r = prev(q);
    // The cone of a sharp convex corner rules out most apexes at once, so its
    // two sides are tested with the estimate; the other cone tests wait for
    // the few apexes that come up for the exact score.
    struct Wall {
        int from, side;
    };
    Wall walls[4];
    int n_walls = 0;
    for (int c : {q, r})
        if (convex(c) && side2(c).dot(side2(next(c))) < 0)
            for (int side : {c, next(c)}) walls[n_walls++] = {c, side};
    int kept = screen_inner(r, q);
    for (int w = 0; w < n_walls && kept > 0; w += 2) kept = screen_cone(walls[w].from, walls[w].side, walls[w + 1].side);
    if (kept == 0) return -1;
    for (int p = 0; p < k_; ++p)
        if (estimate_[p] == HUGE_VAL) estimate_[p] = estimate(n_, P_[r], P_[q], P_[p]);
    // Signs the plane left open.
    for (int p = 0; p < k_; ++p) {
        if (!std::isnan(estimate_[p])) continue;
        bool in = sign_apex(r, q, p) > 0;
        for (int w = 0; in && w < n_walls; ++w) in = sign_to_side(walls[w].from, p, walls[w].side) < 0;
        estimate_[p] = in ? estimate(n_, P_[r], P_[q], P_[p]) : -HUGE_VAL;
    }
    estimate_[q] = estimate_[r] = -HUGE_VAL;
    double top = -HUGE_VAL;
    for (double x : estimate_) top = std::max(top, x);
    if (top == -HUGE_VAL) return -1;

    // Near the top first; the others only when all of those fail.
    auto most = [](double x) { return x + estimate_error(x); };
    const double cut = top - 2 * estimate_error(top);
    auto by_estimate = [](const Candidate& x, const Candidate& y) { return x.score < y.score; };
    auto by_score = [](const Candidate& x, const Candidate& y) {
        return x.score < y.score || (x.score == y.score && x.order > y.order);
    };
    auto gather = [&](bool near) {
        for (int p = 0; p < k_; ++p) {
            const double x = estimate_[p];
            if (x > -HUGE_VAL && (x >= cut) == near) heap_.push_back({x, p > q ? p - q : p - q + k_, p});
        }
        std::make_heap(heap_.begin(), heap_.end(), by_estimate);
    };
    heap_.clear();
    pool_.clear();
    gather(true);
    double rest = most(cut);  // bound of the estimates not gathered
    for (;;) {
        for (;;) {
            const double limit = std::max(heap_.empty() ? -HUGE_VAL : most(heap_.front().score), rest);
            if (!pool_.empty() && pool_.front().score > limit) break;
            if (heap_.empty()) {
                if (rest == -HUGE_VAL) break;
                gather(false);
                rest = -HUGE_VAL;
                continue;
            }
            std::pop_heap(heap_.begin(), heap_.end(), by_estimate);
            Candidate c = heap_.back();
            heap_.pop_back();
            if (sign_apex(r, q, c.p) <= 0 || !cone_ok(q, c.p) || !cone_ok(r, c.p)) continue;
            c.score = score(q, c.p);
            if (!(c.score > 0)) continue;
            pool_.push_back(c);
            std::push_heap(pool_.begin(), pool_.end(), by_score);
        }
        if (pool_.empty()) return -1;
        const Candidate best = pool_.front();
        if (!crosses(r, best.p) && !crosses(q, best.p)) return best.p;
        std::pop_heap(pool_.begin(), pool_.end(), by_score);
        pool_.pop_back();
    }
}

int Round::best_apex(int q, double& best) {
    const int r = prev(q);
    int s = next(q);
    best = -pi;
    for (int p = next(q); p != r; p = next(p)) {
        if (!cone_ok(r, p) || !cone_ok(q, p)) continue;
        const double x = score(q, p);
        if (x > best && !crosses(r, p) && !crosses(q, p)) {
            best = x;
            s = p;
        }
    }
    return s;
}

Cut Round::choose_cut() {
    for (int q = 0; q < k_; ++q) {
        const int p = best_positive_apex(q);
        if (p >= 0) return {q, p};
    }
    // No triangle with two diagonals (every quad, some polygons): cut an ear,
    // the one at the last side first, then the others in loop order. An ear
    // needs a convex corner and a diagonal across it.
    for (int j = 0; j < k_; ++j) {
        const int q = j == 0 ? k_ - 1 : j - 1;
        if (convex(q) && diagonal_ok(prev(q), next(q))) return {q, next(q)};
    }
    // Degenerate outline: the last side with its best apex.
    double best = 0;
    const int q = k_ - 1;
    return {q, best_apex(q, best)};
}

// The loop of k corners from side e on, halved until only triangles are left:
// the part with e first, then the new facet, each from the side after the new
// edge, so that no corner gathers the diagonals (every split updates the fan
// of both its corners).
void cut_halves(Links& l, int e, int k) {
    struct Loop {
        int e, k;
    };
    std::vector<Loop> loops{{e, k}};
    while (!loops.empty()) {
        const Loop loop = loops.back();
        loops.pop_back();
        if (loop.k <= 3) continue;
        const int half = loop.k / 2;
        int far = loop.e;
        for (int i = 0; i < half; ++i) far = l.next[far];
        const int q = l.split(loop.e, far);
        loops.push_back({l.next[q], half + 1});
        loops.push_back({l.next[loop.e], loop.k - half + 1});
    }
}

// A large simple outline, cut ear by ear in its plane: the rounds above look
// at the whole loop for every triangle, which costs the square of its size.
// An ear is a convex corner whose triangle holds no reflex corner; the reflex
// corners are found through a grid over the outline, so that a test looks at
// the few near the triangle. The corners are looked at in rounds, and a
// corner whose neighbour was cut waits for the next round: a round over a
// convex outline cuts every other corner, and no corner gathers the
// diagonals where the outline leaves a choice. Each ear is the
// new facet of its split, so that the model's split touches only the ear.
// Where no ear is left (an outline degenerate within the roundings), the
// rest is halved.
class EarClipper {
public:
    EarClipper(const std::vector<P2>& flat, const std::vector<int>& vertex) : F_(flat), vid_(vertex) {}

    void cut(Links& l) {
        const int n = static_cast<int>(F_.size());
        prev_.resize(n);
        next_.resize(n);
        in_edge_.resize(n);
        alive_.assign(n, 1);
        for (int i = 0; i < n; ++i) {
            prev_[i] = i > 0 ? i - 1 : n - 1;
            next_[i] = i + 1 < n ? i + 1 : 0;
            in_edge_[i] = i;  // side i ends at corner i
        }
        P2 lo = F_[0], hi = F_[0];
        double size = 0;
        for (const P2& p : F_) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        size = std::max(hi.x - lo.x, hi.y - lo.y);
        eps_ = 1e-14 * size * size;
        reflex_.assign(n, 0);
        int reflex_count = 0;
        for (int i = 0; i < n; ++i) reflex_count += reflex_[i] = !convex(i);
        // About one reflex corner per cell.
        cells_ = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(reflex_count))));
        lo_ = lo;
        cell_ = std::max(size / cells_, 1e-300);
        grid_.assign(static_cast<size_t>(cells_) * cells_, {});
        for (int i = 0; i < n; ++i)
            if (reflex_[i]) grid_[cell_of(F_[i])].push_back(i);

        // Rounds: a corner next to an ear cut in this round waits for the
        // next one, so that the cuts spread over the outline.
        std::vector<int> now(n), later;
        for (int i = 0; i < n; ++i) now[static_cast<size_t>(i)] = i;
        std::vector<unsigned> touched(n, 0);  // the round a neighbour was cut in
        std::vector<char> waiting(n, 0);      // in `later`
        std::vector<int> diagonals(n, 0);     // cut to so far
        unsigned round = 1;
        int left = n;
        while (left > 3) {
            if (now.empty()) {
                if (later.empty()) {
                    // Ears that a cut elsewhere made: look at every corner
                    // again, unless the last look found none.
                    if (!progress_) break;
                    progress_ = false;
                    for (int i = 0; i < n; ++i)
                        if (alive_[i]) later.push_back(i);
                }
                std::swap(now, later);
                later.clear();
                std::fill(waiting.begin(), waiting.end(), 0);
                // Taken from the back: the corners with the most diagonals
                // first, so that a corner the last rounds kept cutting to
                // is cut off itself before it becomes a fan's centre.
                std::stable_sort(now.begin(), now.end(), [&](int x, int y) { return diagonals[x] < diagonals[y]; });
                ++round;
                continue;
            }
            const int c = now.back();
            now.pop_back();
            if (!alive_[c]) continue;
            if (touched[c] == round) {
                if (!waiting[c]) later.push_back(c);
                waiting[c] = 1;
                continue;
            }
            if (!is_ear(c)) continue;
            const int a = prev_[c], b = next_[c];
            const int q = l.split(in_edge_[a], in_edge_[b]);
            in_edge_[b] = q - 1;  // the new side ending at b, left in the rest
            alive_[c] = 0;
            next_[a] = b;
            prev_[b] = a;
            --left;
            progress_ = true;
            for (int x : {a, b}) {
                if (reflex_[x] && convex(x)) reflex_[x] = 0;
                touched[x] = round;
                ++diagonals[x];
                if (!waiting[x]) later.push_back(x);
                waiting[x] = 1;
            }
        }
        if (left > 3) {
            int e = 0;
            while (!alive_[e]) ++e;
            cut_halves(l, in_edge_[e], left);
        }
    }

private:
    double turn(int a, int c, int b) const { return (F_[c] - F_[a]).cross(F_[b] - F_[c]); }
    bool convex(int c) const { return turn(prev_[c], c, next_[c]) > eps_; }

    size_t cell_of(const P2& p) const {
        const auto at = [&](double x) {
            return std::clamp(static_cast<int>((x - 0) / cell_), 0, cells_ - 1);
        };
        return static_cast<size_t>(at(p.y - lo_.y)) * cells_ + static_cast<size_t>(at(p.x - lo_.x));
    }

    bool is_ear(int c) const {
        const int a = prev_[c], b = next_[c];
        if (!convex(c)) return false;
        const P2 &pa = F_[a], &pc = F_[c], &pb = F_[b];
        const double x0 = std::min({pa.x, pb.x, pc.x}), x1 = std::max({pa.x, pb.x, pc.x});
        const double y0 = std::min({pa.y, pb.y, pc.y}), y1 = std::max({pa.y, pb.y, pc.y});
        const size_t c0 = cell_of({x0, y0}), c1 = cell_of({x1, y1});
        const size_t i0 = c0 % cells_, j0 = c0 / cells_, i1 = c1 % cells_, j1 = c1 / cells_;
        for (size_t j = j0; j <= j1; ++j)
            for (size_t i = i0; i <= i1; ++i)
                for (int r : grid_[j * cells_ + i]) {
                    if (!alive_[r] || !reflex_[r] || r == a || r == b || r == c) continue;
                    if (vid_[r] == vid_[a] || vid_[r] == vid_[b] || vid_[r] == vid_[c]) continue;
                    const P2& p = F_[r];
                    if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1) continue;
                    // Inside or on the triangle a, c, b (counter-clockwise).
                    if ((pc - pa).cross(p - pa) >= -eps_ && (pb - pc).cross(p - pc) >= -eps_ &&
                        (pa - pb).cross(p - pb) >= -eps_)
                        return false;
                }
        return true;
    }

    const std::vector<P2>& F_;
    const std::vector<int>& vid_;
    std::vector<int> prev_, next_, in_edge_;
    std::vector<char> alive_, reflex_;
    std::vector<std::vector<int>> grid_;
    P2 lo_{0, 0};
    double cell_ = 1, eps_ = 0;
    int cells_ = 1;
    bool progress_ = true;
};

// Above this many corners a simple outline is cut by ears (EarClipper).
constexpr int ear_clipping_from = 1024;

}  // namespace

std::vector<PolygonSplit> triangulate_polygon(const PolygonLoop& loop) {
    const int n = static_cast<int>(loop.corners.size());
    if (n <= 3) return {};
    std::vector<int> vertex = loop.vertex;
    if (static_cast<int>(vertex.size()) != n) {
        vertex.resize(n);
        for (int i = 0; i < n; ++i) vertex[i] = i;
    }
    Links links(n);
    links.splits.reserve(n - 3);
    Round round(loop.corners, vertex);
    round.load(links, 0, loop.normal);
    // A convex quad is cut from the head of side 0 to that of side 2, as a
    // round would cut it (the ear at its last side) and as halving would if
    // the simplicity test failed it: the test and the search are spared, and
    // a drawing of a million quads loads that much faster.
    if (round.own_normal() && round.convex_quad()) {
        links.split(0, 2);
        return links.splits;
    }
    if (!round.own_normal() || !outline_is_simple(round.flat())) {
        cut_halves(links, 0, n);
        return links.splits;
    }
    if (n > ear_clipping_from) {
        EarClipper(round.flat(), vertex).cut(links);
        return links.splits;
    }

    // A round either continues with the part after its cut, or first cuts the
    // part before it (depth first), then makes the pending second split.
    struct Task {
        int e;        // first side of the loop to cut, or the pending split's
        int s;        // >= 0: the pending split (e, s)
        vec normal;   // the facet's stored normal
    };
    std::vector<Task> tasks{{0, -1, loop.normal}};
    bool loaded = true;
    while (!tasks.empty()) {
        Task t = tasks.back();
        tasks.pop_back();
        if (t.s >= 0) {
            const int q = links.split(t.e, t.s);
            tasks.push_back({q, -1, facet_normal_at(links, loop.corners, q, t.normal)});
            continue;
        }
        if (!loaded) round.load(links, t.e, t.normal);
        loaded = false;
        if (round.size() <= 3) continue;
        const Cut cut = round.choose_cut();
        const int q = round.half_edge(cut.q);
        const int s = round.half_edge(cut.s);
        const int r = links.prev[q];
        const bool ear = s == links.next[q];
        if (s != links.prev[r]) {
            const int rest = links.split(s, r);
            const vec rest_normal = facet_normal_at(links, loop.corners, rest, t.normal);
            const vec normal = facet_normal_at(links, loop.corners, s, t.normal);
            if (!ear) tasks.push_back({q, s, normal});
            tasks.push_back({rest, -1, rest_normal});
        } else if (!ear) {
            tasks.push_back({q, s, t.normal});
        }
    }
    return links.splits;
}

}  // namespace plm
