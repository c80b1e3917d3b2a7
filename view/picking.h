// Picking with the mouse: the canvas's diagram drawn again in GL selection
// mode inside a small window region, and the hits turned into the selection.
#pragma once

#include "linalg/vector2d.h"
#include "model/model.h"
#include "view/view_switches.h"

namespace plm {

class pliGLCanvas;

// Picks elements of `kind` in the rectangle p0-p1 (window pixels, y down) of
// the canvas's diagram of `model`, which must be the canvas's current model.
// nearest: only the nearest hit; enclosed: what lies wholly inside; neither:
// whatever is crossed. toggle flips the picked elements, otherwise they
// replace the selection (a miss clears it). Returns whether anything of the
// kind was picked. What is not drawn cannot be picked.
bool pick(pliGLCanvas& canvas, Model& model, const vector2dT& p0, const vector2dT& p1, PickKind kind,
          bool toggle, bool nearest, bool enclosed);

// The nearest element of `kind` in a square around the point (pick_half_size).
bool pick_at(pliGLCanvas& canvas, Model& model, const vector2dT& point, PickKind kind, bool toggle);

}  // namespace plm
