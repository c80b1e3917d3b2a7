/*
 * Refills a Jacobian made up purely of squared-length rows from vertex positions held in a flat
 * array. Planning reduces each row to two vertex indices, a factor and two bits, and fails as a
 * whole if one row has another form. A refill checks that the rows, vertices and numbering are
 * those of the plan, copies the positions, and puts each row's values in head, tail order.
 */
#include "model/solver/length_jacobian.h"

#include <algorithm>

#include "model/model.h"

namespace plm {

namespace {

// The index of v in the vertex array, or -1.
int32_t vertex_index(const ElementArrays& a, const Vert* v) {
    if (v == nullptr || v->id < 0 || std::size_t(v->id) >= a.verts.size() || a.verts[std::size_t(v->id)] != v)
        return -1;
    return v->id;
}

}  // namespace

// The edge of a row that has one squared-length term and nothing else, or null.
const Edge* only_length_term(const Constraint& c) {
    // A refill computes nothing but the squared length, so a row with a further term of another
    // kind must be refused or that term's entries would be missing.
    if (c.p_elsq.size() != 1 || c.k_elsq.size() != 1) return nullptr;
    for (const auto* terms : {&c.p_height, &c.p_voltetra, &c.p_theta, &c.p_2_theta, &c.p_theta_2d, &c.p_fold,
                              &c.p_el, &c.p_el2d, &c.p_edgevec, &c.p_force_density, &c.p_corner})
        if (!terms->empty()) return nullptr;
    if (!c.p_area.empty() || !c.p_coord.empty() || !c.p_direction.empty() || !c.p_spare.empty() ||
        !c.p_load.empty() || !c.p_var_double.empty() || !c.p_var_vector3d.empty())
        return nullptr;
    return c.p_elsq.front();
}

void LengthJacobianRefill::plan(const Model& m, const ElementArrays& a, const std::vector<Constraint*>& rows,
                                uint64_t rows_generation) {
    // Stays false on each early return below, so a half-filled plan is never used.
    valid_ = false;
    plan_.resize(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Edge* e = rows[r] ? only_length_term(*rows[r]) : nullptr;
        if (e == nullptr || e->pair == nullptr) return;
        Row& row = plan_[r];
        row.head = vertex_index(a, e->vert);
        row.tail = vertex_index(a, e->pair->vert);
        if (row.head < 0 || row.tail < 0) return;
        // The factor is copied, and the later check compares row pointers, not coefficients; a
        // changed coefficient is noticed only if the caller passes a different generation.
        row.factor = rows[r]->k_elsq.front();
        // Both ends numbered gives 3; a reference vertex as tail gives 1, and only the head's
        // three values are put.
        row.written = uint8_t((e->vert->id_var >= 0 ? 1 : 0) | (e->pair->vert->id_var >= 0 ? 2 : 0));
    }
    rows_.assign(rows.begin(), rows.end());
    verts_.assign(a.verts.begin(), a.verts.end());
    vert_ids_.resize(a.verts.size());
    for (std::size_t k = 0; k < a.verts.size(); ++k) vert_ids_[k] = a.verts[k]->id_var;
    topology_ = m.revision.topology;
    n_var_ = m.n_var;
    generation_ = rows_generation;
    valid_ = true;
}

bool LengthJacobianRefill::stands(const Model& m, const ElementArrays& a, const std::vector<Constraint*>& rows,
                                  uint64_t rows_generation) const {
    // The cheap counters and sizes come first; equal sizes also keep the element comparisons below
    // within both lists.
    if (!valid_ || generation_ != rows_generation || topology_ != m.revision.topology || n_var_ != m.n_var ||
        rows.size() != rows_.size() || a.verts.size() != verts_.size())
        return false;
    if (!std::equal(rows_.begin(), rows_.end(), rows.begin()) || !std::equal(verts_.begin(), verts_.end(), a.verts.begin()))
        return false;
    // The columns: every vertex numbered as when the plan was made.
    for (std::size_t k = 0; k < a.verts.size(); ++k)
        if (a.verts[k]->id_var != vert_ids_[k]) return false;
    return true;
}

bool LengthJacobianRefill::refill(SparseMatrix& J, const Model& m, const ElementArrays& a,
                                  const std::vector<Constraint*>& rows, uint64_t rows_generation) {
    // The shape is tested as well, since the plan knows the model's numbering but not which matrix
    // it is handed.
    if (J.get_row() != rows.size() || J.get_col() != m.n_var || !stands(m, a, rows, rows_generation)) return false;
    // The positions gathered once in list order rather than once per row
    // through the links.
    positions_.resize(a.verts.size());
    const std::int64_t n_verts = std::int64_t(a.verts.size());
#pragma omp parallel for schedule(static) if (n_verts > 32768)
    // Each pass writes only its own slot, so the loop can be split among threads.
    for (std::int64_t k = 0; k < n_verts; ++k) positions_[std::size_t(k)] = a.verts[std::size_t(k)]->pos;
    // The entries as the gradient rows write a squared length, exact zeros kept.
    return J.refill_kept_values([&](std::size_t r, auto& put) {
        const Row& row = plan_[r];
        const double c = row.factor;
        // The gradient of c * |head - tail|^2 is 2c * d at the head and its negative at the tail.
        // With c = 0.5, head (3, 0, 0) and tail (1, 0, 0), d is (2, 0, 0), so the head gets (2, 0,
        // 0) and the tail (-2, 0, 0).
        const vector3dT<double> d = positions_[std::size_t(row.head)] - positions_[std::size_t(row.tail)];
        if (row.written & 1) {
            const vector3dT<double> t = d * (2 * c);
            for (int i = 0; i < 3; ++i) put(t(i));
        }
        if (row.written & 2) {
            const vector3dT<double> t = d * (-2 * c);
            for (int i = 0; i < 3; ++i) put(t(i));
        }
    });
}

}  // namespace plm
