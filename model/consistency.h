// Checks that a model is a valid half-edge mesh. Each returns false, without
// following a broken link, when it finds a fault.
#pragma once

#include "model/model.h"

namespace plm {

bool check_consistency(Model& m);
bool check_faces(Model& m);
bool check_verts(Model& m);
bool check_edges(Model& m);

}  // namespace plm
