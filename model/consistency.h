// Checks that a model is a valid half-edge mesh. Each returns false, without
// following a broken link, when it finds a fault.
#pragma once

#include "model/model.h"

namespace plm {

bool check_consistency(Model& m);
bool check_faces(Model& m);
// Marks half-edges with their `flag` and clears every flag when done: no
// caller may hold flags across it.
bool check_verts(Model& m);
bool check_edges(Model& m);

}  // namespace plm
