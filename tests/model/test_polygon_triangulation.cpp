// Triangulation of a polygon from its corner positions: the cuts are those of
// the former search on the mesh (kept below as the reference), made in the
// same order, so a facet ends in the same triangles, edges and facet order;
// the triangles tile a simple outline; an outline that is not simple in its
// plane, or has no plane, is halved.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/constants.h"
#include "model/halfedge_walk.h"
#include "model/model.h"
#include "model/outline_simplicity.h"
#include "model/polygon_triangulation.h"
#include "model/topology_edits.h"
#include "model/triangulation.h"
#include "tests/support/model_fixtures.h"

namespace {

using plm::Edge;
using plm::Model;
using plm::pi;
using plm::PolygonLoop;
using plm::PolygonSplit;
using plm::test::polygon_model;
using plm::test::Vec3;
using P2 = plm::vector2dT;

// ---------------------------------------------------------------------------
// The reference: the search as it was, cubic in the corners.
namespace reference {

using namespace plm;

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
            reference::triangulate_face(m, rest);
        }
        if (s == q->next) return;
        e = split_face(m, q, s);
        if (e == nullptr) return;
    }
}

}  // namespace reference

// ---------------------------------------------------------------------------
// Polygons

using Polygon = std::vector<Vec3>;

Vec3 tilted(const Vec3& p, double a) {
    return {p.x, std::cos(a) * p.y - std::sin(a) * p.z, std::sin(a) * p.y + std::cos(a) * p.z};
}

Polygon regular(int n, double radius = 1) {
    Polygon p;
    for (int i = 0; i < n; ++i) p.push_back({radius * std::cos(2 * pi * i / n), radius * std::sin(2 * pi * i / n), 0});
    return p;
}

// Corners at sorted random angles and random radii: simple, seen from the
// centre, when flat.
Polygon star_shaped(int n, std::mt19937& rng, double lift) {
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> angle(n);
    for (double& a : angle) a = 2 * pi * unit(rng);
    std::sort(angle.begin(), angle.end());
    Polygon p;
    for (double a : angle) {
        const double r = 0.2 + unit(rng);
        p.push_back({r * std::cos(a), r * std::sin(a), lift * (unit(rng) - 0.5)});
    }
    return p;
}

// Corners at sorted random angles, alternately far and near: spikes of
// random width, past which many a widest apex is seen.
Polygon random_spikes(int n, std::mt19937& rng) {
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> angle(n);
    for (double& a : angle) a = 2 * pi * unit(rng);
    std::sort(angle.begin(), angle.end());
    Polygon p;
    for (int i = 0; i < n; ++i) {
        const double r = i % 2 ? 0.05 + 0.2 * unit(rng) : 0.8 + 0.4 * unit(rng);
        p.push_back({r * std::cos(angle[i]), r * std::sin(angle[i]), 0});
    }
    return p;
}

// Alternately far and near corners: narrow spikes.
Polygon spiky_star(int n, double inner = 0.2) {
    Polygon p = regular(n);
    for (int i = 1; i < n; i += 2) p[i] = p[i] * inner;
    return p;
}

// Corners on a small integer grid: collinear runs, equal angles, corners on
// sides; rounding plays no part.
Polygon grid_star(int n, std::mt19937& rng) {
    std::uniform_int_distribution<int> radius(1, 4);
    Polygon p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * pi * i / n, r = radius(rng);
        p.push_back({std::round(2 * r * std::cos(a)), std::round(2 * r * std::sin(a)), 0});
    }
    return p;
}

Polygon comb(int teeth) {
    Polygon p{{0, 0, 0}, {2.0 * teeth, 0, 0}};
    for (int t = teeth; t > 0; --t) {
        p.push_back({2.0 * t, 3, 0});
        p.push_back({2.0 * t - 1, 1, 0});
    }
    p.push_back({0, 3, 0});
    return p;
}

