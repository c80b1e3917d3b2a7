// Developablize: fewer singular (non-developable) vertices.
#pragma once

#include <cstdint>

#include "model/model.h"
#include "pattern/discretize.h"

namespace plm {

// Starts with every interior vertex exempt from developability (non_dev)
// and every vertex pulled towards where it is now (target position and
// normal, weights 1.0 along the normal and 0.3 across it). Then, while more
// than `keep` interior vertices are exempt, prints their count ("%zu, ") and
// makes the one nearest to developable (smallest |defect|, the first in list
// order among equals) developable again; unless its defect is exactly 0,
// rounds of clear_forces, adapt_mesh, update_all, set_constraints and one
// solver step follow, at most 16, until the squared residual that step
// leaves is below 0.01. The exempt vertices are read from the model each
// time, so a vertex the mesh adaptation merges away is simply gone, and the
// vertex it merged into counts as exempt when either was. Ends with one more
// clear_forces, adapt_mesh, update_all and set_constraints. `taken` counts
// the vertices made developable.
SolveRun reduce_singularities(Model& m, std::uint64_t keep);

}  // namespace plm
