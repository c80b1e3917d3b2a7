// The mouse conventions of the canvas tools, as pure decisions: what a left
// press is, click against rectangle at release, the rubber band, the cursor,
// and when the Finger tool lends the left button to the camera.
#pragma once

#include "linalg/vector2d.h"
#include "model/model.h"
#include "view/camera_gestures.h"
#include "view/view_switches.h"

namespace plm {

// A left button down event, or the pointer entering with the left button held.
bool is_left_press(const MouseInput& in);

// What a left release picks. A click picks the nearest element in a small
// square; a rectangle dragged to the right picks what lies inside it, one
// dragged to the left whatever it crosses.
enum class Release { click, enclosed, crossing };
// Exact equality makes a click; the Select tool forgives a jitter of under
// 2 squared pixels.
Release classify_release(const vector2dT& press, const vector2dT& up, bool select_tool);

// The tools that read a rectangle from a left drag.
bool draws_rubber_band(ToolId tool);

enum class CursorKind { standard, sizing, pencil, cross, hand };
CursorKind tool_cursor(bool camera_moving, ToolId tool, bool left_held);

// The Finger tool with nothing selected turns the camera with the left
// button (pans with Shift).
bool finger_moves_camera(ToolId tool, const Model* model);
Gestures with_left_button_camera(Gestures g, const MouseInput& in);

}  // namespace plm
