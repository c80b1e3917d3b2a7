// Checks the model tests share: soundness of a whole model, loop and crease
// counts, and vector comparisons.
#pragma once

#include <cstddef>

#include "model/model.h"

namespace plm::test {

// The model passes its consistency checks, every pointer it holds is its own,
// and a copy has the same element counts and owns its pointers too.
void expect_sound(plm::Model& m);

// Half-edges in the loop of e along next (at most 1000; a broken loop ends
// at a null link).
int loop_length(const plm::Edge* e);

// Edges (both halves counted once) of a crease type.
std::size_t count_type(const plm::Model& m, int type);

// Sum over the creases between facets (every half-edge) of the distance of
// the fold angle to its target.
double distance_to_fold_targets(const plm::Model& m);

// Sets the crease type of both halves of an edge.
inline void set_type(plm::Edge* e, int type) { e->type = e->pair->type = type; }

bool finite(const vector3dT<double>& v);

inline double distance(const vector3dT<double>& a, const vector3dT<double>& b) { return (a - b).abs(); }

void expect_vec_near(const vector3dT<double>& a, const vector3dT<double>& b, double tol = 1e-12);

}  // namespace plm::test
