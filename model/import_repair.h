// Repair of imported faces into a valid half-edge mesh, and the derived state
// of a loaded or generated model.
#pragma once

#include <cstdint>

#include "model/model.h"

namespace plm {

// Readers first build loose face loops (face, vert, next, prev and the
// outgoing lists set, no pairs); these steps turn them into a valid mesh.
// Removes half-edges whose tail is their head and detaches two-edge faces
// from the outgoing lists; returns the number of half-edges removed.
uint64_t delete_degenerate_edges(Model& m);

// Links half-edges running opposite ways between the same two vertices,
// the first free candidate only; returns the number of pairs made.
uint64_t connect_pairs(Model& m);

// Moves vertices without outgoing half-edges to the front of refvertlist.
uint64_t detach_isolated_verts(Model& m);

// Gives every half-edge without twin a faceless border twin and links the
// border loops. Always 0.
int close_boundary(Model& m);

// The readers' fixed sequence: the four steps above (printing their
// counts), the three checks and update_all. False when a check failed.
bool run_import_repair(Model& m);

// Derived state of a loaded or generated model: triangulation, parities,
// numbering, geometry, rest state, boxes, perimeter loops, UV defaults,
// 2D data. Always true.
bool reset_after_load(Model& m);

}  // namespace plm
