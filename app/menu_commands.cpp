/*
 * Carries menu commands out on the Workspace and, through current(), on its model. The constraint
 * groups work in two directions: constraint_menu_of reads the switches into a menu record by way
 * of the choice functions, and apply_constraint_switches writes such a record back and then has
 * the Workspace apply the result. A tool goes from label to row in tool_row_labelled and from row
 * to current tool in choose_tool, which returns any question still to be asked instead of asking
 * it. Canvases are reached only through the CommandCanvases argument, for re-centring and for
 * changes of projection.
 */
#include "app/menu_commands.h"

#include "core/assert.h"
#include "model/change.h"
#include "model/forces.h"
#include "model/geometry.h"
#include "model/parts.h"
#include "model/selection.h"
#include "model/tool_edits.h"
#include "model/transforms.h"

namespace plm {

using Opt = ConstraintOptions;
using Canvas = CommandCanvases::Canvas;

namespace {

// Null without a model, so poly_current is dereferenced only once has_model() has confirmed it.
// Callers test the result before they touch the model.
Model* current(Workspace& ws) { return ws.has_model() ? &*ws.poly_current : nullptr; }

// Appends the unselected elements that pass to `selected` and marks them.
template <class List, class Selected, class Pass>
void add_to_selection(List& list, Selected& selected, Pass pass) {
    // The loop runs by reference because the address of the element itself goes into `selected`.
    // Skipping elements whose flag is already set keeps a repeated command from entering them
    // twice.
    for (auto& x : list) {
        if (x.selected || !pass(x)) continue;
        x.selected = 1;
        selected.push_back(&x);
    }
}

template <class Selected>
void drop_selection(Selected& selected) {
    // The flags are cleared through the list's own pointers, so this must come before the list is
    // emptied. In the other order elements would stay marked with no list holding them, and
    // add_to_selection would then pass over them.
    for (auto* x : selected)
        if (PLM_ASSERT(x != nullptr)) x->selected = 0;
    selected.clear();
}

vector3dT<double> box_center(const BoundingBox& b) { return (b.min + b.max) * 0.5; }

// The developability switches of each choice.
struct DevelopRow {
    bool develop, develop_robust, global_develop, dev_no_overlap, boundary_keep, boundary_shape_keep,
        dev_convex;
};

// Each row, written to the switches and read back by develop_choice, gives the choice it came
// from; a new choice needs both functions changed. The initialisers are positional, so the field
// order of DevelopRow fixes their meaning. The refinements keep `develop` on and add to it:
// boundary_keep sets develop, boundary_keep and boundary_shape_keep. developable_robust is the one
// choice other than non_dev that leaves `develop` off.
DevelopRow develop_row(DevelopChoice c) {
    switch (c) {
    case DevelopChoice::developable_robust: return {false, true, false, false, false, false, false};
    case DevelopChoice::developable: return {true, false, false, false, false, false, false};
    case DevelopChoice::no_overlap: return {true, false, false, true, false, false, false};
    case DevelopChoice::boundary_angle: return {true, false, false, false, true, false, false};
    case DevelopChoice::boundary_keep: return {true, false, false, false, true, true, false};
    case DevelopChoice::convex: return {true, false, false, false, false, false, true};
    case DevelopChoice::global: return {true, false, true, false, false, false, false};
    case DevelopChoice::non_dev: break;
    }
    return {false, false, false, false, false, false, false};
}

}  // namespace

// ---- Fold/Unfold ----

void fold_command(Workspace& ws) {
    if (Model* m = current(ws)) actuate_main_creases(*m, 1);
}

void unfold_command(Workspace& ws) {
    if (Model* m = current(ws)) actuate_supplementary_creases(*m);
}

void smoothen_command(Workspace& ws) {
    if (Model* m = current(ws)) add_area_forces(*m, 1, false);
}

void flip_orientation_command(Workspace& ws) {
    if (Model* m = current(ws)) flip_orientation(*m);
}

void lay_flat(Workspace& ws, FlatState state) {
    Model* mp = current(ws);
    if (!mp) return;
    Model& m = *mp;
    // The box of the positions as they are now: the layout lands on its centre.
    BoundingBox before;
    for (const Vert& v : m.vertlist) expand_bbox(before, v.pos);
    // A model without vertices has no centre to land on.
    if (before.empty()) return;

    // Fresh layouts even where the switches leave them stale.
    update_2d(m);
    // unfold_parts runs only when update_2d_unfolds returns false.
    if (!update_2d_unfolds(m)) unfold_parts(m);

    // Each vertex's corner in the layout: the head of the pair of its first
    // outgoing half-edge. The layout's own box, unrotated like the corners.
    auto corner = [state](const Vert& v) -> const vector2dT* {
        if (v.edge.empty() || !v.edge.front() || !v.edge.front()->pair) return nullptr;
        const Edge* in = v.edge.front()->pair;
        return state == FlatState::folded ? &in->p2d_flat : &in->p2d;
    };
    // Vertices without a corner neither count in this box nor move below; they keep their old
    // position, z included. When no vertex has a corner the box stays empty and the command ends
    // with the positions untouched, though the layouts have been refreshed.
    BoundingBox layout;
    for (const Vert& v : m.vertlist)
        if (const vector2dT* p = corner(v)) expand_bbox(layout, vector3dT<double>(p->x, p->y, 0));
    if (layout.empty()) return;

    // A model box from (0,0,0) to (4,2,6) has centre (2,1,3), and a layout from (0,0) to (2,2) has
    // centre (1,1). The shift is then (1,0) in the plane, so the corner (0,0) lands on (1,0,0) and
    // the new box is again centred on x=2, y=1. The z of the shift is not used.
    const vector3dT<double> shift = box_center(before) - box_center(layout);
    for (Vert& v : m.vertlist) {
        const vector2dT* p = corner(v);
        if (!p) continue;
        v.pos = vector3dT<double>(shift.x + p->x, shift.y + p->y, 0);
    }
    // Called once, after the whole loop, so that it sees the finished layout and not a half-moved
    // model.
    positions_changed(m);
}

// ---- Select ----

void select_all(Workspace& ws) {
    Model* m = current(ws);
    if (!m) return;
    auto any = [](const auto&) { return true; };
    if (ws.select_edges) add_to_selection(m->edgelist, m->selected_edges, any);
    if (ws.select_verts) add_to_selection(m->vertlist, m->selected_verts, any);
    if (ws.select_facets) add_to_selection(m->facelist, m->selected_faces, any);
}

void select_boundary(Workspace& ws) {
    Model* m = current(ws);
    if (!m) return;
    auto on_boundary = [](const auto& x) { return x.boundary; };
    if (ws.select_edges) add_to_selection(m->edgelist, m->selected_edges, on_boundary);
    if (ws.select_verts) add_to_selection(m->vertlist, m->selected_verts, on_boundary);
}

void apply_pick_filters(Workspace& ws, const PickFilters& filters) {
    // The filters are stored before the model is looked up, so they take effect even without one.
    // Only facets, vertices and edges have a selection list to drop here; the aux filter is just
    // stored.
    ws.select_facets = filters.facets;
    ws.select_edges = filters.edges;
    ws.select_verts = filters.verts;
    ws.select_aux = filters.aux;
    Model* m = current(ws);
    if (!m) return;
    if (!ws.select_facets) drop_selection(m->selected_faces);
    if (!ws.select_verts) drop_selection(m->selected_verts);
    if (!ws.select_edges) drop_selection(m->selected_edges);
}

// ---- Constraints ----

DevelopChoice develop_choice(const ConditionSwitches& s) {
    // The narrower switches are tested first because their choices also set the broader ones. With
    // develop, boundary_keep and boundary_shape_keep all on, the answer is boundary_keep; testing
    // `develop` first would report plain developable for every refinement.
    if (s[Opt::boundary_shape_keep]) return DevelopChoice::boundary_keep;
    if (s[Opt::boundary_keep]) return DevelopChoice::boundary_angle;
    if (s[Opt::dev_no_overlap]) return DevelopChoice::no_overlap;
    if (s[Opt::dev_convex]) return DevelopChoice::convex;
    if (s[Opt::global_develop]) return DevelopChoice::global;
    if (s[Opt::develop]) return DevelopChoice::developable;
    if (s[Opt::develop_robust]) return DevelopChoice::developable_robust;
    return DevelopChoice::non_dev;
}

FlatChoice flat_choice(const ConditionSwitches& s) {
    // Both refinements are stored with `flat` on as well, so `flat` has to be tested after them.
    if (s[Opt::flat_boundary_angle]) return FlatChoice::boundary_angle;
    if (s[Opt::global_flat]) return FlatChoice::global;
    if (s[Opt::flat]) return FlatChoice::flat_foldable;
    return FlatChoice::non_flat;
}

MvChoice mv_choice(const ConditionSwitches& s) {
    if (s[Opt::strict_mv]) return MvChoice::strict;
    if (s[Opt::follow_mv]) return MvChoice::follow;
    return MvChoice::ignore;
}

CollisionChoice collision_choice(const ConditionSwitches& s) {
    // collision_vert is stored with `overfold` on too, so it has to be tested before it.
    if (s[Opt::avoid_collision_vert]) return CollisionChoice::collision_vert;
    if (s[Opt::overfold]) return CollisionChoice::overfold;
    return CollisionChoice::ignore;
}

DevelopChoice shown_develop_item(DevelopChoice choice) {
    return choice == DevelopChoice::developable_robust ? DevelopChoice::non_dev : choice;
}

DevelopChoice develop_choice_from_item(DevelopChoice checked, const ConditionSwitches& s) {
    // With only develop_robust on, `now` is developable_robust and the menu shows non_dev. If
    // non_dev is still checked, developable_robust is returned and the switch survives; if the
    // user has checked developable, that is returned instead.
    const DevelopChoice now = develop_choice(s);
    return checked == shown_develop_item(now) ? now : checked;
}

ConstraintMenu constraint_menu_of(const Workspace& ws) {
    const ConditionSwitches& s = ws.constraint;
    ConstraintMenu menu;
    // The Workspace keeps the opposite sense, simulation_off, so the value is inverted here and
    // again when it is written back.
    menu.simulation_mode = !ws.simulation_off;
    menu.penalty = s[Opt::penalty];
    menu.adaptive_mesh = s[Opt::adaptive_mesh];
    menu.rigid_segment = s[Opt::rigid_segment];
    menu.develop = shown_develop_item(develop_choice(s));
    menu.flat = flat_choice(s);
    menu.planar = s[Opt::planar];
    // Read from the second copy of the fixed-angle switches. Applying the record writes both
    // copies, so a first copy that differed is brought into line.
    menu.fix_angle_specified = s[Opt::fix_angle_specified2];
    menu.fix_angle_all = s[Opt::fix_angle_all2];
    menu.mv = mv_choice(s);
    menu.avoid_thin = s[Opt::avoid_thin];
    menu.stitch = s[Opt::stitch];
    menu.collision = collision_choice(s);
    menu.fix_intrinsic_angle = s[Opt::fix_intrinsic_angle];
    menu.shaky = s[Opt::shaky];
    return menu;
}

void apply_constraint_menu(Workspace& ws, const ConstraintMenu& menu, CommandCanvases& canvases) {
    ws.push_snapshot();
    apply_constraint_switches(ws, menu, canvases);
}

void apply_constraint_switches(Workspace& ws, const ConstraintMenu& menu, CommandCanvases& canvases) {
    ConditionSwitches& s = ws.constraint;
    ws.simulation_off = !menu.simulation_mode;
    s[Opt::penalty] = menu.penalty;
    s[Opt::adaptive_mesh] = menu.adaptive_mesh;
    s[Opt::rigid_segment] = menu.rigid_segment;

    // The old value has to be taken before the row overwrites it, since only a change from off to
    // on re-centres the pattern. Going from developable to global does not; going from
    // developable_robust to developable does, because the robust choice leaves `develop` off.
    const bool had_develop = s[Opt::develop];
    const DevelopRow d = develop_row(menu.develop);
    s[Opt::develop] = d.develop;
    s[Opt::develop_robust] = d.develop_robust;
    s[Opt::global_develop] = d.global_develop;
    s[Opt::dev_no_overlap] = d.dev_no_overlap;
    s[Opt::boundary_keep] = d.boundary_keep;
    s[Opt::boundary_shape_keep] = d.boundary_shape_keep;
    s[Opt::dev_convex] = d.dev_convex;
    if (!had_develop && s[Opt::develop]) canvases.center_view(Canvas::pattern, 1);

    const bool had_flat = s[Opt::flat];
    s[Opt::flat] = menu.flat != FlatChoice::non_flat;
    s[Opt::flat_boundary_angle] = menu.flat == FlatChoice::boundary_angle;
    s[Opt::global_flat] = menu.flat == FlatChoice::global;
    if (!had_flat && s[Opt::flat]) canvases.center_view(Canvas::flat, 1);

    s[Opt::planar] = menu.planar;
    // One item each sets both copies of the fixed-angle switches.
    s[Opt::fix_angle_specified] = s[Opt::fix_angle_specified2] = menu.fix_angle_specified;
    s[Opt::fix_angle_all] = s[Opt::fix_angle_all2] = menu.fix_angle_all;

    s[Opt::follow_mv] = menu.mv == MvChoice::follow;
    s[Opt::strict_mv] = menu.mv == MvChoice::strict;

    s[Opt::avoid_thin] = menu.avoid_thin;
    s[Opt::stitch] = menu.stitch;

    // The vertex choice includes the overfold one: collision_vert turns both switches on, overfold
    // only the first.
    s[Opt::overfold] = menu.collision != CollisionChoice::ignore;
    s[Opt::avoid_collision_vert] = menu.collision == CollisionChoice::collision_vert;

    s[Opt::fix_intrinsic_angle] = menu.fix_intrinsic_angle;
    s[Opt::shaky] = menu.shaky;

    // Comes last so that the model receives the complete set of switches; a switch written after
    // this call would not be part of what is applied.
    ws.apply_constraints();
}

void apply_solver_mode(Workspace& ws, bool constraint_on, bool constraint_off) {
    // With both flags set, constraint_on wins.
    if (constraint_on) {
        ws.solver_mode = SolverMode::constraint_on;
    } else if (constraint_off) {
        ws.solver_mode = SolverMode::constraint_off;
    }
}

// ---- Tool ----

int tool_row_labelled(const Workspace& ws, const std::string& label) {
    // The comparison is exact, so an "&" or accelerator in the table's label must be in `label`
    // too. With equal labels the first row wins.
    for (std::size_t i = 0; i < ws.tool_table.size(); ++i)
        if (ws.tool_table[i].label == label) return static_cast<int>(i);
    return -1;
}

ToolQuestion choose_tool(Workspace& ws, int row) {
    // A row outside the table, such as the -1 of tool_row_labelled, leaves the current tool as it
    // was and asks nothing.
    if (!PLM_ASSERT_MSG(row >= 0 && row < static_cast<int>(ws.tool_table.size()),
                        "iter != tool_table.end()"))
        return ToolQuestion::none;
    ws.tool = row;
    // The row index is used directly as the ToolId, so the order of the tool table must match the
    // order of that enum.
    switch (static_cast<ToolId>(row)) {
    case ToolId::select: return ToolQuestion::select_kind;
    case ToolId::assign_mv: return ToolQuestion::crease_type;
    case ToolId::stitch_vertices:
    case ToolId::tessellate:
    case ToolId::orient:
        if (Model* m = current(ws)) clear_selection(*m, 'a');
        break;
    default: break;
    }
    return ToolQuestion::none;
}

void set_select_kind(Workspace& ws, int kind) { ws.select_kind = kind >= 1 && kind <= 4 ? kind : 1; }

// ---- View ----

void apply_view_menu(Workspace& ws, const ViewMenu& menu, CommandCanvases& canvases) {
    // The camera is pushed on both canvases before the projection is set, so the change falls on
    // the new record. With both flags unchanged nothing is pushed, and toggling a draw switch adds
    // no camera record.
    if (menu.orthogonal != ws.orthogonal || menu.perspective != ws.perspective) {
        for (Canvas c : {Canvas::folded, Canvas::force}) canvases.push_view(c);
        ws.orthogonal = menu.orthogonal;
        ws.perspective = menu.perspective;
        for (Canvas c : {Canvas::folded, Canvas::force})
            canvases.set_projection(c, ws.perspective, ws.orthogonal);
    }
    ws.draw_multi = menu.draw_multi;
    ws.draw_facets = menu.draw_facets;
    ws.draw_edges = menu.draw_edges;
    ws.draw_verts = menu.draw_verts;
    ws.draw_aux = menu.draw_aux;
    ws.draw_rigid = menu.draw_rigid;
    ws.shade_cp = menu.shade_cp;
    ws.draw_face_sign = menu.draw_face_sign;
}

}  // namespace plm
