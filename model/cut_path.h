// The cut path: a chain of half-edges along which the sheet is opened.
#pragma once

#include <list>

#include "model/model.h"

namespace plm {

// Marks the cut path as boundary and recomputes the distances.
void mark_cutpath(Model& m);

// dist/pred from all boundary vertices.
void update_distances(Model& m);

// Dijkstra along edges from the sources; unreached vertices keep +inf and
// a null pred.
void shortest_paths(Model& m, const std::list<Vert*>& sources);

// The cut path around the region flooded from f; null empties it.
void cutpath_from_face(Model& m, Face* f);

// Moves f to the other side of the path; false when f does not touch the
// path in exactly one run.
bool reroute_cutpath(Model& m, Face* f);

// Extends the path from e along the shortest route to the boundary.
void extend_cutpath(Model& m, Edge* e);

// Removes the shorter back-and-forth stretch between e and its pair.
void close_cutpath(Model& m, Edge* e);

// Removes the nested back-and-forth stretch a..b (b must hold the pair of
// a); false, with no change, when it is not one.
bool trim_cutpath(Model& m, std::list<Edge*>::iterator a, std::list<Edge*>::iterator b);

// Opens every edge of the path into two boundary edges, splitting the
// vertices along it.
void cut_along_path(Model& m);

}  // namespace plm
