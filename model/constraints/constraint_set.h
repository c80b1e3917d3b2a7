// The condition set of a model: which row families the switches enable, in
// their fixed build order, and the families the builder states itself.
#pragma once

#include <array>
#include <vector>

#include "model/constraints/constraint.h"
#include "model/model.h"

namespace plm {

// Rebuilds constraintlist (one set) from the option block; returns the
// consistency check's result. The set is built in any case.
bool set_constraints(Model& m);
// The model's one condition set, emptied for a rebuild; its row records are
// kept for reuse.
ConstraintSet& empty_constraint_set(Model& m);

// Appends every enabled family to set.equality in the fixed build order.
// `primary`, when given, lists m's primary halves in list order (the
// solver keeps them), so the families need not find them edge by edge.
void build_constraint_set(Model& m, ConstraintSet& set, const std::array<bool,
    ConstraintOptions::count>& options, const std::vector<Edge*>* primary = nullptr);

}  // namespace plm
