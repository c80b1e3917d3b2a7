#include "view/canvas_state.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/constants.h"
#include "model/geometry.h"
#include "view/mat4.h"

namespace plm {

CanvasState::CanvasState() : light_dir(-1, 2, 5) {
    light_dir.normalize();
    history.emplace_back();
    current_view = history.begin();
}

CanvasState::CanvasState(const CanvasState& other) { *this = other; }

CanvasState& CanvasState::operator=(const CanvasState& other) {
    if (this == &other) return *this;
    light_dir = other.light_dir;
    shade_dark = other.shade_dark;
    shade_paper = other.shade_paper;
    shade_light = other.shade_light;
    flat_face_color = other.flat_face_color;
    pattern_face_color = other.pattern_face_color;
    background = other.background;
    locked_background = other.locked_background;
    tex_scale = other.tex_scale;
    history = other.history;
    // An iterator copied over would point into the other list.
    current_view = std::next(history.begin(), static_cast<std::ptrdiff_t>(other.current_index()));
    pan_start = other.pan_start;
    rotate_start = other.rotate_start;
    press_point = other.press_point;
    mouse_point = other.mouse_point;
    rubber_band = other.rubber_band;
    wheel_total = other.wheel_total;
    mode = other.mode;
    texture_loaded = other.texture_loaded;
    return *this;
}

std::size_t CanvasState::current_index() const {
    return static_cast<std::size_t>(
        std::distance(history.cbegin(), std::list<ViewState>::const_iterator(current_view)));
}

void CanvasState::push_view() {
    history.push_back(*current_view);
    current_view = std::prev(history.end());
    while (history.size() > max_history) history.pop_front();
}

void CanvasState::undo_view() {
    if (current_view != history.begin()) --current_view;
}

void CanvasState::redo_view() {
    if (std::next(current_view) != history.end()) ++current_view;
}

namespace {

// Where a model point lies in the frame the look-at works in: the 3D
// diagrams turn the model by the tilt and the azimuth first.
vector3dT<double> seen_point(const ViewState& v, DiagramMode mode, const vector3dT<double>& p) {
    if (!is_3d_mode(mode)) return p;
    return transform_point(rotation_matrix(v.tilt, {-1, 0, 0}) * rotation_matrix(v.azimuth, {0, 0, 1}), p);
}

}  // namespace

void CanvasState::center_view(Model* model, double blend) {
    if (blend == 0) return;
    push_view();
    if (!model) return;
    update_bounding_boxes(*model);
    const BoundingBox& box = mode_box(*model, mode);
    vector3dT<double> c = (box.min + box.max) * 0.5;
    // A box with a NaN corner would poison the camera for good.
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return;
    ViewState& v = view();
    const vector3dT<double> before = v.center;
    v.center = seen_point(v, mode, c) * blend + v.center * (1 - blend);
    if (is_3d_mode(mode)) {
        // The camera moves with the point it looks at: turned toward it from
        // where it stood, it would show a flat sheet askew, and the first pan
        // would jump back to the eye.
        v.eye += v.center - before;
    } else {
        v.eye.x = v.center.x;
        v.eye.y = v.center.y;
    }
}

void CanvasState::frame_model(Model* model, double aspect) {
    ViewState fresh;
    fresh.fov = view().fov;
    fresh.perspective = view().perspective;
    fresh.orthographic = view().orthographic;
    history.assign(1, fresh);
    current_view = history.begin();
    wheel_total = 0;
    if (!model) return;
    // The 2D boxes are taken turned as drawn, now without a turn.
    publish_rotation(*model);
    update_bounding_boxes(*model);
    const BoundingBox& box = mode_box(*model, mode);
    const vector3dT<double> c = (box.min + box.max) * 0.5;
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return;
    ViewState& v = view();
    v.center = c;
    v.eye = c;
    // Zoomed out until every corner of the box is in the frame: the nearer
    // corners of a deep box look larger than the 0.6 extent the camera
    // distance allows for.
    const ViewMatrices vm = setup_view_matrices(v, mode, view_extent(box), aspect > 0 ? aspect : 1.0, 1.0);
    const Mat4 to_frame = vm.projection * vm.modelview;
    double reach = 0;
    for (int k = 0; k < 8; ++k) {
        const vector3dT<double> corner((k & 1 ? box.max : box.min).x, (k & 2 ? box.max : box.min).y,
                                       (k & 4 ? box.max : box.min).z);
        const vector3dT<double> p = transform_point(to_frame, corner);
        reach = std::max({reach, std::abs(p.x), std::abs(p.y)});
    }
    constexpr double margin = 0.95;
    if (std::isfinite(reach) && reach > margin) v.zoom = margin / reach;
}

void CanvasState::align_view() {
    push_view();
    ViewState& v = view();
    const long k = static_cast<long>(std::floor(v.azimuth / 45 + 0.5));
    v.azimuth = 45.0 * static_cast<double>(k);
    v.azimuth_base = v.azimuth;
    const double b = std::atan2(1.0, std::sqrt(2.0)) * 180 / pi;
    const double diagonal[5] = {0, 90 - b, 90, 90 + b, 180};
    const double straight[5] = {0, 45, 90, 135, 180};
    const double* candidates = k % 2 != 0 ? diagonal : straight;
    double best = candidates[0];
    for (int i = 1; i < 5; ++i) {
        if (std::abs(candidates[i] - v.tilt) < std::abs(best - v.tilt)) best = candidates[i];
    }
    v.tilt = v.tilt_base = best;
}

void CanvasState::publish_rotation(Model& model) const {
    const double a = view().azimuth * pi / 180;
    const Model::Rotation r{std::cos(a), std::sin(a)};
    switch (mode) {
        case DiagramMode::crease_pattern: model.cp_rotation = r; break;
        case DiagramMode::flat_layout: model.flat_rotation = r; break;
        case DiagramMode::uv_view: model.uv_rotation = r; break;
        default: break;
    }
}

ViewMatrices CanvasState::view_matrices(const Model& model, double width, double height,
                                        const Mat4* matrix) {
    return setup_view_matrices(view(), mode, view_extent(mode_box(model, mode)), width, height, matrix);
}

}  // namespace plm
