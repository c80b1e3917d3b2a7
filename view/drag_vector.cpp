/*
 * Solves the modelview against a scaled pointer increment to get a model-space displacement, then
 * locks that to a held axis; the tool's falloff radius can follow from its length.
 */
#include "view/drag_vector.h"

#include <cmath>

#include "linalg/dense.h"
#include "view/camera_gestures.h"

namespace plm {

vector3dT<double> lock_axis(const vector3dT<double>& v, AxisKeys keys) {
    if (keys.z) return {0, 0, v.z};
    if (keys.x) return {v.x, 0, 0};
    if (keys.y) return {0, v.y, 0};
    return v;
}

DragVector drag_vector(const Mat4& modelview, const ViewState& view, double client_h, double dx, double dy,
                       AxisKeys keys) {
    DragVector out;
    const double s = pan_scale(view);
    if (!(client_h > 0) || !std::isfinite(s)) return out;
    // The zero fourth component keeps translation out. With s = 2, client_h = 400, dx = 10 and dy
    // = 20, b is (0.05, -0.1, 0, 0).
    const Vector b(4, {dx * s / client_h, -dy * s / client_h, 0, 0});
    Matrix m(4, 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m(static_cast<std::size_t>(i), static_cast<std::size_t>(j)) = modelview(i, j);
    Vector x = b;
    out.singular = solve(m, x, b) != 0;
    out.v = lock_axis({x[0], x[1], x[2]}, keys);
    return out;
}

double drag_radius(ToolId tool, const vector3dT<double>& v, double view_height) {
    switch (tool) {
        case ToolId::magnet_move: return 0.2 * view_height;
        case ToolId::finger: return 0.1 * v.abs() * view_height;
        default: return 0;
    }
}

}  // namespace plm
