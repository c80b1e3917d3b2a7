// Length and isometry rows.
#pragma once

#include <vector>

#include "model/model.h"

namespace plm {

// Squared-length rows of rigid edges, or of every edge with lock_lengths.
// `primary`: m's primary halves in list order, when the caller has them.
void add_length_constraints(Model& m, ConstraintSet& set, bool lock_lengths, bool tensegrity,
                            const std::vector<Edge*>* primary = nullptr);

// Residual of the squared-length row of an edge of length L and rest length
// L0: (L^2 - L0^2) / L0^2, written so that it stays exact near L = L0.
inline double length_row_value(double L, double L0) { return (L - L0) * (L0 + L) / (L0 * L0); }

// 3D length against crease-pattern length, and crease-pattern corners kept positive.
void add_isometry_2d_constraints(Model& m, ConstraintSet& set);

}  // namespace plm
