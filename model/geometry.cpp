// Derived geometry of facets and vertices, vertex loads, bounding boxes and
// the model's length scale. update_all is the one recompute point.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/assert.h"
#include "core/constants.h"
#include "model/geometry.h"
#include "model/model.h"
#include "model/numbering.h"

namespace plm {

namespace {

constexpr int max_walk = 1 << 20;  // bound on walks over corrupted links

// Tail of a facet-side half-edge: the head of the previous one in its loop.
const Vert* loop_tail(const Edge* e) {
    if (e->prev && e->prev->vert) return e->prev->vert;
    return e->pair ? e->pair->vert : nullptr;
}

vector3dT<double> rotated(const Model::Rotation& r, double x, double y) {
    return {r.first * x - r.second * y, r.second * x + r.first * y, 0};
}

// Bending load of one half-edge with the length scale hm computed once by the
// caller: loads the triangle's corners so that they sum to zero.
void bending_load(Edge& e, double hm) {
    if (!e.face || !e.prev || !e.next || !e.vert || !e.pair || !e.pair->vert || !e.next->vert)
        return;
    // Only flat and unassigned edges resist bending; inv_height stays finite
    // where a height is 0.
    double b = 0;
    if (!e.boundary && (e.type == edge_flat || e.type == edge_unassigned))
        b = 0.5 * (e.inv_height + e.pair->inv_height);
    const vector3dT<double> f = e.face->normal * (b * hm * hm * hm * e.fold_angle);
    // prev.cot is the cotangent at e's head, next.cot the one at its tail.
    const double cot_head = e.prev->cot;
    const double cot_tail = e.next->cot;
    e.pair->vert->load += f * cot_head;
    e.vert->load += f * cot_tail;
    e.next->vert->load -= f * (cot_tail + cot_head);
}

}  // namespace

void update_all(Model& m) {
    for (Edge& e : m.edgelist) {
        e.force_density_ratio = m.force_density_ratio;
        e.flexibility = m.triangulation_flexibility;
        e.valley_limit = m.valley_limit;
        e.mountain_limit = m.mountain_limit;
        e.thin_limit = m.thin_limit;
        e.update();
    }
    for (Face& f : m.facelist) f.update();
    for (Vert& v : m.vertlist) v.update();
    assign_ids(m);
    for (Vert& v : m.vertlist)
        v.load = v.support ? vector3dT<double>(0, 0, -m.support_load.value) : vector3dT<double>{};
    if (m.option[ConstraintOptions::bending]) {
        const double hm = get_harmonic_mean_length(m);
        for (Edge& e : m.edgelist) bending_load(e, hm);
    }
    if (m.option[ConstraintOptions::area_minimize]) {
        // A unit in-plane push from each corner toward the opposite side.
        for (Edge& e : m.edgelist) {
            if (!e.face || !e.next || !e.next->vert) continue;
            e.next->vert->load -= e.face->normal.cross(e.dir);
        }
    }
}

void Face::update() {
    if (!PLM_ASSERT(edge != nullptr)) return;
    Edge* e0 = edge;
    Edge* e1 = e0->next;
    Edge* e2 = e0->prev;
    if (!PLM_ASSERT(e1 != nullptr && e2 != nullptr)) return;
    Edge* const sides[3] = {e2, e0, e1};
    // The fold weights read each side's prev: a loop broken there is left alone.
    for (Edge* v : sides) {
        if (!PLM_ASSERT(v->vert != nullptr && v->next != nullptr && v->prev != nullptr &&
                        loop_tail(v) != nullptr))
            return;
    }

    for (Edge* v : sides) {
        if (v->flag) continue;
        const vector3dT<double> d = v->vert->pos - loop_tail(v)->pos;
        v->length = std::max(d.abs(), 1e-10);
        v->dir = d / v->length;
        if (v->pair) {
            v->pair->length = v->length;
            v->pair->dir = -v->dir;
        }
    }

    const vector3dT<double> a = 0.5 * (e2->vert->pos - loop_tail(e2)->pos)
                                          .cross(e0->vert->pos - loop_tail(e0)->pos);
    const double a_len = a.abs();
    if (a_len > 0 && std::isfinite(a_len)) {
        // Turned over when the area vector points against the previous normal;
        // relative to |a| so that small facets are judged like large ones.
        flipped = a.dot(normal) < -0.05 * a_len;
        area = flipped ? -a_len : a_len;
        normal = a / a_len;
    } else {
        // No plane: keep the previous normal rather than make one up.
        flipped = false;
        area = 0;
    }
    const double l_sq = e2->length * e2->length + e0->length * e0->length + e1->length * e1->length;
    degenerate = area < 0.001 * l_sq / 6 || area == 0;

    for (Edge* v : sides) {
        double h = 2 * area / v->length;
        if (h == 0) h = 0.001;
        v->height = h;
        v->inv_height = 1 / h;
        const Edge* p = v->prev;
        const double t = -std::abs(p->length) * p->dir.dot(v->dir) / std::abs(v->length);
        v->fold_weight0 = -(1 - t) / h;
        v->fold_weight1 = -t / h;
        v->bend = normal.cross(v->dir) / std::abs(v->length);
        v->sector_cos = -v->dir.dot(v->next->dir);
        v->sector_sin = 2 * area / (v->length * v->next->length);
        v->sector = std::atan2(v->sector_sin, v->sector_cos);
    }
    for (Edge* v : sides) {
        const Edge* n = v->next;
        v->cot = n->sector_sin != 0 ? n->sector_cos / n->sector_sin : 1000;
    }
}

void Vert::update() {
    // A vertex without edges has no fan: its values stay as they are.
    if (edge.empty() || !edge.front() || !edge.front()->pair) return;
    const Edge* start = edge.front()->pair;
    vector3dT<double> n{0, 0, 0};
    double d = 2 * pi, alt = 0, fs = 2 * pi, tfs = 2 * pi, tfs_supp = 2 * pi;
    // A fan has one incoming half-edge per outgoing one; the bound only stops
    // a walk over broken links.
    const size_t limit = 4 * edge.size() + 16;
    const Edge* q = start;
    for (size_t steps = 0; steps < limit; ++steps) {
        if (q->face) {
            n += q->face->normal * q->sector;
            d -= q->face->parity_supp * q->sector;
            alt += q->face->parity_mv * q->sector;
            fs -= q->fold_angle;
            if (q->type == edge_mountain || q->type == edge_valley) tfs -= q->target_fold_angle;
            if (q->type == edge_supp_mountain || q->type == edge_supp_valley)
                tfs_supp -= q->target_fold_angle;
        }
        if (!q->next || !q->next->pair) break;
        q = q->next->pair;
        if (q == start) break;
    }
    const double len = n.abs();
    normal = len > 0 && std::isfinite(len) ? n / len : vector3dT<double>(0, 0, 1);
    defect = d;
    alt_sum = alt;
    fold_sum = fs;
    target_fold_sum = tfs;
    target_fold_sum_supp = tfs_supp;
}

void add_bending_load(Model& m, Edge* edge) {
    if (!PLM_ASSERT(edge != nullptr)) return;
    bending_load(*edge, get_harmonic_mean_length(m));
}

void update_bounding_boxes(Model& m) {
    // All five restart, so every view centres on the current extents.
    m.bbox = m.bbox_uv = m.bbox_cp = m.bbox_flat = m.bbox_face = BoundingBox{};
    for (const Vert& v : m.vertlist) {
        expand_bbox(m.bbox, v.pos);
        expand_bbox(m.bbox_uv, rotated(m.uv_rotation, v.uv.x, v.uv.y));
        if (v.edge.empty() || !v.edge.front() || !v.edge.front()->prev) continue;
        // The corner of this vertex in the layouts: the head of an incoming half.
        const Edge* corner = v.edge.front()->prev;
        expand_bbox(m.bbox_cp, rotated(m.cp_rotation, corner->p2d.x, corner->p2d.y));
        expand_bbox(m.bbox_flat, rotated(m.flat_rotation, corner->p2d_flat.x, corner->p2d_flat.y));
    }
    for (const Face& f : m.facelist) expand_bbox(m.bbox_face, f.dual_point);
}

double get_harmonic_mean_length(const Model& m) {
    // 0 means "no scale": no half-edges, or a zero-length one.
    if (m.edgelist.empty()) return 0;
    double inv_sum = 0;
    for (const Edge& e : m.edgelist) {
        if (e.length == 0) return 0;
        inv_sum += 1 / e.length;
    }
    return static_cast<double>(m.edgelist.size()) / inv_sum;
}

vector3dT<double> Face::get_center(bool triangle_only, int* count) const {
    vector3dT<double> sum{0, 0, 0};
    int n = 0;
    auto finish = [&]() {
        if (count) *count = n;
        return n > 0 ? sum / n : sum;
    };
    if (!PLM_ASSERT(edge != nullptr)) return finish();

    if (triangle_only) {
        const Edge* e = edge;
        do {
            if (!e->vert) break;
            sum += e->vert->pos;
            ++n;
            e = e->next;
        } while (e && e != edge && n < max_walk);
        return finish();
    }

    // The polygon is the union of triangles joined across flat edges: walk its
    // outline, crossing every flat half-edge into the neighbouring triangle.
    auto skip_flat = [](const Edge* e) {
        const Edge* first = e;
        for (int steps = 0; e && e->type == edge_flat && steps < max_walk; ++steps) {
            if (!e->pair || !e->pair->next) return e;
            e = e->pair->next;
            if (e == first) break;
        }
        return e;
    };
    const Edge* first = skip_flat(edge);
    const Edge* e = first;
    do {
        if (!e->vert) break;
        sum += e->vert->pos;
        ++n;
        e = e->next ? skip_flat(e->next) : nullptr;
    } while (e && e != first && n < max_walk);
    return finish();
}

}  // namespace plm
