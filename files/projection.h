// Points and directions through a camera given as plain numbers: the
// projection and modelview matrices of a view, column-major (element (row i,
// column j) at i + 4 j, as GL keeps them). The file writers project with these
// without knowing anything about the views.
#pragma once

#include <array>

#include "linalg/vector3d.h"

namespace plm {

using ColumnMajor4 = std::array<double, 16>;

ColumnMajor4 identity4();

// projection · (modelview · (p, w)): clip coordinates of a point (w = 1) or a
// direction (w = 0), the modelview applied first.
std::array<double, 4> clip_coords(const ColumnMajor4& projection, const ColumnMajor4& modelview,
                                  const vector3dT<double>& p, double w);

// Normalised device coordinates of a point: clip coordinates divided by their
// fourth. Not finite where the point lies in the eye's plane.
vector3dT<double> ndc_point(const ColumnMajor4& projection, const ColumnMajor4& modelview,
                            const vector3dT<double>& p);

}  // namespace plm
