// Whether every element pointer a model holds names one of its own elements.
// The tests and the fuzz target check a model with it after every edit or
// load; a pointer into another model or to a removed element shows up here
// before it is followed.
#pragma once

#include <cstddef>
#include <string>

#include "model/model.h"

namespace plm {

// Empty when every pointer the model holds (element links, outgoing lists,
// pred and rep, stitches, groups, orient records, motion paths and their
// keys, selection lists, cut path, roots, perimeter loops, tags, every term
// of every condition) is null where null is allowed or points into the
// model's own lists, and uv.model and solver.model name the model. Otherwise
// the count and the first `listed` offenders, one line each. Addresses are
// only compared, never followed.
std::string unowned_pointers(const Model& m, std::size_t listed = 20);

}  // namespace plm
