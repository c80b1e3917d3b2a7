/*
 * Rewrites the values of the fold and length rows in a sparse matrix whose pattern already exists.
 * The plan step walks the half-edges once and keeps facet indices, corner bits and copies of the
 * lists they came from. A refill first compares those copies with the present lists, then gathers
 * the facet terms and emits values without column numbers. The sequence of values therefore has to
 * match the order in which the rows were first written, corner by corner and half by half.
 */
#include "model/solver/actuation_rows.h"

#include <algorithm>

#include "model/model.h"
#include "model/solver/gradient.h"

namespace plm {

namespace {

// The same test the gradient rows use to skip a vertex, so the noted bits agree with the columns
// they write.
bool has_columns(const Vert* v) { return v != nullptr && v->id_var >= 0; }

}  // namespace

void ActuationRefill::plan(const Model& m, const ActuationRows& rows) {
    // Cleared first and set again only at the end, so an early return leaves a plan that no refill
    // will accept.
    valid_ = false;
    const ElementArrays& a = rows.elements;
    const std::size_t n_edges = std::min(rows.n_fold, rows.fold_edges.size());
    fold_.assign(n_edges, FoldRow{});
    for (std::size_t k = 0; k < n_edges; ++k) {
        const Edge* e = rows.fold_edges[k];
        if (e->face == nullptr) continue;
        FoldRow& row = fold_[k];
        for (int s = 0; s < 2; ++s) {
            const Edge* q = s == 0 ? e : e->pair;
            if (q == nullptr || q->face == nullptr) continue;
            const int id = q->face->id;
            // The id is used later as an index into the gathered facet terms, so it must lead back
            // to this very facet; otherwise the whole plan is given up.
            if (id < 0 || std::size_t(id) >= a.faces.size() || a.faces[std::size_t(id)] != q->face) return;
            row.face[std::size_t(s)] = id;
            const auto corners = fold_side_corners(q);
            // Side 1, corner 2 sets bit 3 * 1 + 2 = 5, the bit that the refill tests.
            for (int j = 0; j < 3; ++j)
                if (has_columns(corners[std::size_t(j)])) row.written |= uint8_t(1u << (3 * s + j));
        }
    }
    length_written_.assign(rows.n_length, 0);
    for (std::size_t k = 0; k < rows.n_length; ++k) {
        const Edge* e = a.primary[k];
        if (has_columns(e->vert)) length_written_[k] |= 1;
        if (has_columns(e->pair->vert)) length_written_[k] |= 2;
    }
    fold_edges_.assign(rows.fold_edges.begin(), rows.fold_edges.begin() + std::ptrdiff_t(n_edges));
    primary_.assign(a.primary.begin(), a.primary.begin() + std::ptrdiff_t(rows.n_length));
    faces_.assign(a.faces.begin(), a.faces.end());
    vert_ids_.resize(a.verts.size());
    for (std::size_t k = 0; k < a.verts.size(); ++k) vert_ids_[k] = a.verts[k]->id_var;
    topology_ = m.revision.topology;
    n_var_ = m.n_var;
    n_fold_ = rows.n_fold;
    n_length_ = rows.n_length;
    valid_ = true;
}

bool ActuationRefill::stands(const Model& m, const ActuationRows& rows) const {
    const ElementArrays& a = rows.elements;
    if (!valid_ || topology_ != m.revision.topology || n_var_ != m.n_var || n_fold_ != rows.n_fold ||
        n_length_ != rows.n_length)
        return false;
    const std::size_t n_edges = std::min(rows.n_fold, rows.fold_edges.size());
    // Sizes are compared before the contents because std::equal reads as many elements from the
    // second list as the first one holds.
    if (n_edges != fold_edges_.size() || a.primary.size() < n_length_ || a.faces.size() != faces_.size() ||
        a.verts.size() != vert_ids_.size())
        return false;
    if (!std::equal(fold_edges_.begin(), fold_edges_.end(), rows.fold_edges.begin()) ||
        !std::equal(primary_.begin(), primary_.end(), a.primary.begin()) ||
        !std::equal(faces_.begin(), faces_.end(), a.faces.begin()))
        return false;
    // The columns: every vertex numbered as when the plan was made.
    for (std::size_t k = 0; k < a.verts.size(); ++k)
        if (a.verts[k]->id_var != vert_ids_[k]) return false;
    return true;
}

bool ActuationRefill::refill(SparseMatrix& M, const Model& m, const ActuationRows& rows) {
    if (!stands(m, rows)) return false;
    const ElementArrays& a = rows.elements;
    // The facets' part, gathered once in list order rather than once per
    // row through the links.
    facets_.resize(a.faces.size());
    const std::int64_t n_faces = std::int64_t(a.faces.size());
#pragma omp parallel for schedule(static) if (n_faces > 32768)
    for (std::int64_t k = 0; k < n_faces; ++k) {
        const Face* f = a.faces[std::size_t(k)];
        // As the gradient rows take a facet turned over: its raw formulas negated.
        facets_[std::size_t(k)] = {f->normal, facet_sign(f)};
    }
    const std::size_t n_edges = fold_edges_.size();
    const double H = rows.length_scale;
    // The entries in the order the gradient rows write them, with exact zeros.
    return M.refill_kept_values([&](std::size_t r, auto& put) {
        if (r < n_fold_) {
            // With 10 fold rows and 8 edges, rows 8 and 9 put nothing and row 10 is the first
            // length row.
            if (r >= n_edges) return;
            const Edge* e = fold_edges_[r];
            const FoldRow& row = fold_[r];
            // Flat edges are actuated softly: they should follow, not lead.
            const double K = e->type == edge_flat ? 0.2 : 1.0;
            for (int s = 0; s < 2; ++s) {
                if (row.face[std::size_t(s)] < 0) continue;
                const Edge* q = s == 0 ? e : e->pair;
                const FacetTerm& f = facets_[std::size_t(row.face[std::size_t(s)])];
                // A flat edge on a turned-over facet gives k = 0.2 * -1 = -0.2; a corner weight of
                // 0.5 then puts -0.1 times the normal.
                const double k = K * f.sign;
                const auto w = fold_side_weights(q);
                for (int j = 0; j < 3; ++j) {
                    // A corner without columns must put nothing, or every later value of the row
                    // would land one vertex off.
                    if (!(row.written & (1u << (3 * s + j)))) continue;
                    const vector3dT<double> t = f.normal * (k * w[std::size_t(j)]);
                    for (int i = 0; i < 3; ++i) put(t(i));
                }
            }
            return;
        }
        if (r - n_fold_ >= n_length_) return;
        const std::size_t k = r - n_fold_;
        const Edge* e = primary_[k];
        const Edge* halves[2] = {e, e->pair};
        // Each half's own direction goes to its own head, the edge's head first, as the 3D length
        // term orders them.
        for (int h = 0; h < 2; ++h) {
            if (!(length_written_[k] & (1u << h))) continue;
            for (int i = 0; i < 3; ++i) put(H * halves[h]->dir(i));
        }
    });
}

}  // namespace plm
