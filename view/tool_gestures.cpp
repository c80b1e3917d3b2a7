/*
 * Decides what mouse input means for the current tool, from the arguments alone and without
 * changing the model. A left drag is judged at release by its start and end points, and when the
 * Finger tool has nothing selected its left button is merged into the camera gestures.
 */
#include "view/tool_gestures.h"

namespace plm {

bool is_left_press(const MouseInput& in) { return in.left_down || (in.entering && in.left_held); }

Release classify_release(const vector2dT& press, const vector2dT& up, bool select_tool) {
    const vector2dT d = up - press;
    // For Select a move of (1, 0) is still a click, while (1, 1) reaches 2 and makes a rectangle.
    const bool click = select_tool ? d.x * d.x + d.y * d.y < 2 : (d.x == 0 && d.y == 0);
    if (click) return Release::click;
    // Only x decides the direction, so a straight vertical drag counts as crossing.
    return up.x > press.x ? Release::enclosed : Release::crossing;
}

bool draws_rubber_band(ToolId tool) {
    switch (tool) {
        case ToolId::select:
        case ToolId::assign_mv:
        case ToolId::stitch_to_ground:
        case ToolId::rigidize_edge:
        case ToolId::set_as_support:
        case ToolId::non_dev:
        case ToolId::non_flat:
        case ToolId::unweld: return true;
        default: return false;
    }
}

CursorKind tool_cursor(bool camera_moving, ToolId tool, bool left_held) {
    // Camera movement comes first, whatever the tool.
    if (camera_moving) return CursorKind::sizing;
    switch (tool) {
        case ToolId::assign_mv:
        case ToolId::rigidize_edge:
        case ToolId::eq_tension:
        case ToolId::eq_length:
        case ToolId::eq_angle: return CursorKind::pencil;
        case ToolId::stitch_vertices:
        case ToolId::stitch_to_ground:
        case ToolId::set_as_support:
        case ToolId::non_dev:
        case ToolId::non_flat:
        case ToolId::tessellate:
        case ToolId::orient: return CursorKind::cross;
        case ToolId::move:
        case ToolId::magnet_move:
        case ToolId::finger: return left_held ? CursorKind::hand : CursorKind::standard;
        default: return CursorKind::standard;
    }
}

bool finger_moves_camera(ToolId tool, const Model* m) {
    // A null model gives false, and one selected element in any of these four lists keeps the left
    // button from the camera.
    return tool == ToolId::finger && m && m->selected_edges.empty() && m->selected_faces.empty() &&
           m->selected_stitches.empty() && m->selected_verts.empty();
}

Gestures with_left_button_camera(Gestures g, const MouseInput& in) {
    // The flags are OR-ed in, so camera gestures already present in g stay set.
    if (in.shift) {
        g.pan_begins = g.pan_begins || in.left_down;
        g.panning = g.panning || in.left_held;
        g.pan_ends = g.pan_ends || in.left_up;
    } else {
        g.rotation_begins = g.rotation_begins || in.left_down;
        g.rotating = g.rotating || in.left_held;
        g.rotation_ends = g.rotation_ends || in.left_up;
    }
    return g;
}

}  // namespace plm
