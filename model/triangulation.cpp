// Splitting polygon facets into triangles inside their outline.
//
// Each round cuts off the triangle over one side q whose apex P subtends the
// largest angle, as long as both new sides are diagonals. The orientation
// comes from the loop's Newell normal: the stored facet normal is taken from
// one corner, which is reversed at a reflex corner and zero on a new facet.
// A diagonal must lie in the interior cone at both ends and cross no side of
// the loop; the cone test alone lets diagonals of an L-shape leave it.
#include "model/triangulation.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "core/constants.h"
#include "model/halfedge_walk.h"
#include "model/model.h"
#include "model/topology_edits.h"

namespace plm {
namespace {

using vec = vector3dT<double>;

vec head(const Edge* e) { return e->vert->pos; }
vec tail(const Edge* e) { return e->prev->vert->pos; }
// Directions from the positions: stored ones may predate the last move.
vec side(const Edge* e) { return head(e) - tail(e); }

// The loop of one facet, seen along its normal.
class Outline {
public:
    explicit Outline(const std::vector<Edge*>& loop) : loop_(loop) {
        vec c{0, 0, 0};
        for (const Edge* h : loop) c += head(h);
        c /= static_cast<double>(loop.size());
        vec n{0, 0, 0};
        for (const Edge* h : loop) n += (tail(h) - c).cross(head(h) - c);
        if (n.abs2() > 0 && std::isfinite(n.abs2())) {
            n_ = n / n.abs();
        } else {
            const Face* f = loop.front()->face;
            n_ = f ? f->normal : vec{0, 0, 0};
        }
        // In-plane axes for the crossing test.
        const vec ref = std::fabs(n_.x) < 0.9 ? vec{1, 0, 0} : vec{0, 1, 0};
        u_ = n_.cross(ref);
        if (u_.abs2() > 0) u_ /= u_.abs();
        v_ = n_.cross(u_);
        double extent = 0;
        for (const Edge* h : loop) extent = std::max(extent, (head(h) - c).abs());
        eps_ = 1e-12 * extent * extent;
    }

    // Signed angle from a to b about the normal.
    double sigma(const vec& a, const vec& b) const { return n_.dot(rotation_vector(a, b)); }

    // Diagonal from head(a) to head(b), both half-edges of the loop.
    bool diagonal_ok(const Edge* a, const Edge* b) const { return cone_ok(a, b) && !crosses(a, b); }

    // The interior-cone test at both ends (cheap; the crossing test is not).
    bool cone_ok(const Edge* a, const Edge* b) const {
        const vec d = head(b) - head(a);
        return end_ok(a, d, -1) && end_ok(b, d, +1);
    }

    bool crosses(const Edge* a, const Edge* b) const {
        const Vert* va = a->vert;
        const Vert* vb = b->vert;
        const auto pa = flat(head(a)), pb = flat(head(b));
        for (const Edge* h : loop_) {
            const Vert* t = h->prev->vert;
            const Vert* s = h->vert;
            if (t == va || t == vb || s == va || s == vb) continue;
            if (segments_meet(pa, pb, flat(tail(h)), flat(head(h)))) return true;
        }
        return false;
    }

    bool convex_at_head(const Edge* q) const { return sigma(side(q), side(q->next)) > 0; }

private:
    struct P2 {
        double x, y;
    };

    // At the head of c the diagonal direction d (or -d) must lie inside the
    // corner: both sides agree at a convex corner, one suffices at a reflex one.
    bool end_ok(const Edge* c, const vec& d, int sign) const {
        const double s1 = sign * sigma(d, side(c));
        const double s2 = sign * sigma(d, side(c->next));
        return convex_at_head(c) ? (s1 > 0 && s2 > 0) : (s1 > 0 || s2 > 0);
    }

    P2 flat(const vec& p) const { return {p.dot(u_), p.dot(v_)}; }