// A long rectangle with a corner at every unit of its long sides.
Polygon strip(int n) {
    Polygon p;
    for (int i = 0; i < n / 2; ++i) p.push_back({double(i), 0, 0});
    for (int i = n / 2 - 1; i >= 0; --i) p.push_back({double(i), 1, 0});
    return p;
}

Polygon alternating_heights(int n, double h = 0.05) {
    Polygon p = regular(n);
    for (int i = 0; i < n; ++i) p[i].z = i % 2 ? h : -h;
    return p;
}

Polygon rotated_start(const Polygon& p, int start) {
    Polygon q(p.begin() + start, p.end());
    q.insert(q.end(), p.begin(), p.begin() + start);
    return q;
}

Vec3 newell_normal(const Polygon& p) {
    Vec3 n{0, 0, 0};
    for (size_t i = 0; i < p.size(); ++i) n += p[i].cross(p[(i + 1) % p.size()]);
    return n;
}

// Simple in the plane of its Newell normal.
bool simple_in_plane(const Polygon& p) {
    const Vec3 n = newell_normal(p);
    if (!(n.abs() > 0)) return false;
    const Vec3 w = n / n.abs();
    const Vec3 u0 = std::fabs(w.x) < 0.9 ? w.cross({1, 0, 0}) : w.cross({0, 1, 0});
    const Vec3 u = u0 / u0.abs(), v = w.cross(u);
    std::vector<P2> flat;
    for (const Vec3& c : p) flat.push_back({c.dot(u), c.dot(v)});
    return plm::outline_is_simple(flat);
}

std::vector<PolygonSplit> splits_of(const Polygon& p) {
    PolygonLoop loop;
    loop.corners = p;
    loop.normal = {0, 0, 1};
    return plm::triangulate_polygon(loop);
}

// The facets (head vertices from each facet's half-edge on) and the
// half-edges (head, tail, facet, type) of a model, by list position.
std::vector<std::vector<int>> mesh_signature(const Model& m) {
    std::map<const plm::Vert*, int> vert;
    std::map<const plm::Face*, int> face;
    for (const plm::Vert& v : m.vertlist) vert.emplace(&v, static_cast<int>(vert.size()));
    for (const plm::Face& f : m.facelist) face.emplace(&f, static_cast<int>(face.size()));
    std::vector<std::vector<int>> out;
    for (const plm::Face& f : m.facelist) {
        std::vector<int> loop;
        for (const Edge* h : plm::walk::loop_of(f.edge, m.edgelist.size())) loop.push_back(vert.at(h->vert));
        out.push_back(loop);
    }
    for (const Edge& h : m.edgelist)
        out.push_back({vert.at(h.vert), vert.at(h.pair->vert), h.face ? face.at(h.face) : -1, h.type});
    return out;
}

// The facets the splits leave, as corner lists. Fails the test when a split
// joins half-edges of different facets.
std::vector<std::vector<int>> facets_of(int n, const std::vector<PolygonSplit>& splits) {
    std::vector<int> head(n), next(n), prev(n);
    for (int i = 0; i < n; ++i) {
        head[i] = i;
        next[i] = (i + 1) % n;
        prev[i] = (i + n - 1) % n;
    }
    for (const PolygonSplit& s : splits) {
        bool same_facet = false;
        for (int h = next[s.e0], steps = 0; h != s.e0 && steps <= n; h = next[h], ++steps)
            same_facet = same_facet || h == s.e1;
        EXPECT_TRUE(same_facet) << "split " << s.e0 << " " << s.e1;
        if (!same_facet) return {};
        const int b = static_cast<int>(head.size()), q = b + 1;
        head.push_back(head[s.e1]);
        head.push_back(head[s.e0]);
        next.resize(q + 1);
        prev.resize(q + 1);
        const int n0 = next[s.e0], n1 = next[s.e1];
        next[b] = n1, prev[n1] = b, prev[b] = s.e0, next[s.e0] = b;
        next[q] = n0, prev[n0] = q, prev[q] = s.e1, next[s.e1] = q;
    }
    std::vector<std::vector<int>> facets;
    std::vector<bool> seen(head.size(), false);
    for (int h = 0; h < static_cast<int>(head.size()); ++h) {
        if (seen[h]) continue;
        std::vector<int> corners;
        for (int x = h; !seen[x]; x = next[x]) {
            seen[x] = true;
            corners.push_back(head[x]);
        }
        facets.push_back(corners);
    }
    return facets;
}

