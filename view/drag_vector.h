// The model-space drag of the Move, Magnet Move and Finger tools: a pointer
// increment turned into a displacement through the inverse of the view.
#pragma once

#include "linalg/vector3d.h"
#include "view/mat4.h"
#include "view/view_state.h"
#include "view/view_switches.h"

namespace plm {

// Axis keys held during a drag; Z wins over X, X over Y.
struct AxisKeys {
    bool z = false, x = false, y = false;
};

struct DragVector {
    vector3dT<double> v{0, 0, 0};
    bool singular = false;  // the modelview could not be inverted; v is the screen displacement
};

// The increment (dx, dy) in window pixels (y down) of a canvas `client_h`
// pixels high, scaled to model units at the look-at point and mapped through
// the inverse of `modelview` as a direction, then locked to an axis.
DragVector drag_vector(const Mat4& modelview, const ViewState& view, double client_h, double dx, double dy,
                       AxisKeys keys);

// v with all but the held axis zeroed.
vector3dT<double> lock_axis(const vector3dT<double>& v, AxisKeys keys);

// Falloff radius of the drag: none for Move, a fifth of the view height for
// Magnet Move, and for Finger a tenth of the view height times the drag length.
double drag_radius(ToolId tool, const vector3dT<double>& v, double view_height);

}  // namespace plm
