// Jacobian rows of the conditions: every term's coefficient times the partial
// derivatives of its quantity with respect to the solver's unknowns.
//
// The same code writes into the solver's sparse matrix or into a plain list of
// (column, value) pairs, so a single row can be inspected on its own.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "linalg/csr_rows.h"
#include "model/constraints/constraint.h"

namespace plm {

class Edge;
class SparseMatrix;

// One row as (column, value) pairs in the order written; a column may repeat
// and its entries then add up.
using GradientRow = CsrRowEntries;

// Adds the gradient of `con` into row con->id of A, or into column con->id when
// `Trans` is set. Entries accumulate (+=).
void add_gradient(SparseMatrix& A, const Constraint* con, bool Trans);
// Appends the same entries to `row`; with `zeros`, exact zeros too, so that
// the columns written depend on the row's terms alone (see pack_rows_kept).
void add_gradient(GradientRow& row, const Constraint& con, bool zeros = false);

// multiplier times the second-derivative block of the squared-length terms of
// `con`, into the square matrix A.
void add_elsq_hessian(SparseMatrix& A, const Constraint* con, double multiplier);

// One facet's side q of a fold: the gradient of the fold angle at each of the
// corners below is the facet's normal times the corner's weight, times the
// facet's sign (-1 for a facet turned over).
inline std::array<const Vert*, 3> fold_side_corners(const Edge* q) { return {q->prev->vert, q->vert, q->next->vert}; }
inline std::array<double, 3> fold_side_weights(const Edge* q) {
    return {q->fold_weight0, q->fold_weight1, q->inv_height};
}
inline double facet_sign(const Face* f) { return (f != nullptr && f->area < 0) ? -1.0 : 1.0; }

// c times the gradient of the fold angle of `edge` (both facets that exist),
// as a p_fold term gives it; for callers that build fold rows of their own.
void add_fold_gradient(GradientRow& row, const Edge* edge, double c, bool zeros = false);
void add_fold_gradient(SparseMatrix& A, uint64_t row, const Edge* edge, double c);

}  // namespace plm