// The facets the splits leave must be n - 2 triangles, using every corner and
// every side of the loop once; returns them.
std::vector<std::vector<int>> expect_triangulation(int n, const std::vector<PolygonSplit>& splits) {
    EXPECT_EQ(splits.size(), static_cast<size_t>(std::max(n - 3, 0)));
    const auto facets = facets_of(n, splits);
    EXPECT_EQ(facets.size(), static_cast<size_t>(n - 2));
    std::vector<int> uses(n, 0);
    std::map<std::pair<int, int>, int> sides;
    for (const auto& t : facets) {
        EXPECT_EQ(t.size(), 3u);
        for (size_t j = 0; j < t.size(); ++j) {
            ++uses[t[j]];
            ++sides[{t[j], t[(j + 1) % t.size()]}];
        }
    }
    EXPECT_EQ(std::count(uses.begin(), uses.end(), 0), 0);
    for (int i = 0; i < n; ++i) EXPECT_EQ((sides[{(i + n - 1) % n, i}]), 1) << "side " << i;
    return facets;
}

// ---------------------------------------------------------------------------
// Same cuts as the reference

struct Family {
    const char* name;
    std::function<Polygon(std::mt19937&)> make;
};

const std::vector<Family>& families() {
    static const std::vector<Family> list = {
        {"regular (every apex ties)", [](std::mt19937& g) { return regular(5 + g() % 40); }},
        {"regular, tilted",
         [](std::mt19937& g) {
             Polygon p = regular(5 + g() % 30);
             const double a = 0.3 + 0.1 * (g() % 20);
             for (Vec3& c : p) c = tilted(c, a);
             return p;
         }},
        {"star-shaped", [](std::mt19937& g) { return star_shaped(4 + g() % 45, g, 0); }},
        {"star-shaped, off the plane", [](std::mt19937& g) { return star_shaped(4 + g() % 45, g, 0.04); }},
        {"random spikes", [](std::mt19937& g) { return random_spikes(2 * (3 + g() % 20), g); }},
        {"spiky star", [](std::mt19937& g) { return spiky_star(2 * (3 + g() % 20), 0.1 + 0.05 * (g() % 8)); }},
        {"grid star", [](std::mt19937& g) { return grid_star(6 + g() % 30, g); }},
        {"comb", [](std::mt19937& g) { return comb(2 + g() % 12); }},
        {"alternating heights", [](std::mt19937& g) { return alternating_heights(2 * (3 + g() % 25)); }},
        {"strip with collinear runs", [](std::mt19937& g) { return strip(6 + 2 * (g() % 15)); }},
    };
    return list;
}

// Every facet, half-edge and flat edge, and their order, as the reference
// leaves them, from any starting corner, with a fresh (zero) or updated
// facet normal.
TEST(PolygonTriangulation, SameMeshAsTheReferenceSearch) {
    std::mt19937 rng(20261217);
    for (const Family& family : families()) {
        int compared = 0;
        for (int trial = 0; trial < 60; ++trial) {
            Polygon p = family.make(rng);
            p = rotated_start(p, static_cast<int>(rng() % p.size()));
            if (!simple_in_plane(p)) continue;
            const bool fresh = trial % 2 == 0;
            SCOPED_TRACE(std::string(family.name) + ", trial " + std::to_string(trial) + ", " +
                         std::to_string(p.size()) + " corners");
            auto old_way = polygon_model(p, fresh);
            auto new_way = polygon_model(p, fresh);
            reference::triangulate_face(*old_way, old_way->facelist.front().edge);
            plm::triangulate_face(*new_way, new_way->facelist.front().edge);
            ASSERT_EQ(mesh_signature(*new_way), mesh_signature(*old_way));
            ++compared;
        }
        EXPECT_GE(compared, 20) << family.name;
    }
}

