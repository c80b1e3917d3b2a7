// Rows of the edge groups and of the stitches.
#pragma once

#include "model/model.h"

namespace plm {

// Equal-length and equal-angle groups, chained member to member.
void add_group_constraints(Model& m, ConstraintSet& set);

// Coincidence rows of the stitches that are not welded.
void add_stitch_constraints(Model& m, ConstraintSet& set);

}  // namespace plm
