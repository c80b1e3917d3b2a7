// Small sheets built in memory for the model tests, through the mesh builder
// (model/mesh_builder.h) as every loaded or generated model is.
//
// build_model takes vertex positions and facets (vertex index lists,
// counter-clockwise seen from the normal side):
//  - vertex i is the i-th entry of vertlist (so its id is i after numbering),
//    with its target position at the origin; a vertex no facet uses moves to
//    refvertlist;
//  - a facet with k > 3 corners is handed to the builder as a fan of
//    triangles from its first corner, joined by flat (type 4) diagonals, so
//    that tests know the diagonals; facet list order follows the input, each
//    polygon's triangles in fan order;
//  - crease types are keyed by the unordered vertex pair {min, max}; an interior
//    edge without an entry is unassigned (5), a boundary edge is always 5; the
//    target fold angles follow the types;
//  - the builder's repair and reset run (numbering, parities, geometry, rest
//    state, targets, perimeter loops, crease-pattern layout); like a load,
//    the reset flips a flat diagonal folded past a right angle.
// Input the builder would repair rather than take as it is (index out of
// range, facet with fewer than three corners or a repeated corner, a directed
// side used twice) throws std::invalid_argument.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "model/model.h"
#include "pattern/miura_ori.h"

namespace plm::test {

using Vec3 = vector3dT<double>;
using CreaseTypes = std::map<std::pair<int, int>, int>;  // {min index, max index} -> EdgeType

struct Sheet {
    std::vector<Vec3> pos;
    std::vector<std::vector<int>> faces;
    CreaseTypes types;
};

std::unique_ptr<plm::Model> build_model(const std::vector<Vec3>& pos,
                                        const std::vector<std::vector<int>>& faces,
                                        const CreaseTypes& crease_types = {});
std::unique_ptr<plm::Model> build_model(const Sheet& sheet);

// ---- standard sheets (each also available as a Sheet for variations) ----

// Unit square (0,0), (1,0), (1,1), (0,1) split along 0-2; triangles (0,1,2), (0,2,3).
// Vertex 3 is turned about the diagonal so that the diagonal's fold angle is
// `fold` (valley positive; pi lays it onto vertex 1).
Sheet square_with_diagonal_sheet(double fold = 0, int diagonal_type = plm::edge_valley);
std::unique_ptr<plm::Model> flat_square_with_diagonal(int diagonal_type = plm::edge_valley);
std::unique_ptr<plm::Model> folded_square(double fold, int diagonal_type = plm::edge_valley);

// The Miura-ori generator's sheet (pattern/miura_ori.h) of n by m cells: vertex
// (i, j) has index j * (n + 1) + i. As a fixture each cell is split by a flat
// diagonal from (i, j) to (i + 1, j + 1). Throws std::invalid_argument for a
// shape the generator refuses.
Sheet miura_ori_sheet(int n, int m, double fold, double a = 1.0, double b = 1.0,
                      double alpha = 1.0471975511965976);
std::unique_ptr<plm::Model> miura_ori(int n, int m, double fold, double a = 1.0, double b = 1.0,
                                      double alpha = 1.0471975511965976);
inline int miura_index(int n, int i, int j) { return static_cast<int>(plm::miura_ori_index({n, 1}, i, j)); }

// One interior vertex of degree four, flat-foldable: the centre vertex (1, 1)
// of a 2 by 2 Miura-ori with a = b = 1 and alpha 60 degrees, with its four
// crease neighbours, folded rigidly by the Miura parameter `fold` (0 flat).
// Vertex 0 is the centre, 1..4 the neighbours (2,1), (1,2), (0,1), (1,0)
// counter-clockwise; facets are the triangles (0, k, k + 1), each part of one
// rigid Miura cell; flat sectors 120, 120, 60, 60 degrees. Creases 0-1, 0-2
// and 0-3 are mountains, 0-4 a valley (0-2 and 0-4 are collinear); the outer
// edges are the boundary.
Sheet degree4_vertex_sheet(double fold);
std::unique_ptr<plm::Model> degree4_vertex(double fold = 0);

// Closed tetrahedron (0,0,0), (1,0,0), (0,1,0), (0,0,1), normals outward,
// every edge a mountain.
Sheet tetrahedron_sheet();
std::unique_ptr<plm::Model> tetrahedron();

// Two unit squares touching at one corner (vertex 2 at (1, 1)), each split
// along its diagonal through that corner: vertex 2 is pinched, with two fans
// and two boundary loops through it.
Sheet pinched_squares_sheet();

// Swaps the boundary successors of the first two facet-less half-edges that
// end at v. next and prev stay mutual, but at a pinched v each loop then
// jumps to the other fan. False when v has fewer than two such halves.
bool tangle_boundary_loops(plm::Vert& v);

// One polygon facet over the corners in the order given, its edge ending at
// the first corner, with facet-less twins linked into the boundary loop: the
// mesh builder's facet and its close_boundary stage, not triangulated; then
// build_perimeter_loops and assign_ids. With `fresh` the facet keeps the zero
// normal a new facet has; otherwise update_all runs first. Vertex i is the
// i-th of vertlist.
std::unique_ptr<plm::Model> polygon_model(const std::vector<Vec3>& corners, bool fresh);

// ---- element access by construction order ----
plm::Vert* vert_at(plm::Model& model, int index);
plm::Face* face_at(plm::Model& model, int index);
// The half-edge from vertex `tail` to vertex `head` (indices into vertlist), or null.
plm::Edge* half_edge(plm::Model& model, int tail, int head);

// ---- ownership ----
// Success when every element pointer held anywhere in the model (element
// links, outgoing lists, pred and rep, stitches, groups, orient records,
// perimeter loops, roots, motion paths, selection lists, cut path, every term
// of every constraint, tag sets) is null where null is allowed or points into
// this model's own lists, and uv.model and solver.model name the model.
// The failure message lists the first offending pointers.
::testing::AssertionResult all_pointers_owned(const plm::Model& model);
inline void expect_all_pointers_owned(const plm::Model& model) {
    EXPECT_TRUE(all_pointers_owned(model));
}

}  // namespace plm::test
