// Boundary marks and the perimeter loops of a model.
#pragma once

#include "model/model.h"

namespace plm {

void build_perimeter_loops(Model& m);
void mark_boundary(Model& m);

}  // namespace plm
