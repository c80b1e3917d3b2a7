// Miura-ori sheets: n by m parallelogram cells on the rigidly folded form.
//
// Vertex (i, j), 0 <= i <= n, 0 <= j <= m, has index j * (n + 1) + i and lies at
//   (i * S, j * L + (i odd) * V, (j odd) * H)
// with H = a sin(fold) sin(alpha), L = a sqrt(1 - sin^2(fold) sin^2(alpha)),
// S = b cos(fold) tan(alpha) / r, V = b / r, r = sqrt(1 + cos^2(fold) tan^2(alpha)).
// `fold` is the angle of every facet to the xy plane: 0 flat, towards pi/2
// fully folded. Every cell keeps its side lengths a (along j) and b (along
// i) and its corner angle alpha at every fold. Lines of constant j are the
// zigzag creases: mountain for odd j, valley for even j; the segments of
// constant i alternate: mountain where i + j is even.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>

#include "core/constants.h"
#include "linalg/vector3d.h"
#include "model/mesh_builder.h"
#include "model/model.h"

namespace plm {

struct MiuraOri {
    int cells_i = 4;        // n: cells along x
    int cells_j = 4;        // m: cells along y
    double fold = 0;        // facet angle to the xy plane, radians
    double a = 1;           // cell side along j
    double b = 1;           // cell side along i
    double alpha = pi / 3;  // cell corner angle, radians
};

// A whole number's remainder modulo 2 (0 or 1), for whole numbers held as
// doubles: |x - 2 floor(x/2 + 1/2)|.
inline double mod2(double x) { return std::fabs(x - 2 * std::floor(x / 2 + 0.5)); }

// The folded sheet's pitches: S between columns, L between rows, the offset V
// of odd columns along the rows' direction and the height H of odd rows.
struct MiuraSpacing {
    double S = 0, L = 0, V = 0, H = 0;
};
MiuraSpacing miura_ori_spacing(const MiuraOri& shape);
// Node (i, j) of the folded sheet: (i S, j L + (i odd) V, (j odd) H). The
// lattice of the UV-fitted Miura-ori is this one too (pattern/uv_lattice.h).
inline vector3dT<double> miura_ori_node(const MiuraSpacing& s, double i, double j) {
    return {i * s.S, j * s.L + mod2(i) * s.V, mod2(j) * s.H};
}

inline size_t miura_ori_index(const MiuraOri& shape, int i, int j) {
    return static_cast<size_t>(j) * static_cast<size_t>(shape.cells_i + 1) + static_cast<size_t>(i);
}

// Empty when the shape can be built, otherwise why not: at least one cell
// each way, positive sides, a corner angle strictly between 0 and 90 degrees
// and a fold between -90 and 90 degrees, all finite.
std::string miura_ori_problem(const MiuraOri& shape);

// The sheet as polygons: one quad per cell, row by row, with corners (i, j),
// (i + 1, j), (i + 1, j + 1), (i, j + 1) and the crease type of every side.
// Empty for a shape that cannot be built.
PolygonMesh miura_ori_polygons(const MiuraOri& shape);

// Builds the sheet into m (empty) through the mesh builder, which splits
// every cell by a flat diagonal. False, with the reason in *reason when
// given and m untouched, for a shape that cannot be built.
bool build_miura_ori(Model& m, const MiuraOri& shape, std::string* reason = nullptr);

}  // namespace plm
