// Boundary marks, perimeter loops and the links of the boundary loops.
#pragma once

#include <cstddef>
#include <vector>

#include "model/geometry_arrays.h"
#include "model/model.h"

namespace plm {

void build_perimeter_loops(Model& m);
// The same over every half-edge of m, given as an array in list order.
void build_perimeter_loops(Model& m, const std::vector<Edge*>& edges);
// The same from arrays taken from m (current_for(m)).
void build_perimeter_loops(Model& m, const ElementArrays& a);
void mark_boundary(Model& m);
// The same over every half-edge of a model, given as an array in list order.
void mark_boundary(const std::vector<Edge*>& edges);

// The facet-less half-edge that must follow b (facet-less, ending at v) in
// its boundary loop: turning around v from b's pair across the facets of one
// fan, the first facet-less half that leaves v. At a pinched vertex (several
// fans meeting at one point) this keeps every loop on its own fan. Each step
// uses one unit of `budget`; null when a link is missing or the budget runs
// out (a broken mesh).
Edge* boundary_successor(Edge* b, size_t& budget);

// Links next/prev of every facet-less half-edge ending at v to its
// boundary_successor. Edits that open, close or merge fans at v call it.
void link_boundary_fans(Model& m, Vert* v);
// Whether every facet-less half-edge ending at v is followed by its
// boundary_successor.
bool boundary_fans_linked(Model& m, Vert* v);

}  // namespace plm
