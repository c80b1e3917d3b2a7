// The change path: every edit says what it changed, and the derived data that
// depend on it are refreshed in one fixed order.
//
// Each call also moves the model's revision counters (Model::revision), so a
// view knows it must redraw and the solver knows whether the numbering and
// the row pattern of its last assembly still hold. Edits end with one of
// these calls instead of their own list of recompute steps.
#pragma once

#include "model/geometry_arrays.h"
#include "model/model.h"

namespace plm {

// The connectivity changed: boundary marks, perimeter loops, geometry,
// numbering, then the consistency check, whose result is returned.
bool topology_changed(Model& m);
// The same for a large edit: m's lists are walked once into `a`, every step
// runs over the arrays, and `a` is left current for the caller's next passes.
bool topology_changed(Model& m, ElementArrays& a);

// The whole mesh was replaced by one whose derived data are all current
// (built through the mesh builder, whose reset takes them, and moved in with
// move_built_model): the revisions move, nothing is computed again.
void mesh_replaced(Model& m);

// Only positions moved (or values the geometry reads, such as target fold
// angles): the geometry of every element. Numbering, loops and the check are
// left alone; they cannot change.
void positions_changed(Model& m);
// The same over element arrays taken from m, for callers that move the
// positions many times over one topology (the solver's probes).
void positions_changed(Model& m, const ElementArrays& a);

// Something the condition rows read changed without a rebuild of the rows
// (targets, rest lengths, crease types, flags, groups, stitches, switches):
// the next solve step rebuilds them. set_constraints counts as such a call.
void conditions_changed(Model& m);

}  // namespace plm
