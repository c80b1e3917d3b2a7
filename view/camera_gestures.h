// Camera moves from mouse input: wheel zoom, pan and rotation, as pure
// arithmetic on the canvas state, so they run without a window.
#pragma once

#include "linalg/vector2d.h"
#include "view/canvas_state.h"

namespace plm {

// One mouse event as the camera sees it.
struct MouseInput {
    vector2dT point;              // window pixels, y down
    bool left_down = false, left_up = false;      // button events
    bool middle_down = false, middle_up = false;
    bool right_down = false, right_up = false;
    bool left_held = false, middle_held = false, right_held = false;
    bool shift = false;
    bool entering = false, leaving = false;
    bool dragging = false;        // motion with a button held
    int wheel_rotation = 0;
    int wheel_delta = 0;          // rotation of one notch
};

struct Gestures {
    bool pan_begins = false, panning = false, pan_ends = false;
    bool rotation_begins = false, rotating = false, rotation_ends = false;
};

// Shift state seen at the previous mouse event of any canvas.
bool& previous_shift();

// Classifies the event and records its Shift state as the previous one.
Gestures classify_gestures(const MouseInput& in);

// 1.1 ^ (rotation / wheel_delta), the quotient in floating point: the factor
// a wheel event zooms by.
double wheel_zoom(int rotation, int wheel_delta);

// Model units per window height at the depth of the look-at point.
double pan_scale(const ViewState& view);

// Zoom, pan and rotation in that order, then the tilt clamp. `width` and
// `height` are the client size in the units of the event points.
void apply_camera_gestures(CanvasState& canvas, const MouseInput& in, const Gestures& g, double width,
                           double height);

}  // namespace plm
