// Which diagram a canvas draws (and so can pick from) under the condition
// switches, and on which background.
#pragma once

#include <array>

#include "model/constraints/constraint.h"
#include "view/view_switches.h"

namespace plm {

using ConditionArray = std::array<bool, ConstraintOptions::count>;

// The crease pattern needs a developable sheet, the flat layout a flat-
// foldable one, the force diagram one of the force conditions; the folded
// form and the UV view are always drawn.
bool diagram_drawn(DiagramMode mode, const ConditionArray& conditions);

// While lengths are locked (simulation mode) the 2D pattern canvases and the
// force diagram clear to the locked background.
bool uses_locked_background(DiagramMode mode, const ConditionArray& conditions);

}  // namespace plm