    static double orient(const P2& a, const P2& b, const P2& c) {
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    }
    // c lies on the closed segment ab (ab and c collinear).
    static bool within(const P2& a, const P2& b, const P2& c) {
        const double t = (c.x - a.x) * (b.x - a.x) + (c.y - a.y) * (b.y - a.y);
        const double l2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
        return t >= 0 && t <= l2;
    }
    // Crossing or touching, with a tolerance: a diagonal through a corner is
    // no diagonal.
    bool segments_meet(const P2& a, const P2& b, const P2& c, const P2& d) const {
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

    const std::vector<Edge*>& loop_;
    vec n_, u_, v_;
    double eps_ = 0;
};

struct Cut {
    Edge* q = nullptr;  // side of the triangle cut off
    Edge* s = nullptr;  // its apex is head(s)
};

// The apex over q subtending the largest angle among those joined to both
// ends of q by diagonals; q.next (score -pi) when there is none.
Edge* best_apex(const Outline& o, Edge* q, double& best) {
    Edge* r = q->prev;
    Edge* s = q->next;
    best = -pi;
    for (Edge* p = q->next; p != r; p = p->next) {
        if (!o.cone_ok(r, p) || !o.cone_ok(q, p)) continue;
        const vec P = head(p);
        const double score = o.sigma(tail(q) - P, head(q) - P);
        if (score > best && !o.crosses(r, p) && !o.crosses(q, p)) {
            best = score;
            s = p;
        }
    }
    return s;
}

Cut choose_cut(const Outline& o, const std::vector<Edge*>& loop) {
    Cut cut;
    for (Edge* q : loop) {
        double best = 0;
        cut = {q, best_apex(o, q, best)};
        if (best > 0) return cut;
    }
    // No triangle with two diagonals (every quad, some polygons): cut an ear,
    // the one at the last side first, then the others in loop order. An ear
    // needs a convex corner and a diagonal across it.
    std::vector<Edge*> order{loop.back()};
    order.insert(order.end(), loop.begin(), loop.end() - 1);
    for (Edge* q : order)
        if (o.convex_at_head(q) && o.diagonal_ok(q->prev, q->next)) return {q, q->next};
    // Degenerate outline: the last side with its best apex.
    return cut;
}

}  // namespace

void triangulate_face(Model& m, Edge* e) {
    if (e == nullptr || e->face == nullptr) return;
    for (;;) {
        const std::vector<Edge*> loop = walk::loop_of(e, m.edgelist.size());
        if (loop.size() <= 3 || loop.back()->next != e) return;
        const Outline outline(loop);
        const Cut cut = choose_cut(outline, loop);
        Edge* q = cut.q;
        Edge* s = cut.s;
        Edge* r = q->prev;
        if (s != r->prev) {
            Edge* rest = split_face(m, s, r);
            if (rest == nullptr) return;
            triangulate_face(m, rest);
        }
        if (s == q->next) return;
        e = split_face(m, q, s);
        if (e == nullptr) return;
    }
}

namespace {

// A search from anywhere in `region` flips nothing when every flat side of
// each of its facets is folded at most a right angle and leads to a facet of
// the region (so the search cannot leave it).
bool settled_facet(const Face& f, const std::unordered_set<const Face*>& region, size_t limit) {
    for (const Edge* h : walk::loop_of(f.edge, limit)) {
        if (h->type != edge_flat) continue;
        if (std::fabs(h->fold_angle) > pi / 2) return false;
        if (!h->pair || !h->pair->face || !region.count(h->pair->face)) return false;
    }
    return true;
}

}  // namespace

void triangulate_all(Model& m) {
    // Each search spreads over the whole flat region of its facet; repeating
    // it from every facet of a large region costs quadratic time (a loaded
    // sheet of flat edges). A region found settled is skipped until something
    // in it changes: its facet's own triangulation (checked piece by piece) or
    // a flip (update_all refreshes every fold angle, so everything is open
    // again). The outcome is that of searching from every facet.
    std::unordered_set<const Face*> settled;
    // Facets appended meanwhile are reached too; they are triangles.
    for (auto it = m.facelist.begin(); it != m.facelist.end(); ++it) {
        const auto before = std::prev(m.facelist.end());
        triangulate_face(m, it->edge);
        if (settled.count(&*it)) {
            std::vector<const Face*> pieces{&*it};
            for (auto n = std::next(before); n != m.facelist.end(); ++n) pieces.push_back(&*n);
            settled.insert(pieces.begin(), pieces.end());
            const bool still = std::all_of(pieces.begin(), pieces.end(), [&](const Face* f) {
                return settled_facet(*f, settled, m.edgelist.size());
            });
            if (still) continue;
            settled.clear();
        }
        std::unordered_set<const Face*> reached;
        if (flip_folded_diagonals(m, it->edge, &reached)) {
            settled.clear();
        } else if (std::all_of(reached.begin(), reached.end(),
                               [&](const Face* f) { return settled_facet(*f, reached, m.edgelist.size()); })) {
            settled.insert(reached.begin(), reached.end());
        }
    }
}

}  // namespace plm
