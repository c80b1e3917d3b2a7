// The tools that act while the pointer moves: Move, Magnet Move and Finger
// pull the selected vertices (one solve step per motion), and the Cut and
// Flood tools edit the cut path in the 3D views.
#pragma once

#include "view/camera_gestures.h"

namespace plm {

class pliGLCanvas;

// The drag tools in any mode, Cut and Flood in the 3D modes, for one mouse
// event. `first_selected_facet` is the id of the first selected facet when
// the event arrived (-1 for none).
void apply_drag_tools(pliGLCanvas& canvas, const MouseInput& in, int first_selected_facet);

}  // namespace plm
