#include "view/drag_tools.h"

#include <cmath>

#include "core/messages.h"
#include "model/cut_path.h"
#include "model/forces.h"
#include "model/selection.h"
#include "model/tool_edits.h"
#include "view/canvas_tools.h"
#include "view/drag_vector.h"
#include "view/gl_canvas.h"
#include "view/picking.h"
#include "view/tool_gestures.h"

namespace plm {

namespace {

bool is_drag_tool(ToolId tool) {
    return tool == ToolId::move || tool == ToolId::magnet_move || tool == ToolId::finger;
}

// The press of a drag: picks the vertex to pull (Shift adds to the
// selection) and, when something was picked, pushes the undo snapshot so the
// whole drag undoes at once. Finger falls back to the corners of the facet
// under the pointer in the 3D views.
void press_drag(pliGLCanvas& c, Model& model, const MouseInput& in) {
    c.press_point = in.point;
    SelectionBefore before;
    bool hit = pick_at(c, model, in.point, PickKind::vertex, in.shift, &before);
    if (!hit && c.switches().tool == ToolId::finger && is_3d_mode(c.mode)) {
        hit = pick_at(c, model, in.point, PickKind::facet, true, &before);
        select_facet_corners(model);
    }
    if (hit) push_edit_snapshot(c, before);
}

// One motion of a drag: the increment since the last event as a model-space
// vector, handed to the solver as forces (3D) or drag directions (2D).
void move_drag(pliGLCanvas& c, const MouseInput& in) {
    const vector2dT d = in.point - c.press_point;
    c.press_point = in.point;
    Model* m = c.current_model();
    if (!m || (d.x == 0 && d.y == 0)) return;
    const wxSize client = c.GetClientSize();
    const ViewMatrices vm = c.view_matrices(*m, client.x, client.y);
    const DragVector drag = drag_vector(vm.modelview, c.view(), client.y, d.x, d.y, c.axis_keys());
    const bool in_3d = is_3d_mode(c.mode);
    if (drag.singular && in_3d) message("cannot solve modelview_marix\n");
    // A drag of zero length has no direction to pull in (an axis lock across
    // the view's plane, or no motion at all).
    const double length = drag.v.abs();
    if (!(length > 0) || !std::isfinite(length)) return;
    const ToolId tool = c.switches().tool;
    const double r = drag_radius(tool, drag.v, pan_scale(c.view()));
    if (in_3d) {
        add_drag_forces(*m, m->selected_verts, drag.v, r);
    } else {
        set_drag_directions(*m, m->selected_verts, drag.v, c.mode == DiagramMode::flat_layout ? 'f' : 'c', r);
    }
    if (!c.host) return;
    c.host->step();
    if (in_3d) c.host->repaint_views();
}

void prepare_cut(Model& m) {
    m.uv.set_mode(boundary_original, 0);
    m.solver.raise_iteration_cap();
}

// Shows the way from edge e to the nearest boundary: e (or its pair, toward
// the nearer end) and the path back along `pred`, by selection bytes.
void mark_extension(Model& m, Edge& e) {
    Vert* head = e.vert;
    Vert* tail = e.pair ? e.pair->vert : nullptr;
    if (!head || !tail) return;
    Vert* start = nullptr;
    if (tail->dist > head->dist) {
        e.selected = 1;
        start = head;
    } else {
        e.pair->selected = 1;
        start = tail;
    }
    // Only reached vertices have a way back; the walk is bounded in case of a
    // loop in stale links.
    std::size_t steps = 0;
    for (Vert* v = start; v && !v->boundary && v->pred && std::isfinite(v->dist) && steps <= m.vertlist.size();
         ++steps) {
        v->pred->selected = 1;
        v = v->pred->vert;
    }
}

Face* first_selected_face(Model& m) { return m.selected_faces.empty() ? nullptr : m.selected_faces.front(); }

void tool_cut(pliGLCanvas& c, const MouseInput& in, int first_selected_facet) {
    Model* m = c.current_model();
    if (!m || !c.host) return;
    const bool press = is_left_press(in);
    if (m->cutpath.empty()) {
        c.host->push_snapshot();
        if (!(m = c.current_model())) return;
        // A model without facets has nothing to start the path from.
        cutpath_from_face(*m, m->facelist.empty() ? nullptr : &m->facelist.front());
        clear_selection(*m, 'a');
        prepare_cut(*m);
        update_distances(*m);
    }
    update_distances(*m);
    if (press) prepare_cut(*m);
    c.press_point = in.point;

    auto reroute = [&] {
        c.host->push_snapshot();
        if ((m = c.current_model()))
            if (Face* f = first_selected_face(*m)) reroute_cutpath(*m, f);
    };
    if (in.shift) {
        pick_at(c, *m, in.point, PickKind::facet, false);
        const Face* f = first_selected_face(*m);
        if (f && (press || (in.left_held && f->id != first_selected_facet))) reroute();
        return;
    }
    pick_at(c, *m, in.point, PickKind::edge, false);
    if (m->selected_edges.empty()) {
        pick_at(c, *m, in.point, PickKind::facet, false);
        if (first_selected_face(*m) && press) reroute();
        return;
    }
    mark_extension(*m, *m->selected_edges.front());
    if (!press) return;
    c.host->push_snapshot();
    if (!(m = c.current_model()) || m->selected_edges.empty()) return;
    Edge* e = m->selected_edges.front();
    if (e->boundary) {
        close_cutpath(*m, e);
    } else {
        extend_cutpath(*m, e);
    }
}

void tool_flood(pliGLCanvas& c, const MouseInput& in) {
    Model* m = c.current_model();
    if (!m || !c.host) return;
    for (Face& f : m->facelist) f.selected = 0;
    c.press_point = in.point;
    pick_at(c, *m, in.point, PickKind::facet, false);
    Face* f = first_selected_face(*m);
    const bool press = is_left_press(in);
    if (f && !press) {
        // The facet under the pointer shows where a press would flood from.
        f->selected = 1;
        return;
    }
    if (!press) return;
    c.host->push_snapshot();
    if (!(m = c.current_model())) return;
    prepare_cut(*m);
    cutpath_from_face(*m, first_selected_face(*m));
    clear_selection(*m, 'a');
}

}  // namespace

void apply_drag_tools(pliGLCanvas& c, const MouseInput& in, int first_selected_facet) {
    Model* m = c.current_model();
    if (!m) return;
    const ToolId tool = c.switches().tool;
    if (is_drag_tool(tool)) {
        if (is_left_press(in)) {
            press_drag(c, *m, in);
        } else if (in.left_held && in.dragging) {
            move_drag(c, in);
        }
        return;
    }
    if (!is_3d_mode(c.mode)) return;
    if (tool == ToolId::cut) tool_cut(c, in, first_selected_facet);
    if (tool == ToolId::flood) tool_flood(c, in);
}

}  // namespace plm