// Larger outlines of those kinds, where the search takes its longer ways,
// and one where the widest apex over a side is seen past a spike: both corner
// cones admit the diagonal, yet it leaves the outline.
TEST(PolygonTriangulation, SameMeshOnLargerAndCrossedOutlines) {
    std::mt19937 rng(7);
    const Polygon past_a_spike = {{0.5186, 0.0000, 0},  {0.1323, 0.0695, 0},   {0.1281, 0.1856, 0},
                                  {0.0223, 0.1836, 0},  {-0.2401, 0.6331, 0},  {-0.1056, 0.0936, 0},
                                  {-0.2036, 0.0502, 0}, {-0.1362, -0.0336, 0}, {-0.4654, -0.4123, 0},
                                  {-0.0477, -0.1257, 0}, {0.0653, -0.5379, 0}, {0.0132, -0.0191, 0},
                                  {0.4429, -0.2324, 0}};
    std::vector<Polygon> outlines = {regular(150), spiky_star(160), alternating_heights(140), star_shaped(150, rng, 0),
                                     star_shaped(150, rng, 0.03), random_spikes(150, rng), comb(40)};
    for (int start = 0; start < static_cast<int>(past_a_spike.size()); ++start)
        outlines.push_back(rotated_start(past_a_spike, start));
    for (const Polygon& p : outlines) {
        SCOPED_TRACE(std::to_string(p.size()) + " corners");
        ASSERT_TRUE(simple_in_plane(p));
        auto old_way = polygon_model(p, false);
        auto new_way = polygon_model(p, false);
        reference::triangulate_face(*old_way, old_way->facelist.front().edge);
        plm::triangulate_face(*new_way, new_way->facelist.front().edge);
        EXPECT_EQ(mesh_signature(*new_way), mesh_signature(*old_way));
    }
}

