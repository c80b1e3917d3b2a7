// The application state: display and pick switches, the working mode, the 37
// condition switches, the tools, the solver mode, the undo history of whole
// models and the file dialogs' directories.
//
// The Workspace owns every model in `polyhedra`; `poly_current` is the end of
// the list or one of its elements. Every other reference to a model goes
// through `poly_current` and must not be held across `step` or any history
// operation: a failed step may destroy the current model.
//
// No window code here: the keys and the clocks come through small interfaces
// (app/key_state.h, app/clock.h), so all of it runs headless.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/clock.h"
#include "app/key_state.h"
#include "app/tool_table.h"
#include "model/model.h"
#include "view/topology_stamp.h"

namespace plm {

// What the solve step does with the current model.
struct SolverMode {
    enum Index : int {
        constraint_on = 0,   // projection solve
        constraint_off = 3,  // explicit move by the force and spring vectors
    };
};

// The condition switches, in the order of Model::option (copied as one block).
using ConditionSwitches = std::array<bool, ConstraintOptions::count>;

ConditionSwitches default_condition_switches();

// The state of a model that its derived data (geometry, 2D layouts) were
// last taken for: the model and its connectivity, its geometry and condition
// revisions and its switches. Equal stamps: nothing those data read changed.
struct RefreshStamp {
    TopologyStamp topology;
    uint64_t geometry = 0;
    uint64_t conditions = 0;
    ConditionSwitches options{};

    static RefreshStamp of(const Model& m);
    bool operator==(const RefreshStamp&) const = default;
};

// What the solve cycles did: refreshes taken and steps run, with their wall
// time in seconds. Tests read the counts, benchmarks the times.
struct CycleWork {
    uint64_t geometry = 0, layout = 0, steps = 0;
    double geometry_s = 0, layout_s = 0, step_s = 0;
};

class Workspace {
public:
    bool draw_facets = true;
    bool draw_edges = true;
    bool draw_verts = true;
    bool draw_aux = true;
    bool show_flat_edges = true;  // derived: not (planar or draw_tensegrity)
    bool draw_rigid = true;
    bool shade_cp = false;
    bool draw_face_sign = false;
    bool draw_multi = true;
    bool perspective = true;   // the folded canvas's projection, mirrored by the menus
    bool orthogonal = false;
    bool draw_tensegrity = false;
    bool select_facets = true;
    bool select_edges = true;
    bool select_verts = true;
    bool select_aux = true;
    int select_kind = 1;  // Select tool's element kind: 1 vertex, 2 edge, 3 facet, 4 overlay
    std::deque<std::chrono::steady_clock::time_point> step_times;  // starts of the last 32 steps
    double fps = 0;
    bool tab_latch = false;       // Tab has switched the working mode away from the default
    bool simulation_off = false;  // design mode is the default, Tab switches to simulation
    ConditionSwitches constraint = default_condition_switches();
    std::vector<ToolEntry> tool_table = make_tool_table();
    int tool = tool_row(ToolId::magnet_move);
    int crease_type = edge_unassigned;  // what the assign tool writes; always a valid EdgeType
    int solver_mode = SolverMode::constraint_off;
    std::list<Model> polyhedra;  // the undo history
    std::list<Model>::iterator poly_current = polyhedra.end();
    std::string open_dir;
    std::string file_name;
    std::string input_file;
    std::string save_dir;
    // Check state of the menu items the frame withdraws from its menus, by
    // label. GTK can neither check nor read an item outside a menu, so the
    // menu synchronisation writes here and the commands read from here.
    std::map<std::string, bool> withdrawn_checks;

    // Where the keys and the time come from.
    std::shared_ptr<const KeyState> keys = std::make_shared<NoKeys>();
    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    // The projection step of mode 0; empty means Solver::step. Tests replace
    // it to make a step fail.
    std::function<bool(Model&)> solver_step_hook;
    // Ctrl as last polled: one solver iteration per step while it is down.
    bool ctrl_held = false;
    CycleWork work;

    // open_dir and save_dir become the process's working directory.
    Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    bool has_model() const { return poly_current != polyhedra.end(); }

    // The main frame's settings at start-up: simulation mode with every edge
    // length held, the projection solver on, the shape conditions off.
    void apply_startup_settings();

    // ---- condition switches ----
    // The switches into the current model, and its constraint set rebuilt.
    void apply_constraints();
    // The current model's switches into the Workspace.
    void load_constraints();

    // ---- history ----
    // A copy of the current model right after it becomes current; later
    // snapshots stay behind the copy.
    void push_snapshot();
    // One snapshot back; the working mode (lock_lengths) stays the Workspace's.
    void undo();
    // One snapshot forward, stopping at the last; the working mode comes from it.
    void redo();
    // Undo, and the snapshot left behind is destroyed.
    void undo_and_discard();
    void clear_history();

    // ---- saving ----
    // The current model is what the file just opened or saved holds.
    void mark_saved();
    // Whether closing now would lose work: another model of the history is
    // current than the one marked (edits take a snapshot first), or the
    // marked one changed since (its revisions moved: edits without a
    // snapshot, as Delete, Fold with the steps it drives, Set Length). What a
    // step that nothing drives does on its own (positions settling, flat
    // diagonals flipped) is no work of the user's and does not count. False
    // without a model.
    bool has_unsaved_changes() const;

    // ---- the solve step ----
    // One step of the current model in the solver mode; a failed projection
    // rolls the history back. Requires a current model.
    void step();
    // The solver's step limiter and iteration cap from the model's settings
    // and the Ctrl key; step applies it too.
    void configure_solver(Model& model) const;
    // Moves the motion frame by d (the arrow keys) and prints it.
    void shift_frame(int d);
    // Simulation mode: rest lengths taken where the conditions change shapes,
    // every length held.
    void enter_simulation();
    // One more step start; fps over the last 32.
    void sample_fps();

    // ---- derived data of the current model ----
    // The geometry (update_all) of the current model, when something it
    // reads changed since it was last taken here or a step left it current.
    void refresh_geometry();
    // The 2D layouts (update_2d) of the current model, when something they
    // read changed since they were last made here. The idle loop makes them
    // only while something shows them; whatever else reads them calls this
    // first.
    void refresh_layout();
    // Whether the layouts are those of the current model as it is now.
    bool layout_current() const;
    // The next refreshes are taken whatever the stamps say (for code that
    // replaces models in the history by hand).
    void forget_refreshes();
    // Tab switches the working mode while it is held; Ctrl caps the solver at
    // one iteration.
    void poll_keys();

private:
    // The model a file holds, as it was then; null when there is none (also
    // once that model is destroyed, so that no later model at its address
    // passes for it).
    const Model* saved_model_ = nullptr;
    Model::Revision saved_revision_;
    // What the current geometry and layouts were last taken for.
    RefreshStamp geometry_taken_;
    RefreshStamp layout_taken_;

    // The failed step's roll-back (the current model may change).
    void roll_back();
    // Makes `model` the one the solver works on: renumbered, back pointer set.
    static void adopt(Model& model);
};

}  // namespace plm
