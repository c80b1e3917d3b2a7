/*
 * Derives a canvas's camera from the box it frames: the box gives an extent, the extent a camera
 * distance, and the distance the depth range and both matrices. The setup also writes the eye
 * height back into the caller's view state, which has to happen before the look-at matrix is built
 * from it.
 */
#include "view/view_matrices.h"

#include <algorithm>
#include <cmath>

#include "core/constants.h"

namespace plm {

// The reference points into the model, so it must not outlive it.
const BoundingBox& mode_box(const Model& model, DiagramMode mode) {
    switch (mode) {
        case DiagramMode::crease_pattern: return model.bbox_cp;
        case DiagramMode::flat_layout: return model.bbox_flat;
        case DiagramMode::uv_view: return model.bbox_uv;
        case DiagramMode::force_diagram: return model.bbox_face;
        case DiagramMode::folded_form: break;
    }
    return model.bbox;
}

double view_extent(const BoundingBox& box) {
    const vector3dT<double> size = box.max - box.min;
    const double extent = std::max({size.x, size.y, size.z});
    return std::isfinite(extent) && extent > 0 ? extent : 1.0;
}

vector3dT<double> box_centre(const BoundingBox& box) {
    const vector3dT<double> c = (box.min + box.max) / 2;
    return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) ? c : vector3dT<double>{0, 0, 0};
}

ViewMatrices setup_view_matrices(ViewState& view, DiagramMode mode, double extent, double width,
                                 double height, const Mat4* matrix) {
    ViewMatrices out;
    out.extent = extent;
    // At this distance the view reaches 0.6 extent above and below the look-at point. With extent
    // 1 and a field of view of 30 degrees it is about 2.24.
    out.distance = 0.6 * extent / std::tan(view.fov / 2 * pi / 180);
    // Measured from the point looked at, so that a model far from z = 0 is
    // in front of the camera too.
    view.eye.z = view.center.z + out.distance;
    out.z_near = 0.2 * out.distance;
    out.z_far = out.distance + 4 * extent;
    // A window not laid out yet has no height; keep the aspect finite.
    out.aspect = width > 0 && height > 0 ? width / height : 1.0;

    // Zoom stands leftmost, so it scales the projected x and y and leaves depth alone. With both
    // projection switches off it is the whole projection.
    out.projection = scale_matrix(view.zoom, view.zoom, 1);
    if (view.perspective) {
        out.projection = out.projection * perspective_matrix(view.fov, out.aspect, out.z_near, out.z_far);
    } else if (view.orthographic) {
        // The same half height as the perspective view has at the look-at point, so switching
        // keeps the size there.
        const double half_h = 0.6 * extent;
        const double half_w = half_h * out.aspect;
        out.projection = out.projection * ortho_matrix(-half_w, half_w, -half_h, half_h, out.z_near, out.z_far);
    }

    out.modelview = look_at_matrix(view.eye, view.center, {0, 1, 0});
    if (is_3d_mode(mode)) {
        // Points meet the rightmost factor first: the extra matrix, then azimuth, then tilt, then
        // the camera.
        out.modelview = out.modelview * rotation_matrix(view.tilt, {-1, 0, 0}) *
                        rotation_matrix(view.azimuth, {0, 0, 1});
        if (mode == DiagramMode::folded_form && matrix) out.modelview = out.modelview * *matrix;
    } else {
        out.modelview = out.modelview * rotation_matrix(view.azimuth, {0, 0, 1});
    }
    return out;
}

}  // namespace plm
