// Snapping every vertex onto a lattice spanned by a few directions in space
// (the k-D lattice command).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "linalg/dense.h"
#include "model/model.h"

namespace plm {

// The lattices the command offers, in the order it shows them.
inline constexpr std::array<std::string_view, 4> lattice_names = {"Tetra(4D)", "Octa(6D)", "Dodeca(6D)",
                                                                  "Icosa(10D)"};

// The 3 x k matrix whose columns are the lattice directions of `name`:
// "Tetra(4D)" the four body diagonals of a cube (length sqrt 3), "Octa(6D)"
// six face diagonals (length sqrt 2), "Dodeca(6D)" the six axes through the
// vertices of a regular icosahedron, "Icosa(10D)" the ten axes through the
// vertices of a regular dodecahedron (both unit length). Any other name,
// the empty one included, gives the three coordinate axes.
Matrix lattice_directions(std::string_view name);

// The lattice step: the diagonal of the vertices' box, taken afresh, over
// `grids`. Zero when it is not finite and positive (no vertices, all in one
// point, a grid count below 1).
double lattice_spacing(Model& m, int grids);
// Why a model cannot be snapped with this grid count; empty when it can.
std::string lattice_problem(Model& m, int grids);

// Every vertex to the lattice point whose coefficients along the directions
// are those of its least-norm expansion, each rounded to the nearest
// multiple of the step (halves up); then every rest length is the new
// length, and the rows are due for a rebuild (conditions_changed). False,
// with a message and the model untouched, when there is no usable step.
bool snap_to_lattice(Model& m, int grids, std::string_view name);

}  // namespace plm
