// Length and isometry rows.
#pragma once

#include "model/model.h"

namespace plm {

// Squared-length rows of rigid edges, or of every edge with lock_lengths.
void add_length_constraints(Model& m, ConstraintSet& set, bool lock_lengths, bool tensegrity);

// 3D length against crease-pattern length, and crease-pattern corners kept positive.
void add_isometry_2d_constraints(Model& m, ConstraintSet& set);

}  // namespace plm
