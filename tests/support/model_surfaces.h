// Small surfaces for the pattern generators, built as an import builds them
// (model_fixtures.h: every interior edge unassigned, so a crease, unless a
// type is given), and checks of what the generators leave.
#pragma once

#include <string>
#include <vector>

#include "model/model.h"
#include "tests/support/model_fixtures.h"

namespace plm::test {

// Regular tetrahedron (1,1,1), (1,-1,-1), (-1,1,-1), (-1,-1,1), normals
// outward: four closed vertices of three creases.
Sheet regular_tetrahedron_sheet();

// Vertex 0 at the origin with the spokes (1,0,0), (0,1,0), (-1,0,0),
// (0,-1,0) and the facets (0,1,2), (0,2,3), (0,3,4), (0,4,1), normal +z:
// a closed vertex of four creases, and four open vertices of one crease.
Sheet crease_fan_sheet();
// The fan folded flat about the x axis ((0,1,0) moved to (0,-1,0)): the
// normals around the middle cancel.
Sheet folded_fan_sheet();
// The fan whose spokes but 0-1 are flat: a closed vertex of one crease.
Sheet single_crease_fan_sheet();

// Two triangles over the same three corners, back to back: a closed surface
// whose vertices have two creases each.
Sheet pillow_sheet();
// The fan with only the spokes 0-1 and 0-3 (opposite) or 0-1 and 0-2
// (neighbours) creases: a closed vertex of two creases.
Sheet two_crease_fan_sheet(bool opposite);

// The unit cube with its six facets left quadrilaterals (repaired, not split
// into triangles), as an edit can leave facets of more than three corners:
// eight closed vertices of three creases.
std::unique_ptr<plm::Model> quad_cube();
// Its corner k at (k & 1, (k >> 1) & 1, (k >> 2) & 1).
vector3dT<double> quad_cube_corner(int k);

// The same sheet with its vertices listed in another order: vertex k of the
// result is vertex order[k] of s.
Sheet reordered(const Sheet& s, const std::vector<int>& order);

// Euler characteristic V - E + F of the mesh.
long euler_characteristic(const plm::Model& m);
// Whether every facet is a triangle.
bool all_triangles(const plm::Model& m);
// Whether every vertex position (reference vertices too) is finite.
bool positions_finite(const plm::Model& m);
// The number of vertices of vertlist within tol of p.
size_t vertices_at(const plm::Model& m, const vector3dT<double>& p, double tol = 1e-9);

}  // namespace plm::test
