#include "view/camera_gestures.h"

#include <cmath>

#include "core/constants.h"

namespace plm {

bool& previous_shift() {
    static bool shift = false;
    return shift;
}

Gestures classify_gestures(const MouseInput& in) {
    const bool s = in.shift;
    const bool s_prev = previous_shift();
    const bool r = in.right_held;
    const bool shift_goes_down = s && !s_prev;
    const bool shift_goes_up = !s && s_prev;
    Gestures g;
    g.pan_begins = in.middle_down || (in.right_down && s) || (r && shift_goes_down);
    g.panning = in.middle_held || (r && s);
    g.pan_ends = in.middle_up || (in.right_up && s) || (r && shift_goes_up);
    g.rotation_begins = (in.right_down && !s) || (r && shift_goes_up);
    g.rotating = r && !s;
    // Shift going down ends a rotation only when one is under way: on a press
    // or on entering, rotate_start belongs to an older drag and would move the base.
    g.rotation_ends = (in.right_up && !s) || (r && shift_goes_down && !in.right_down && !in.entering);
    previous_shift() = s;
    return g;
}

double wheel_zoom(int rotation, int wheel_delta) {
    return std::pow(1.1, static_cast<double>(rotation) / static_cast<double>(wheel_delta));
}

double pan_scale(const ViewState& view) {
    return std::tan(view.fov / 2 * pi / 180) * (view.eye.z - view.center.z) * 2 / view.zoom;
}

void apply_camera_gestures(CanvasState& canvas, const MouseInput& in, const Gestures& g, double width,
                           double height) {
    // A wheel event without a notch size (a synthetic one) would store an
    // infinite or zero zoom.
    if (in.wheel_rotation != 0 && in.wheel_delta > 0) {
        canvas.wheel_total += in.wheel_rotation;
        canvas.push_view();
        // From the zoom of the record in use: after Undo View or a newly
        // framed model, the running sum belongs to other records.
        canvas.view().zoom *= wheel_zoom(in.wheel_rotation, in.wheel_delta);
    }

    if (g.pan_begins || (g.panning && in.entering)) {
        canvas.push_view();
        canvas.pan_start = in.point;
        canvas.view().drag_eye = {canvas.view().eye.x, canvas.view().eye.y};
    }
    if (g.panning && in.dragging && height > 0) {
        ViewState& v = canvas.view();
        const vector2dT d = in.point - canvas.pan_start;
        const double s = pan_scale(v);
        if (std::isfinite(s)) {
            v.eye.x = v.drag_eye.x - d.x * s / height;
            v.eye.y = v.drag_eye.y + d.y * s / height;
            v.center.x = v.eye.x;
            v.center.y = v.eye.y;
        }
    }

    const vector2dT d = in.point - canvas.rotate_start;
    const double da = width > 0 ? d.x / width * 120 : 0;
    const double dt = height > 0 ? d.y / height * 120 : 0;
    if (g.rotation_begins || (g.rotating && in.entering)) {
        canvas.push_view();
        canvas.rotate_start = in.point;
        ViewState& v = canvas.view();
        v.drag_eye = {v.eye.x, v.eye.y};
        if (!is_3d_mode(canvas.mode)) v.spin_eye = {v.eye.x, v.eye.y};
    } else if (g.rotating && in.dragging) {
        ViewState& v = canvas.view();
        if (!is_3d_mode(canvas.mode)) {
            vector2dT turned = v.spin_eye;
            turned.rotate(da * pi / 180);
            const vector2dT e = v.drag_eye + (turned - v.spin_eye);
            v.eye.x = v.center.x = e.x;
            v.eye.y = v.center.y = e.y;
        }
        v.azimuth = v.azimuth_base + da;
        v.tilt = v.tilt_base - dt;
    } else if (g.rotation_ends || (g.rotating && in.leaving)) {
        ViewState& v = canvas.view();
        v.azimuth_base += da;
        v.tilt_base -= dt;
    }

    canvas.view().clamp_tilt();
}

}  // namespace plm
