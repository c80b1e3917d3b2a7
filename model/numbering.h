// Numbering of the elements and solver unknowns, and the targets and rest
// state taken from the current shape or the crease types.
#pragma once

#include <vector>

#include "model/model.h"

namespace plm {

void assign_ids(Model& m);
// The same over arrays of m's elements in list order (vertices of vertlist).
void assign_ids(Model& m, const std::vector<Vert*>& verts, const std::vector<Edge*>& edges,
                const std::vector<Face*>& faces);
// The numbering of `numbered` for `target`, which has received all of its
// elements in list order and nothing else (a merge into an empty model):
// the elements keep their numbers, the counters are copied. False, with
// nothing changed, when the element counts do not match the counters.
bool take_numbering(Model& target, const Model& numbered);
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
// The targets of one vertex of vertlist.
void set_developability_target(Vert& v);
void set_flat_foldability_target(Vert& v);
void reassign_mountain_valley(Model& m, bool anneal, bool planarize);

}  // namespace plm
