// What the menu commands do to the Workspace and its current model: fold and
// unfold, laying flat, smoothing, selecting, the pick filters, the condition
// switches, the solver mode, the tools and the view switches.
//
// The main frame reads its menu items into the plain records below and calls
// these; the dialogs some commands open are in app/command_dialogs.h. Items
// the menus withdraw have no field: their switches keep the Workspace's value.
// Commands that need a model do nothing without one.
#pragma once

#include <string>

#include "app/command_canvases.h"
#include "app/workspace.h"

namespace plm {

// ---- Fold/Unfold ----

// Fold increments toward the targets of the main creases (the next step moves).
void fold_command(Workspace& ws);
// Fold increments toward the targets of the supplementary creases.
void unfold_command(Workspace& ws);
// Smoothing forces for the next step: area weights from the corners.
void smoothen_command(Workspace& ws);
// Every facet loop reversed; mountain and valley exchanged.
void flip_orientation_command(Workspace& ws);

enum class FlatState { folded, unfolded };
// Puts the model into the plane as its flat-folded layout or as its crease
// pattern, centred on the centre of its box before the move (z := 0). The
// layouts are made fresh whatever the condition switches.
void lay_flat(Workspace& ws, FlatState state);

// ---- Select ----

// Adds every element of the kinds the pick filters allow to the selection
// (half-edges, vertices, facets), each once.
void select_all(Workspace& ws);
// The same for the boundary half-edges and vertices; no facets.
void select_boundary(Workspace& ws);

struct PickFilters {
    bool facets = true;
    bool edges = true;
    bool verts = true;
    bool aux = true;
};
// The filters; a kind switched off loses its selection.
void apply_pick_filters(Workspace& ws, const PickFilters& filters);

// ---- Constraints ----

// The radio groups of the Constraints menu, one value per item.
enum class DevelopChoice {
    non_dev,
    developable,
    developable_robust,  // withdrawn from the menu; a loaded model may still have it
    no_overlap,
    convex,
    boundary_angle,
    boundary_keep,
    global,
};
enum class FlatChoice { non_flat, flat_foldable, boundary_angle, global };
enum class MvChoice { follow, strict, ignore };
enum class CollisionChoice { ignore, overfold, collision_vert };

// The Constraints items the menu shows.
struct ConstraintMenu {
    bool simulation_mode = true;
    bool penalty = false;
    bool adaptive_mesh = false;
    bool rigid_segment = true;
    DevelopChoice develop = DevelopChoice::non_dev;
    FlatChoice flat = FlatChoice::non_flat;
    bool planar = false;
    bool fix_angle_specified = false;
    bool fix_angle_all = false;
    MvChoice mv = MvChoice::follow;
    bool avoid_thin = true;
    bool stitch = true;
    CollisionChoice collision = CollisionChoice::ignore;
    bool fix_intrinsic_angle = false;
    bool shaky = false;
};

// The choice each group stands for in the switches (the first match of the
// group's order wins).
DevelopChoice develop_choice(const ConditionSwitches& s);
FlatChoice flat_choice(const ConditionSwitches& s);
MvChoice mv_choice(const ConditionSwitches& s);
CollisionChoice collision_choice(const ConditionSwitches& s);

// The developability item the menu checks for a choice: a withdrawn choice
// shows as "NonDev".
DevelopChoice shown_develop_item(DevelopChoice choice);
// The developability choice from the checked item: the item the menu shows
// for the switches' own choice leaves that choice as it is (so a withdrawn
// choice survives a command on another item).
DevelopChoice develop_choice_from_item(DevelopChoice checked, const ConditionSwitches& s);

// The menu as it shows the Workspace's switches.
ConstraintMenu constraint_menu_of(const Workspace& ws);

// The Constraints command: a snapshot first (one undo takes the change back),
// then every switch of the menu; the crease-pattern and flat canvases are
// re-centred when `develop` or `flat` has just come on; then the switches go
// into the current model and its conditions are rebuilt. lock_lengths and
// the withdrawn switches are left as they are.
void apply_constraint_menu(Workspace& ws, const ConstraintMenu& menu, CommandCanvases& canvases);
// The same without the snapshot, for a command that took its own and makes
// further changes in the same undo step.
void apply_constraint_switches(Workspace& ws, const ConstraintMenu& menu, CommandCanvases& canvases);

// "Constraint On" solves by projection (0), "Constraint Off" moves by the
// forces (3); neither checked leaves the mode.
void apply_solver_mode(Workspace& ws, bool constraint_on, bool constraint_off);

// ---- Tool ----

// Row of the tool table whose label is `label`; -1 when there is none.
int tool_row_labelled(const Workspace& ws, const std::string& label);

// What the frame must ask after a tool has been chosen.
enum class ToolQuestion { none, select_kind, crease_type };
// Makes row `row` the current tool; the stitch, tessellate and orient tools
// start from an empty selection.
ToolQuestion choose_tool(Workspace& ws, int row);
// The Select tool's element kind: 1 vertex, 2 edge, 3 facet, 4 overlay; any
// other answer means vertices.
void set_select_kind(Workspace& ws, int kind);

// ---- View ----

// The View items the menu shows.
struct ViewMenu {
    bool perspective = true;
    bool orthogonal = false;
    bool draw_multi = true;
    bool draw_facets = true;
    bool draw_edges = true;
    bool draw_verts = true;
    bool draw_aux = true;
    bool draw_rigid = true;
    bool shade_cp = false;
    bool draw_face_sign = false;
};

// The View command: a change of projection is a new camera record on the
// folded and force canvases; then the draw switches.
void apply_view_menu(Workspace& ws, const ViewMenu& menu, CommandCanvases& canvases);

}  // namespace plm