// Quads, the facets of most drawings, take a shorter way than the search:
// each must still end as the reference leaves it, from every starting corner
// and wherever it lies, and one with a reflex corner is cut through that
// corner (its only diagonal).
TEST(PolygonTriangulation, QuadsCutAsTheReferenceSearch) {
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> unit(-1, 1);
    // Counter-clockwise corners near a square's, `lift` out of its plane.
    const auto near_square = [&](double jitter, double lift) {
        Polygon p;
        for (int i = 0; i < 4; ++i) {
            const double a = pi / 2 * i + jitter * unit(rng), r = 1 + 0.5 * jitter * unit(rng);
            p.push_back({r * std::cos(a), r * std::sin(a), lift * unit(rng)});
        }
        return p;
    };
    const auto moved = [](Polygon p, double scale, const Vec3& offset) {
        for (Vec3& c : p) c = c * scale + offset;
        return p;
    };
    struct Case {
        std::string name;
        Polygon corners;
        int reflex = -1;  // the corner every diagonal must start from
    };
    std::vector<Case> cases = {
        {"unit square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
        {"a straight corner", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}}},
        {"a corner just inside straight", {{0, 0, 0}, {1, 1e-12, 0}, {2, 0, 0}, {1, 1, 0}}},
        {"a corner just outside straight", {{0, 0, 0}, {1, -1e-12, 0}, {2, 0, 0}, {1, 1, 0}}},
        {"sliver", {{0, 0, 0}, {1, 0, 0}, {2, 1e-9, 0}, {1, 2e-9, 0}}},
        {"dart", {{0, 0, 0}, {2, -1, 0}, {1, 0, 0}, {2, 1, 0}}, 2},
        {"arrow head", {{0, 0, 0}, {3, 0, 0}, {1, 1, 0}, {0, 3, 0}}, 2},
    };
    for (int trial = 0; trial < 40; ++trial) {
        const auto named = [trial](const char* what) { return std::string(what) + " " + std::to_string(trial); };
        const double tilt = 0.2 + 0.07 * trial;
        Polygon tilted_quad = near_square(0.4, 0);
        for (Vec3& c : tilted_quad) c = tilted(c, tilt);
        cases.push_back({named("near a square"), near_square(0.4, 0)});
        cases.push_back({named("warped"), near_square(0.4, 0.3)});
        cases.push_back({named("tilted"), tilted_quad});
        cases.push_back({named("far from the origin"), moved(near_square(0.4, 0.01), 1, {1e6, -3e5, 2e4})});
        cases.push_back({named("tiny"), moved(near_square(0.4, 0.1), 1e-7, {0, 0, 0})});
        cases.push_back({named("huge"), moved(near_square(0.4, 0.1), 1e7, {0, 0, 0})});
        cases.push_back({named("lopsided"), near_square(0.75, 0.05)});
    }
    for (size_t i = 0, count = cases.size(); i < count; ++i) {
        const Case& c = cases[i];
        cases.push_back({c.name + ", clockwise", Polygon(c.corners.rbegin(), c.corners.rend()),
                         c.reflex < 0 ? -1 : 3 - c.reflex});
    }
    int compared = 0;
    for (const Case& c : cases) {
        for (int start = 0; start < 4; ++start) {
            const Polygon p = rotated_start(c.corners, start);
            SCOPED_TRACE(c.name + ", from corner " + std::to_string(start));
            if (c.reflex >= 0) {
                const int reflex = (c.reflex - start + 4) % 4;
                const std::vector<PolygonSplit> splits = splits_of(p);
                ASSERT_EQ(splits.size(), 1u);
                EXPECT_EQ(std::min(splits[0].e0, splits[0].e1), reflex % 2);
                EXPECT_EQ(std::max(splits[0].e0, splits[0].e1), reflex % 2 + 2);
            }
            if (!simple_in_plane(p)) continue;
            for (bool fresh : {true, false}) {
                auto old_way = polygon_model(p, fresh);
                auto new_way = polygon_model(p, fresh);
                reference::triangulate_face(*old_way, old_way->facelist.front().edge);
                plm::triangulate_face(*new_way, new_way->facelist.front().edge);
                ASSERT_EQ(mesh_signature(*new_way), mesh_signature(*old_way));
                ++compared;
            }
        }
    }
    // The degenerate ones are no simple outline; most are.
    EXPECT_GE(compared, static_cast<int>(cases.size()) * 4 * 2 - 64);
}

// ---------------------------------------------------------------------------
// The triangles tile the outline

double shoelace(const Polygon& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) a += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
    return a / 2;
}

