// Second-order rows.
#pragma once

#include "model/model.h"

namespace plm {

// Pairwise cross products of the edge forces at interior vertices vanish.
void add_vertex_vector_constraints(Model& m, ConstraintSet& set);

}  // namespace plm
