// Checks that a model is a valid half-edge mesh. Each returns false, without
// following a broken link, when it finds a fault.
#pragma once

#include <vector>

#include "model/mesh_arrays.h"
#include "model/model.h"

namespace plm {

// check_edges, check_verts and check_faces (in that order, all three run)
// over arrays of m's elements in list order (vertices of vertlist).
bool check_mesh(Model& m, const std::vector<Vert*>& verts, const std::vector<Edge*>& edges,
                const std::vector<Face*>& faces);
// The perimeter loops: each entry's head is the tail of the next one.
bool check_perimeter_loops(const Model& m);
// check_mesh, then the perimeter loops.
bool check_consistency(Model& m);

bool check_faces(Model& m);
bool check_faces(const std::vector<Face*>& faces, const std::vector<Edge*>& edges);
// Marks half-edges with their `flag` and clears every flag when done: no
// caller may hold flags across it.
bool check_verts(Model& m);
bool check_verts(const Model& m, const std::vector<Vert*>& verts, const std::vector<Edge*>& edges);
bool check_edges(Model& m);
bool check_edges(const std::vector<Edge*>& edges);

}  // namespace plm
