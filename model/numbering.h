// Numbering of the elements and solver unknowns, and the targets and rest
// state taken from the current shape or the crease types.
#pragma once

#include "model/model.h"

namespace plm {

void assign_ids(Model& m);
// Only the rows of the condition set, in list order, and n_con: all the
// numbering a rebuild of the rows needs while the topology stays the same.
void number_rows(Model& m);
// Whether the switches make the edges' force densities unknowns of the solve.
bool has_edge_unknowns(const Model& m);
// Valleys +pi, mountains -pi (supplementary ones alike), anything else 0.
double target_fold_angle_of(int type);
void set_target_angles_from_type(Model& m);
void take_rest_lengths(Model& m);
void reset_edge_forces(Model& m);
void set_developability_targets(Model& m);
void set_flat_foldability_targets(Model& m);
void reassign_mountain_valley(Model& m, bool anneal, bool planarize);

}  // namespace plm
