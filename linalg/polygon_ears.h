// Triangles of a polygon in the plane, cut off one ear at a time.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "linalg/vector2d.h"

namespace plm {

// The n - 2 triangles (corner indices, each turning the way the polygon
// turns) that cover the closed polygon through `corners` exactly once. The
// polygon may be weakly simple: it may pass one point twice, as an outline
// joined to a hole inside it by a bridge walked both ways does; corners at
// the same point count as one point. Empty when no ear is left to cut (an
// outline that crosses itself, all corners on one line) or for fewer than
// three corners. Quadratic in the corners in the worst case.
std::vector<std::array<std::size_t, 3>> cut_ears(const std::vector<vector2dT>& corners);

// Twice the signed area: positive when the polygon turns counter-clockwise.
double twice_signed_area(const std::vector<vector2dT>& corners);

}  // namespace plm
