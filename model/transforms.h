// Rigid transforms of a whole model: mirror, orientation flip, 4x4 map.
#pragma once

#include "linalg/dense.h"
#include "model/model.h"

namespace plm {

// Mirror through z = 0; mountain and valley exchanged.
void mirror(Model& m);

// Reverses every facet loop; mountain and valley exchanged.
void flip_orientation(Model& m);

// pos := m * (pos, 1) for a 4x4 m (no division by w).
Model& apply_transform(Model& m, const Matrix& t);

}  // namespace plm