// Flat outlines of up to tens of thousands of corners (the large ones cut
// ear by ear), counter-clockwise and clockwise: triangles turned like the
// outline and of some area, adding up to its area, and no corner gathering
// the diagonals.
TEST(PolygonTriangulation, TrianglesTileSimpleOutlines) {
    std::mt19937 rng(3);
    std::vector<std::pair<std::string, Polygon>> cases = {{"regular 3000", regular(3000)},
                                                          {"spiky star 3000", spiky_star(3000)},
                                                          {"star-shaped 2000", star_shaped(2000, rng, 0)},
                                                          {"comb 500", comb(500)},
                                                          {"strip, collinear runs", strip(200)},
                                                          {"regular 12000", regular(12000)},
                                                          {"spiky star 12000", spiky_star(12000)},
                                                          {"star-shaped 8000", star_shaped(8000, rng, 0)},
                                                          {"comb 1500", comb(1500)},
                                                          {"strip 3000, collinear runs", strip(3000)}};
    for (size_t i = 0, n = cases.size(); i < n; ++i)
        cases.push_back({cases[i].first + ", clockwise", Polygon(cases[i].second.rbegin(), cases[i].second.rend())});
    for (const auto& [name, p] : cases) {
        SCOPED_TRACE(name);
        const int n = static_cast<int>(p.size());
        ASSERT_TRUE(simple_in_plane(p));
        const double area = shoelace(p);
        double sum = 0;
        std::vector<int> degree(p.size(), 0);
        for (const auto& t : expect_triangulation(n, splits_of(p))) {
            for (int c : t) ++degree[static_cast<size_t>(c)];
            ASSERT_EQ(t.size(), 3u);
            const Vec3 &a = p[t[0]], &b = p[t[1]], &c = p[t[2]];
            const double part = ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
            // An ear of a regular n-gon has about (2 pi / n)^3 / 2 of its area.
            EXPECT_GT(area > 0 ? part : -part, 1e-12 * std::fabs(area) / n) << t[0] << " " << t[1] << " " << t[2];
            sum += part;
        }
        EXPECT_NEAR(sum, area, 1e-9 * std::fabs(area));
        // A fan from one corner would cost every later pass over that corner
        // the whole outline; a comb's long base needs one.
        if (n > 2000 && name.find("comb") == std::string::npos) {
            EXPECT_LT(*std::max_element(degree.begin(), degree.end()), 200);
        }
    }
}

// ---------------------------------------------------------------------------
// Outlines without an inside, and small or degenerate ones

TEST(PolygonTriangulation, TangledOrFlatOutlinesAreHalved) {
    std::mt19937 rng(11);
    Polygon shuffled = regular(40);
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    Polygon eight, twice;
    for (int i = 0; i < 24; ++i) {
        const double t = 2 * pi * i / 24;
        eight.push_back({std::sin(t), std::sin(t) * std::cos(t), 0});
    }
    for (int i = 0; i < 30; ++i) {
        const double t = 4 * pi * i / 30, r = 1 + 0.3 * i / 30;
        twice.push_back({r * std::cos(t), r * std::sin(t), 0});
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<std::string, Polygon>> cases = {
        {"bow tie", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}},
        {"figure eight", eight},
        {"winding twice", twice},
        {"corners in random order", shuffled},
        {"a corner twice", {{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 2, 0}, {0, 2, 0}, {1, 1, 0}}},
        {"a side of no length", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
        {"back along a side", {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
        {"a corner on a side", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 0, 0}, {0, 2, 0}}},
        {"collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}},
        {"one point", Polygon(6, Vec3{1, 2, 3})},
        {"a corner not a number", {{0, 0, 0}, {1, 0, 0}, {nan, 1, 0}, {0, 1, 0}, {-1, 0.5, 0}}},
    };
    for (const auto& [name, p] : cases) {
        SCOPED_TRACE(name);
        const int n = static_cast<int>(p.size());
        const auto splits = splits_of(p);
        expect_triangulation(n, splits);
        ASSERT_FALSE(splits.empty());
        EXPECT_EQ(splits.front(), (PolygonSplit{0, n / 2}));
        auto m = polygon_model(p, false);
        plm::triangulate_face(*m, m->facelist.front().edge);
        EXPECT_EQ(m->facelist.size(), p.size() - 2);
    }
}

TEST(PolygonTriangulation, SmallAndDegenerateSimpleOutlines) {
    EXPECT_TRUE(splits_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).empty());
    EXPECT_TRUE(splits_of({}).empty());
    // A square has no triangle with two diagonals: the ear at the last side.
    EXPECT_EQ(splits_of({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), (std::vector<PolygonSplit>{{0, 2}}));
    // Collinear runs and a sliver: every corner is used all the same.
    const std::vector<Polygon> cases = {
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}},
        {{0, 0, 0}, {1.5, 0, 0}, {3, 0, 0}, {3, 3, 0}, {2, 3, 0}, {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}},
        {{0, 0, 0}, {1, 0, 0}, {1, 1e-9, 0}, {2, 1e-9, 0}, {2, 1, 0}, {0, 1, 0}},
    };
    for (const Polygon& p : cases) expect_triangulation(static_cast<int>(p.size()), splits_of(p));
}

