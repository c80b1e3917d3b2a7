// Whether a closed outline in the plane is simple.
#pragma once

#include <vector>

#include "linalg/vector2d.h"

namespace plm {

// True when the closed loop through `corners` (the last joined to the first)
// neither crosses nor touches itself: sides that are not neighbours share no
// point, and neighbours share only their common corner. Fewer than three
// corners, a side of no length, or a corner not finite make no simple outline.
//
// A sweep over the corners in order of x (then y) keeps the sides it passes
// ordered from below to above and compares only sides that become
// neighbours there: n log n, and a tangled outline stops at the first
// crossing. Rounding may misjudge sides that nearly touch.
bool outline_is_simple(const std::vector<vector2dT>& corners);

}  // namespace plm
