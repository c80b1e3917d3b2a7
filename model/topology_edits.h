// Edits that change the connectivity of a model. Each keeps the half-edge
// conventions (model/elements.h) and refreshes the derived data it changed.
#pragma once

#include <unordered_set>
#include <vector>

#include "model/model.h"

namespace plm {

// Unwelds the edge of e into two boundary edges; a boundary end vertex
// splits in two. False, with no change, unless both halves have a facet.
bool cut_edge(Model& m, Edge* e);
// The relinking of cut_edge alone, for many cuts in a row: the caller owes
// the model the boundary marks, the parts and the derived data after the
// last (a whole refresh per cut would cost the model's size each time).
bool cut_edge_links(Model& m, Edge* e);
// The same opening of the edge, but no vertex splits: an end left with
// several fans stays one vertex (pinched), as a file that names its vertices
// drew it. The caller owes the same refresh.
bool open_edge_keeping_ends(Model& m, Edge* e);

// Removes f and whatever it leaves dangling (edges, vertices, stitches,
// groups below two members).
void delete_face(Model& m, Face* f);

// New facet over the loop verts[0..n) with unpaired half-edges; the half-edge
// ending at verts[i] gets types[i] when exactly n types are given, else 5.
// Null, with no change, for an empty list or a null entry.
Face* add_face(Model& m, const std::vector<Vert*>& verts, const std::vector<int>& types);

// Replaces the edge between two triangles by the other diagonal (target 0).
// False, with no change, on the boundary or the cut path or when the other
// diagonal exists.
bool flip_edge(Model& m, Edge* e);
// The same flip for a caller that makes many: it refreshes only the two
// triangles, and the caller owes the model one topology_changed and
// set_constraints once it is done (a whole-model refresh per flip made a
// pass over a large sheet quadratic).
bool flip_edge_links(Model& m, Edge* e);

// Merges the tail of e into its head. False, with no change, when the
// result would not be a valid mesh.
bool collapse_edge(Model& m, Edge* e);

// New flat edge from the head of e0 to the head of e1 (same facet); returns
// its half in the new facet.
Edge* split_face(Model& m, Edge* e0, Edge* e1);
// The same split without refreshing the geometry of the two facets, for a
// caller that makes many splits and refreshes the pieces once: a corner of a
// polygon walks the whole polygon.
Edge* split_face_links(Model& m, Edge* e0, Edge* e1);

// Flips flat diagonals folded beyond a right angle, spreading from start
// across flat edges; each edge is flipped at most once per call. Unlike
// flip_edge it leaves the conditions alone: it runs while a loaded model is
// being triangulated, and the caller rebuilds them once it is done (the
// solver does so by itself when the topology revision moved).
void flip_folded_diagonals(Model& m, Edge* start);
// The same spread; `reached`, when given, receives every facet it entered.
// Returns whether a diagonal was flipped.
bool flip_folded_diagonals(Model& m, Edge* start, std::unordered_set<const Face*>* reached);
// Flips the flat edges among `seeds` folded beyond a right angle, then those
// its flips fold in turn, each edge at most once: linear in the flips, where
// a spread per facet costs the region's size each time. Each flip refreshes
// only its two triangles; the caller owes the model one topology refresh.
// Returns the number of flips.
size_t flip_folded_edges(Model& m, const std::vector<Edge*>& seeds);

}  // namespace plm