// ---------------------------------------------------------------------------
// Simple outlines

// Every pair of sides; exact on integer coordinates.
bool simple_by_pairs(const std::vector<P2>& p) {
    const int n = static_cast<int>(p.size());
    auto orient = [](P2 a, P2 b, P2 c) {
        const double x = (b - a).cross(c - a);
        return (x > 0) - (x < 0);
    };
    auto on = [](P2 a, P2 b, P2 c) {
        return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
               c.y <= std::max(a.y, b.y);
    };
    for (int i = 0; i < n; ++i) {
        const P2 a = p[i], b = p[(i + 1) % n];
        if (a == b) return false;
        for (int j = i + 1; j < n; ++j) {
            const P2 c = p[j], d = p[(j + 1) % n];
            if (j == i + 1 || (i == 0 && j == n - 1)) {
                // Neighbours share one corner and must not run back over each other.
                const P2 shared = j == i + 1 ? b : a, far_i = j == i + 1 ? a : b, far_j = j == i + 1 ? d : c;
                if (orient(far_i, shared, far_j) == 0 && (far_i - shared).dot(far_j - shared) > 0) return false;
                continue;
            }
            const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
            if (o1 * o2 < 0 && o3 * o4 < 0) return false;
            if ((o1 == 0 && on(a, b, c)) || (o2 == 0 && on(a, b, d)) || (o3 == 0 && on(c, d, a)) ||
                (o4 == 0 && on(c, d, b)))
                return false;
        }
    }
    return true;
}

TEST(OutlineSimplicity, SmallOutlines) {
    const std::vector<std::tuple<std::string, std::vector<P2>, bool>> cases = {
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {"square, clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true},
        {"straight corner", {{0, 0}, {1, 0}, {2, 0}, {2, 1}}, true},
        {"vertical sides", {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 0}}, true},
        {"bow tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, false},
        {"corner on a side", {{0, 0}, {2, 0}, {2, 2}, {1, 0}, {0, 2}}, false},
        {"corner twice", {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}}, false},
        {"side of no length", {{0, 0}, {1, 0}, {1, 0}, {0, 1}}, false},
        {"back along a side", {{0, 0}, {2, 0}, {1, 0}, {1, 1}}, false},
        {"vertical sides overlapping", {{0, 0}, {0, 2}, {1, 3}, {0, 1}, {-1, 3}}, false},
        {"two points", {{0, 0}, {1, 0}}, false},
    };
    for (const auto& [name, p, simple] : cases) {
        EXPECT_EQ(plm::outline_is_simple(p), simple) << name;
        if (p.size() >= 3) {
            EXPECT_EQ(simple_by_pairs(p), simple) << name << " (by pairs)";
        }
    }
}

// Random outlines on a small grid, many touching or crossing themselves in
// degenerate ways, against the test of every pair.
TEST(OutlineSimplicity, AgreesWithEveryPairOnGridOutlines) {
    std::mt19937 rng(5);
    int simple = 0, tangled = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<P2> p;
        if (trial % 2 == 0) {
            const int n = 3 + static_cast<int>(rng() % 12), span = 2 + static_cast<int>(rng() % 6);
            for (int i = 0; i < n; ++i) p.push_back({double(rng() % span), double(rng() % span)});
        } else {
            for (const Vec3& c : grid_star(6 + static_cast<int>(rng() % 20), rng)) p.push_back({c.x, c.y});
        }
        const bool expected = simple_by_pairs(p);
        ASSERT_EQ(plm::outline_is_simple(p), expected) << "trial " << trial;
        (expected ? simple : tangled) += 1;
    }
    EXPECT_GT(simple, 300);
    EXPECT_GT(tangled, 300);
}

}  // namespace
