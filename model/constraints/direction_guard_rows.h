// Direction guards: rows that keep a crease out of the cone of the other
// creases at its vertex.
#pragma once

#include "linalg/vector3d.h"
#include "model/model.h"

namespace plm {

// How far `dir` lies from the great-circle arc dir_a..dir_b: 0 on it, > 0 elsewhere.
double angledist(const vector3dT<double>& dir, const vector3dT<double>& dir_a,
    const vector3dT<double>& dir_b);

// Rows that pull a crease back out of the cone of the other creases at its vertex.
void add_direction_guard_constraints(Model& m, ConstraintSet& set);

}  // namespace plm
