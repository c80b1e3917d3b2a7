// Developability, flat-foldability and boundary rows, stated in sector angles.
#pragma once

#include "model/model.h"

namespace plm {

// Rows stated in sector angles: corner guard, developability, flat-foldability,
// boundary convexity, no local overlap, loop closure, straight sides and the
// sector inequality, each switched by `options` (the model's option block).
void add_angle_constraints(Model& m, ConstraintSet& set, const std::array<bool,
    ConstraintOptions::count>& options);

}  // namespace plm
