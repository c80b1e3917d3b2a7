// Derived geometry of facets and vertices, vertex loads, bounding boxes and
// the model's length scale. update_all is the one recompute point.
#include "model/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include <numbers>

#include "core/assert.h"
#include "core/constants.h"
#include "model/model.h"
#include "model/numbering.h"
#include "model/parallel_each.h"

namespace plm {

namespace {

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

// The corners of the half-edges without facet, loop by loop: each loop's
// vector area once, then every corner from its neighbours alone.
void update_boundary_corners(const ElementArrays& a) {
    for (std::size_t k = 0; k < a.loop_count(); ++k) {
        const auto first = a.boundary.begin() + std::ptrdiff_t(a.loop_begin[k]);
        const std::size_t n = a.loop_begin[k + 1] - a.loop_begin[k];
        // Vector area about the first corner, which keeps the sums small.
        vector3dT<double> area{0, 0, 0};
        double extent2 = 0;
        const vector3dT<double> o = first[0]->vert ? first[0]->vert->pos : vector3dT<double>{};
        for (size_t i = 0; i < n; ++i) {
            const Vert* p = first[std::ptrdiff_t(i)]->vert;
            const Vert* q = first[std::ptrdiff_t((i + 1) % n)]->vert;
            if (!p || !q) continue;
            area += (p->pos - o).cross(q->pos - o);
            extent2 = std::max(extent2, (p->pos - o).abs2());
        }
        vector3dT<double> normal{0, 0, 0};
        const double a2 = area.abs2();
        if (a2 > 1e-24 * extent2 * extent2 && std::isfinite(a2)) normal = area / std::sqrt(a2);
        for (std::size_t i = 0; i < n; ++i) first[std::ptrdiff_t(i)]->update_boundary_corner(normal);
    }
}

// `length` gives the length of an item of `edges`.
template <class Edges, class Length>
double harmonic_mean_of(const Edges& edges, std::size_t count, Length length) {
    // 0 means "no scale": no half-edges, or a zero-length one.
    if (count == 0) return 0;
    double inv_sum = 0;
    for (const auto& e : edges) {
        const double l = length(e);
        if (l == 0) return 0;
        inv_sum += 1 / l;
    }
    return static_cast<double>(count) / inv_sum;
}

}  // namespace

void update_geometry(Model& m) {
    thread_local ElementArrays a;
    collect_elements(m, a);
    update_geometry(m, a);
}

void update_geometry(Model& m, const ElementArrays& a) {
    PLM_ASSERT(a.current_for(m));
    // The passes that read positions only and write their own element run on
    // the OpenMP team. A half-edge of a triangle needs only its hinge (its
    // facet's update gives the rest); the others (without facet, or of a
    // polygon not yet split) read their neighbours' lengths and stay in list
    // order on this thread.
    // The model's edge parameters go into every half-edge with its update.
    const auto with_parameters = [&m](Edge* e) {
        e->force_density_ratio = m.force_density_ratio;
        e->flexibility = m.triangulation_flexibility;
        e->valley_limit = m.valley_limit;
        e->mountain_limit = m.mountain_limit;
        e->thin_limit = m.thin_limit;
    };
    parallel_each(a.hinges, [&](Edge* e) {
        with_parameters(e);
        e->update_hinge();
    });
    for (Edge* e : a.others) {
        with_parameters(e);
        e->update();
    }
    update_boundary_corners(a);
    parallel_each(a.faces, [](Face* f) { f->update(); });
    const vector3dT<double> support_load(0, 0, -m.support_load.value);
    parallel_each(a.verts, [&](Vert* v) {
        v->update();
        v->load = v->support ? support_load : vector3dT<double>{};
    });
    if (m.option[ConstraintOptions::bending]) {
        const double hm = get_harmonic_mean_length(a);
        for (Edge* e : a.edges) bending_load(*e, hm);
    }
    if (m.option[ConstraintOptions::area_minimize]) {
        // A unit in-plane push from each corner toward the opposite side.
        for (Edge* e : a.edges) {
            if (!e->face || !e->next || !e->next->vert) continue;
            e->next->vert->load -= e->face->normal.cross(e->dir);
        }
    }
}

void update_hinges(Model& m) {
    thread_local std::vector<Edge*> edges;
    thread_local std::vector<Face*> faces;
    edges.clear();
    faces.clear();
    for (Edge& e : m.edgelist) edges.push_back(&e);
    for (Face& f : m.facelist) faces.push_back(&f);
    update_hinges(edges, faces);
}

namespace {

void update_hinge_of(Edge* e) {
    if (!(e->prev && e->prev->prev && e->next && e->vert)) return;
    e->update_hinge();
    // A border half-edge mirrors its facet's side: it reads flat.
    if (!e->face) e->fold_angle = 0;
}

}  // namespace

void update_hinges(const std::vector<Edge*>& edges, const std::vector<Face*>& faces) {
    parallel_each(edges, update_hinge_of);
    parallel_each(faces, [](Face* f) { f->update(); });
}

void update_facet_hinges(const std::vector<Edge*>& border, const std::vector<Face*>& faces) {
    // A facet's update writes its own sides and their border twins, and a
    // hinge only its half-edge, reading positions: the border goes first, as
    // every hinge goes before every facet in update_hinges.
    parallel_each(border, update_hinge_of);
    parallel_each(faces, [](Face* f) {
        Edge* h = f->edge;
        do {
            update_hinge_of(h);
            h = h->next;
        } while (h != f->edge);
        f->update();
    });
}

void update_all(Model& m) {
    update_geometry(m);
    assign_ids(m);
}

void add_bending_load(Model& m, Edge* edge) {
    if (!PLM_ASSERT(edge != nullptr)) return;
    bending_load(*edge, get_harmonic_mean_length(m));
}

void update_bounding_boxes(Model& m) {
    update_bounding_boxes(m, list_pointers(m.vertlist), list_pointers(m.facelist));
}

void update_bounding_boxes(Model& m, const std::vector<Vert*>& verts, const std::vector<Face*>& faces) {
    // Each range of the lists makes its own boxes on the team; they are then
    // taken in list order, so that of equal extremes the first stays, as in
    // one walk in order.
    struct Boxes {
        BoundingBox pos, uv, cp, flat, face;
    };
    const auto take = [](BoundingBox& box, const BoundingBox& part) {
        for (int i = 0; i < 3; ++i) {
            if (box.min(i) > part.min(i)) box.min(i) = part.min(i);
            if (part.max(i) > box.max(i)) box.max(i) = part.max(i);
        }
    };
    const std::size_t chunks = chunk_count(verts.size() + faces.size());
    std::vector<Boxes> parts(chunks);
    parallel_chunks(verts.size(), chunks, [&](std::size_t c, std::size_t begin, std::size_t end) {
        Boxes& b = parts[c];
        for (std::size_t i = begin; i < end; ++i) {
            const Vert& v = *verts[i];
            expand_bbox(b.pos, v.pos);
            expand_bbox(b.uv, rotated(m.uv_rotation, v.uv.x, v.uv.y));
            if (v.edge.empty() || !v.edge.front() || !v.edge.front()->prev) continue;
            // The corner of this vertex in the layouts: the head of an incoming half.
            const Edge* corner = v.edge.front()->prev;
            expand_bbox(b.cp, rotated(m.cp_rotation, corner->p2d.x, corner->p2d.y));
            expand_bbox(b.flat, rotated(m.flat_rotation, corner->p2d_flat.x, corner->p2d_flat.y));
        }
    });
    parallel_chunks(faces.size(), chunks, [&](std::size_t c, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) expand_bbox(parts[c].face, faces[i]->dual_point);
    });
    // All five restart, so every view centres on the current extents.
    m.bbox = m.bbox_uv = m.bbox_cp = m.bbox_flat = m.bbox_face = BoundingBox{};
    for (const Boxes& b : parts) {
        take(m.bbox, b.pos);
        take(m.bbox_uv, b.uv);
        take(m.bbox_cp, b.cp);
        take(m.bbox_flat, b.flat);
        take(m.bbox_face, b.face);
    }
}

double get_harmonic_mean_length(const Model& m) {
    return harmonic_mean_of(m.edgelist, m.edgelist.size(), [](const Edge& e) { return e.length; });
}

double get_harmonic_mean_length(const ElementArrays& a) {
    // The lengths fetched on the team (on a large model each is a wait for
    // memory), then summed in list order as the walk of the list sums them.
    thread_local std::vector<double> lengths;
    const std::int64_t n = static_cast<std::int64_t>(a.edges.size());
    lengths.resize(a.edges.size());
    double* out = lengths.data();  // the team writes this thread's vector
#pragma omp parallel for schedule(static) if (n > 32768)
    for (std::int64_t i = 0; i < n; ++i) out[i] = a.edges[std::size_t(i)]->length;
    return harmonic_mean_of(lengths, lengths.size(), [](double l) { return l; });
}

}  // namespace plm
