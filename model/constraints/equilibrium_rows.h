// Force-equilibrium rows.
#pragma once

#include "model/model.h"

namespace plm {

// Vertex equilibrium, force-density bounds, equal tension and bending terms.
void add_equilibrium_constraints(Model& m, ConstraintSet& set, bool gravity, bool bending, bool shaky);

}  // namespace plm
