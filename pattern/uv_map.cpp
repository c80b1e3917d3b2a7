#include "pattern/uv_map.h"

#include <cmath>
#include <limits>

#include "core/assert.h"
#include "linalg/vector2d.h"

namespace plm {

namespace {

vector2dT uv_of(const Vert* v) { return {v->uv.x, v->uv.y}; }

const Vert* tail_of(const Edge* e) {
    if (e->pair && e->pair->vert) return e->pair->vert;
    return e->prev ? e->prev->vert : nullptr;
}

// Whether P is on the inner (left) side of e's UV side. A side without
// direction (both ends at one point, or not finite) leaves no side to be
// beyond.
bool on_inner_side(const Edge* e, const vector2dT& P) {
    const Vert* T = tail_of(e);
    if (!T || !e->vert) return true;
    const vector2dT d = uv_of(e->vert) - uv_of(T);
    const double l = d.abs();
    if (!(l > 0) || !std::isfinite(l)) return true;
    return (d / l).cross(P - uv_of(T)) >= 0;
}

// Calls f(e) for the half-edges of f's loop; false when it is broken or
// longer than `limit`.
template <class F>
bool for_facet_sides(const Face* f, std::size_t limit, F&& fn) {
    const Edge* start = f->edge;
    const Edge* e = start;
    for (std::size_t k = 0; k <= limit; ++k) {
        if (!e) return false;
        if (!fn(e)) return true;
        e = e->next;
        if (e == start) return true;
    }
    return false;
}

bool contains(const Face* f, const vector2dT& P, std::size_t limit) {
    if (!f || !f->edge) return false;
    bool inside = true;
    const bool whole = for_facet_sides(f, limit, [&](const Edge* e) {
        inside = on_inner_side(e, P);
        return inside;
    });
    return whole && inside;
}

double segment_distance2(const vector2dT& P, const vector2dT& A, const vector2dT& B) {
    const vector2dT d = B - A;
    const double l2 = d.abs2();
    double t = l2 > 0 ? (P - A).dot(d) / l2 : 0;
    if (!(t > 0)) t = 0;
    if (t > 1) t = 1;
    return (P - (A + t * d)).abs2();
}

// The boundary side nearest to P (ties: the later one) among `sides`.
template <class Sides>
const Edge* nearest_side(const Sides& sides, const vector2dT& P) {
    const Edge* best = nullptr;
    double best_d = std::numeric_limits<double>::infinity();
    for (const Edge* e : sides) {
        const Vert* T = tail_of(e);
        if (!T || !e->vert) continue;
        const double d = segment_distance2(P, uv_of(T), uv_of(e->vert));
        if (d <= best_d || !best) {
            best = e;
            best_d = d;
        }
    }
    return best;
}

struct Walk {
    enum { inside, left, stuck } end = stuck;
    const Face* face = nullptr;  // the facet holding P
    const Edge* exit = nullptr;  // the facet-less half-edge crossed on leaving (null: a broken twin)
};

// Steps from facet to facet across the first side P lies beyond, for as many
// steps as there are facets.
Walk walk(const Model& m, const Face* f, const vector2dT& P) {
    Walk w;
    const std::size_t limit = m.edgelist.size();
    for (std::size_t steps = 0; f && steps <= m.facelist.size(); ++steps) {
        const Edge* beyond = nullptr;
        const bool whole = f->edge && for_facet_sides(f, limit, [&](const Edge* e) {
            if (on_inner_side(e, P)) return true;
            beyond = e;
            return false;
        });
        if (!whole) return w;
        if (!beyond) {
            w.end = Walk::inside;
            w.face = f;
            return w;
        }
        if (!beyond->pair || !beyond->pair->face) {
            w.end = Walk::left;
            w.exit = beyond->pair;
            return w;
        }
        f = beyond->pair->face;
    }
    return w;
}

// The facet beside the boundary side nearest to P over the whole model.
const Face* beside_nearest_boundary(const Model& m, const vector2dT& P) {
    std::vector<const Edge*> sides;
    for (const Edge& e : m.edgelist)
        if (!e.face) sides.push_back(&e);
    const Edge* e = nearest_side(sides, P);
    return e && e->pair ? e->pair->face : nullptr;
}

// Every facet tried, then the facet beside the nearest boundary side.
const Face* scan(const Model& m, const vector2dT& P) {
    for (const Face& f : m.facelist)
        if (contains(&f, P, m.edgelist.size())) return &f;
    return beside_nearest_boundary(m, P);
}

}  // namespace

const Face* locate_uv_face(const Model& m, double u, double v, const Face* start) {
    if (m.facelist.empty()) return nullptr;
    const vector2dT P{u, v};
    const Face* f = start ? start : &m.facelist.front();
    const Walk first = walk(m, f, P);
    if (first.end == Walk::inside) return first.face;
    if (first.end == Walk::stuck) return scan(m, P);

    if (!PLM_ASSERT_MSG(first.exit != nullptr, "perim != nullptr")) return scan(m, P);
    std::vector<const Edge*> loop;
    const Edge* e = first.exit;
    for (std::size_t k = 0; e && k <= m.edgelist.size(); ++k) {
        loop.push_back(e);
        e = e->next;
        if (e == first.exit) break;
    }
    const Edge* nearest = nearest_side(loop, P);
    if (!PLM_ASSERT_MSG(nearest != nullptr, "edge_min != nullptr")) return scan(m, P);
    const Face* beside = nearest->pair ? nearest->pair->face : nullptr;
    if (!beside) return scan(m, P);
    const Walk second = walk(m, beside, P);
    if (second.end == Walk::inside) return second.face;
    if (second.end == Walk::stuck) return scan(m, P);
    return beside;
}

const Face* find_uv_face(const Model& m, double u, double v, const Face* start) {
    const Face* f = locate_uv_face(m, u, v, start);
    if (!f || !f->edge) return nullptr;
    const vector2dT P{u, v};
    bool near = true;
    const bool whole = for_facet_sides(f, m.edgelist.size(), [&](const Edge* e) {
        const Vert* T = tail_of(e);
        if (!T || !e->vert) return true;
        const vector2dT d = uv_of(e->vert) - uv_of(T);
        const double l2 = d.abs2();
        // Beyond the side by more than 1 % of its length.
        if (l2 > 0 && d.cross(P - uv_of(T)) / l2 < -0.01) near = false;
        return near;
    });
    return whole && near ? f : nullptr;
}

std::optional<vector3dT<double>> uv_to_3d(const Model& m, double u, double v, double h, const Face* hint) {
    const Face* f = locate_uv_face(m, u, v, hint);
    if (!f || !f->edge) return std::nullopt;
    const Edge* e0 = f->edge;
    const Edge* e1 = e0->next;
    const Edge* e2 = e1 ? e1->next : nullptr;
    if (!e2 || e2->next != e0 || !e0->vert || !e1->vert || !e2->vert) return std::nullopt;
    const Vert* corner[3] = {e0->vert, e1->vert, e2->vert};
    const vector2dT a = uv_of(corner[0]), b = uv_of(corner[1]), c = uv_of(corner[2]);
    const double twice_area = (b - a).cross(c - a);
    // A UV triangle without area or turned over (a map folded onto itself)
    // cannot place the point.
    if (!(twice_area > 0)) return std::nullopt;
    const vector2dT P{u, v};
    const double weight[3] = {(b - P).cross(c - P) / twice_area, (c - P).cross(a - P) / twice_area,
                              (a - P).cross(b - P) / twice_area};
    vector3dT<double> p{0, 0, 0};
    for (int k = 0; k < 3; ++k) p += weight[k] * corner[k]->pos;
    if (h != 0) {
        vector3dT<double> n{0, 0, 0};
        for (int k = 0; k < 3; ++k) n += weight[k] * corner[k]->normal;
        const double length = n.abs();
        const double scale = std::sqrt(f->area / (0.5 * twice_area));
        if (!(length > 0) || !std::isfinite(length)) return std::nullopt;
        p += (h * scale / length) * n;
    }
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return std::nullopt;
    return p;
}

}  // namespace plm
