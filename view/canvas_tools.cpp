/*
 * Turns one mouse event into a pick on the current model and, when enough is selected, into an
 * undoable edit. apply_tool chooses the tool; the rectangle tools store a corner at the press and
 * work at the left release, while the others act on the press itself. The selection lives in the
 * model, so several clicks can gather what a stitch, group or frame needs. Once push_edit_snapshot
 * has run, a tool must go on with the pointer it returned, because the earlier one may name the
 * model left behind.
 */
#include "view/canvas_tools.h"

#include <list>

#include "core/messages.h"
#include "model/tool_edits.h"
#include "view/gl_canvas.h"
#include "view/picking.h"
#include "view/tool_gestures.h"

namespace plm {

namespace {

// The model list a group tool works on.
std::list<Edgegroup>& group_list(Model& m, ToolId tool) {
    // eq_length has no case of its own and takes the default, as would a further group tool added
    // without a case here.
    switch (tool) {
        case ToolId::eq_tension: return m.eqten_groups;
        case ToolId::eq_angle: return m.equal_angle_groups;
        default: return m.equal_length_groups;
    }
}

VertexFlag flag_of(ToolId tool) {
    switch (tool) {
        case ToolId::set_as_support: return VertexFlag::support;
        case ToolId::non_dev: return VertexFlag::non_dev;
        case ToolId::non_flat: return VertexFlag::non_flat;
        default: return VertexFlag::grounded;
    }
}

// The pick at a left release: a click takes the nearest element in the
// smallest square, a rectangle what it encloses or crosses. It toggles.
bool release_pick(pliGLCanvas& c, Model& m, const vector2dT& up, PickKind kind, bool select_tool,
                  SelectionBefore& before) {
    // Only a click asks for the nearest element and only an enclosing rectangle sets the flag
    // after that; a crossing one leaves both off and falls out of the switch to the final return.
    switch (classify_release(c.press_point, up, select_tool)) {
        case Release::click: return pick(c, m, c.press_point, up, kind, true, true, false, &before);
        case Release::enclosed: return pick(c, m, c.press_point, up, kind, true, false, true, &before);
        case Release::crossing: break;
    }
    return pick(c, m, c.press_point, up, kind, true, false, false, &before);
}

// The nearest element in a square of half size b around the point, toggled.
bool pick_near(pliGLCanvas& c, Model& m, const vector2dT& p, double b, PickKind kind, SelectionBefore& before) {
    // With p = (100, 50) and b = 8 the square runs from (92, 42) to (108, 58) in window pixels.
    return pick(c, m, p - vector2dT(b, b), p + vector2dT(b, b), kind, true, true, false, &before);
}

// The tools that read a rectangle keep its first corner; apply_tool shows
// the band while the button is held.
void track_rectangle(pliGLCanvas& c, const MouseInput& in, bool press) {
    if (press) c.press_point = in.point;
}

}  // namespace

Model* push_edit_snapshot(pliGLCanvas& c, SelectionBefore& before) {
    Model* m = c.current_model();
    // Without a host there is no undo step and the edit goes straight into the current model. A
    // null model comes back as null, so callers test the result.
    if (!m || !c.host) return m;
    if (!before.kept()) {
        // No pick changed the selection: the snapshot keeps it as it is.
        c.host->push_snapshot();
        return c.current_model();
    }
    // The pick has already changed m, so its result is recorded before the old selection goes
    // back. If A was selected and the pick added B, the snapshot is taken with A alone and the
    // copy then receives A and B; without that second restore the edit would miss B.
    const SelectionRecord after = record_selection(*m);
    restore_selection(*m, before.of(*m));
    c.host->push_snapshot();
    // The snapshot made a copy current: the edit goes there, never to the
    // model left behind.
    Model* copy = c.current_model();
    if (copy) restore_selection(*copy, after);
    return copy;
}

namespace {

// The overlay glyph (stitch, group, frame) under the point, if any, goes in
// an undo step of its own.
template <class Remove>
void remove_overlay_at(pliGLCanvas& c, Model* m, const vector2dT& p, Remove remove) {
    // The order of the && matters: a miss pushes no undo step. The glyph is found again by its
    // selection on the model that push_edit_snapshot returns, so m is replaced before remove runs.
    SelectionBefore none;
    if (pick_at(c, *m, p, PickKind::overlay, true, &none) && (m = push_edit_snapshot(c, none))) remove(*m);
}

}  // namespace

void tool_select(pliGLCanvas& c, const MouseInput& in) {
    track_rectangle(c, in, is_left_press(in));
    Model* m = c.current_model();
    if (!in.left_up || !m) return;
    SelectionBefore before;
    // The changed selection is itself the edit, so the returned model is not needed.
    if (release_pick(c, *m, in.point, c.switches().select_kind, true, before)) push_edit_snapshot(c, before);
}

void tool_assign_mv(pliGLCanvas& c, const MouseInput& in) {
    track_rectangle(c, in, is_left_press(in));
    Model* m = c.current_model();
    if (!in.left_up || !m) return;
    SelectionBefore before;
    if (c.switches().select_edges) release_pick(c, *m, in.point, PickKind::edge, false, before);
    const int type = c.switches().crease_type;
    // Tested before the snapshot, so an empty selection or a type that is no crease type leaves no
    // undo step. Edges selected earlier count too, even with edge picking off.
    if (m->selected_edges.empty() || !is_crease_type(type)) {
        message("\nselected:%zd\t", m->selected_edges.size());
        return;
    }
    m = push_edit_snapshot(c, before);
    if (!m) return;
    message("\nselected:%zd\t", m->selected_edges.size());
    assign_crease_type(*m, type);
}

void tool_vertex_flag(pliGLCanvas& c, const MouseInput& in) {
    track_rectangle(c, in, in.left_down);
    Model* m = c.current_model();
    if (!in.left_up || !m) return;
    SelectionBefore before;
    if (c.switches().select_verts) release_pick(c, *m, in.point, PickKind::vertex, false, before);
    // The pick toggles, so a click on the only selected vertex also ends here, without an undo
    // step.
    if (m->selected_verts.empty()) {
        clear_selection(*m, 'a');
        return;
    }
    if ((m = push_edit_snapshot(c, before))) toggle_vertex_flag(*m, flag_of(c.switches().tool));
}

void tool_rigidize(pliGLCanvas& c, const MouseInput& in) {
    track_rectangle(c, in, is_left_press(in));
    Model* m = c.current_model();
    const ViewSwitches& sw = c.switches();
    // Rigid edges that are not drawn are not edited.
    if (!in.left_up || !m || !sw.select_edges || !sw.draw_rigid) return;
    SelectionBefore before;
    release_pick(c, *m, in.point, PickKind::edge, false, before);
    if (m->selected_edges.empty()) {
        clear_selection(*m, 'a');
        return;
    }
    if ((m = push_edit_snapshot(c, before))) toggle_rigid_edges(*m);
}

void tool_unweld(pliGLCanvas& c, const MouseInput& in) {
    track_rectangle(c, in, is_left_press(in));
    Model* m = c.current_model();
    if (!in.left_up || !m) return;
    SelectionBefore before;
    if (c.switches().select_edges) release_pick(c, *m, in.point, PickKind::edge, false, before);
    if (m->selected_edges.empty()) {
        clear_selection(*m, 'a');
        return;
    }
    // The assignment inside the condition moves the edit to the copy and skips it when no model is
    // current.
    if ((m = push_edit_snapshot(c, before))) unweld_selected_edges(*m);
}

void tool_flip(pliGLCanvas& c, const MouseInput& in) {
    Model* m = c.current_model();
    if (!in.left_down || !m) return;
    c.press_point = in.point;
    SelectionBefore before;
    // The false stands where press_drag passes Shift: this pick does not add to the selection.
    if (c.switches().select_edges) pick_at(c, *m, in.point, PickKind::edge, false, &before);
    if (m->selected_edges.empty()) return;
    if ((m = push_edit_snapshot(c, before))) flip_selected_edge(*m);
}

void tool_stitch(pliGLCanvas& c, const MouseInput& in) {
    Model* m = c.current_model();
    if (!is_left_press(in) || !m) return;
    c.press_point = in.point;
    SelectionBefore before;
    if (c.switches().select_verts) pick_near(c, *m, in.point, 8, PickKind::vertex, before);
    // Toggled picks add up over clicks: the first leaves n = 1 and nothing is edited, a second
    // vertex makes n = 2 and stitches. Counts above 2 edit nothing.
    const std::size_t n = m->selected_verts.size();
    message("%zd\n", n);
    if (n == 2) {
        if (!(m = push_edit_snapshot(c, before))) return;
        message("2!");
        stitch_selected_verts(*m);
    } else if (n == 0 && c.switches().select_aux) {
        remove_overlay_at(c, m, in.point, [](Model& e) { remove_selected_stitches(e); });
    }
}

void tool_edge_group(pliGLCanvas& c, const MouseInput& in) {
    Model* m = c.current_model();
    if (!is_left_press(in) || !m) return;
    const ToolId tool = c.switches().tool;
    c.press_point = in.point;
    SelectionBefore before;
    if (c.switches().select_edges) pick_near(c, *m, in.point, 4, PickKind::edge, before);
    if (m->selected_edges.size() == 4) {
        if (!(m = push_edit_snapshot(c, before))) return;
        message("4!");
        // The list is looked up after the snapshot, on the new m; a reference taken earlier would
        // change the groups of the model left behind. The lambda below carries the tool and not a
        // list for the same reason.
        group_selected_edges(*m, group_list(*m, tool));
    } else if (m->selected_edges.empty() && c.switches().select_aux) {
        remove_overlay_at(c, m, in.point, [tool](Model& e) { remove_selected_groups(e, group_list(e, tool)); });
    }
}

void tool_tessellate(pliGLCanvas& c, const MouseInput& in) {
    Model* m = c.current_model();
    if (!is_left_press(in) || !m) return;
    c.press_point = in.point;
    SelectionBefore before;
    if (c.switches().select_verts) pick_near(c, *m, in.point, 8, PickKind::vertex, before);
    const std::size_t n = m->selected_verts.size();
    message("%zd\n", n);
    // Any count but 0 and 6 returns with the selection kept for later clicks.
    if (n == 6) {
        if ((m = push_edit_snapshot(c, before))) frame_selected_verts(*m);
    } else if (n == 0 && c.switches().select_aux) {
        remove_overlay_at(c, m, in.point, [](Model& e) { remove_selected_frames(e); });
    }
}

void tool_orient(pliGLCanvas& c, const MouseInput& in) {
    Model* m = c.current_model();
    if (!is_left_press(in) || !m) return;
    c.press_point = in.point;
    SelectionBefore before;
    if (c.switches().select_verts) pick_near(c, *m, in.point, 8, PickKind::vertex, before);
    const std::size_t n = m->selected_verts.size();
    message("%zd\n", n);
    if (n == 0) {
        clear_selection(*m, 'a');
        return;
    }
    if (n != 3) return;
    // The first three in list order serve as O, X and Y. These pointers belong to the model before
    // the snapshot, so they are used for the test alone, and the edit is given the new model
    // instead.
    auto it = m->selected_verts.begin();
    const Vert* o = *it++;
    const Vert* x = *it++;
    const Vert* y = *it;
    if (!orient_matrix(o->pos, x->pos, y->pos)) {
        // Three points on one line fix no frame: the positions stay.
        message("O, X and Y lie on one line\n");
        clear_selection(*m, 'a');
        return;
    }
    if ((m = push_edit_snapshot(c, before))) orient_by_selected_verts(*m);
}

void apply_tool(pliGLCanvas& c, const MouseInput& in) {
    switch (c.switches().tool) {
        case ToolId::select: tool_select(c, in); break;
        case ToolId::assign_mv: tool_assign_mv(c, in); break;
        case ToolId::stitch_vertices: tool_stitch(c, in); break;
        case ToolId::stitch_to_ground:
        case ToolId::set_as_support:
        case ToolId::non_dev:
        case ToolId::non_flat: tool_vertex_flag(c, in); break;
        case ToolId::rigidize_edge: tool_rigidize(c, in); break;
        case ToolId::eq_tension:
        case ToolId::eq_length:
        case ToolId::eq_angle: tool_edge_group(c, in); break;
        case ToolId::tessellate: tool_tessellate(c, in); break;
        case ToolId::orient: tool_orient(c, in); break;
        case ToolId::flip_mesh: tool_flip(c, in); break;
        case ToolId::unweld: tool_unweld(c, in); break;
        // The drag and cut-path tools act in the next step; the others only
        // leave the camera to the mouse.
        default: break;
    }
    // Worked out anew for each event, so a release, the pointer leaving or another tool takes the
    // band away without a separate reset.
    const bool band = draws_rubber_band(c.switches().tool);
    c.rubber_band = band && in.left_held && !in.leaving;
}

}  // namespace plm
