// The projection and modelview of a canvas as plain numbers: what setup_view
// loads into GL, and what the SVG export projects with.
#pragma once

#include "model/model.h"
#include "view/mat4.h"
#include "view/view_state.h"
#include "view/view_switches.h"

namespace plm {

// The box a canvas of `mode` frames.
const BoundingBox& mode_box(const Model& model, DiagramMode mode);

// Largest side of the box. A box whose size is not finite and positive (no
// points, or all points in one) gives 1, so the camera distance stays finite
// and near < far.
double view_extent(const BoundingBox& box);

// Middle of the box; the origin for a box without finite corners (no points).
vector3dT<double> box_centre(const BoundingBox& box);

struct ViewMatrices {
    Mat4 projection;  // multiplied onto the projection the caller prepared
    Mat4 modelview;   // loaded as it is
    double extent = 1;
    double distance = 0;  // d, from the look-at point to the eye (eye.z = center.z + d)
    double z_near = 0, z_far = 0;
    double aspect = 1;
};

// Puts the eye the camera distance for `extent` above the look-at point
// (view.eye.z) and returns the
// matrices for a viewport of width by height pixels. `matrix` (column-major)
// is multiplied in after the rotations, in the folded form only.
ViewMatrices setup_view_matrices(ViewState& view, DiagramMode mode, double extent, double width,
                                 double height, const Mat4* matrix = nullptr);

}  // namespace plm
