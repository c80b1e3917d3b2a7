// The undo history of whole models: snapshots that branch, undo and redo with
// the condition switches, the working mode under Tab, and Ctrl's iteration cap.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "app/workspace.h"
#include "tests/app/workspace_fakes.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using Opt = ConstraintOptions;
using plm::test::WorkspaceRig;

namespace {

// Each snapshot is told apart by the height of its first vertex.
double mark(const Model& m) { return m.vertlist.front().pos.z; }
// A snapshot copies its source's mark, so a test has to set a new one after each push to tell the
// two apart.
void set_mark(Model& m, double z) { m.vertlist.front().pos.z = z; }

// The marks come in list order, so comparing them checks the place of each snapshot as well as its
// presence.
std::vector<double> marks(const Workspace& ws) {
    std::vector<double> out;
    for (const Model& m : ws.polyhedra) out.push_back(mark(m));
    return out;
}

// A model's solver points back at its model. After a copy that pointer has to name the copy in the
// list; if it still named the source, solving would move the wrong snapshot.
void expect_current_is_adopted(Workspace& ws) {
    ASSERT_TRUE(ws.has_model());
    EXPECT_EQ(ws.poly_current->solver.model, &*ws.poly_current);
    plm::test::expect_all_pointers_owned(*ws.poly_current);
}

TEST(History, SnapshotsBranchAndUndoRedoStopAtTheEnds) {
    WorkspaceRig rig;
    Workspace& ws = rig.ws;
    set_mark(rig.add(*plm::test::flat_square_with_diagonal()), 0);  // A

    // Pushing copies the current model, puts the copy after it and makes the copy current. The
    // mark set next therefore changes the copy and leaves the source as the state to undo to.
    ws.push_snapshot();
    set_mark(rig.current(), 1);  // A1
    ws.push_snapshot();
    set_mark(rig.current(), 2);  // A2
    EXPECT_EQ(marks(ws), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(rig.index_of_current(), 2);
    expect_current_is_adopted(ws);

    ws.undo();
    EXPECT_EQ(mark(rig.current()), 1);
    expect_current_is_adopted(ws);

    // An edit after undo: its snapshot goes right after A1, A2 stays behind it.
    ws.push_snapshot();
    set_mark(rig.current(), 11);  // A1'
    EXPECT_EQ(marks(ws), (std::vector<double>{0, 1, 11, 2}));
    EXPECT_EQ(rig.index_of_current(), 2);

    // Redo goes to the next place in the list, here from 11 to 2, the snapshot that was there
    // before the branch.
    ws.redo();
    EXPECT_EQ(mark(rig.current()), 2);
    expect_current_is_adopted(ws);

    // Redo on the last stays there but still frees the solver's storage.
    rig.current().solver.X = Vector(5);
    ws.redo();
    EXPECT_EQ(rig.index_of_current(), 3);
    EXPECT_EQ(rig.current().solver.X.row, 0u);

    // Three steps lead from index 3 to the first snapshot. The undo after that has nowhere to go
    // and must change neither the position nor the list.
    for (int i = 0; i < 3; ++i) ws.undo();
    EXPECT_EQ(rig.index_of_current(), 0);
    ws.undo();
    EXPECT_EQ(rig.index_of_current(), 0);
    EXPECT_EQ(marks(ws), (std::vector<double>{0, 1, 11, 2}));
}

TEST(History, SnapshotIsAnIndependentCopy) {
    WorkspaceRig rig;
    Model& a = rig.add(*plm::test::flat_square_with_diagonal());
    // The solver is given storage so that its release by the push can be seen.
    a.solver.X = Vector(4);
    rig.ws.push_snapshot();
    EXPECT_EQ(a.solver.X.row, 0u) << "the solver's storage is freed before copying";
    // The reference to the source is still used after the push, so adding a snapshot may not move
    // the models already in the list.
    Model& copy = rig.current();
    ASSERT_NE(&copy, &a);
    plm::test::expect_all_pointers_owned(copy);
    // The source is checked too: making the copy must not redirect the source's own pointers.
    plm::test::expect_all_pointers_owned(a);
    copy.vertlist.back().pos.x += 3;
    EXPECT_NE(copy.vertlist.back().pos.x, a.vertlist.back().pos.x);
}

// Each command is called on an empty history, where there is no current model to follow. None may
// crash, add a model or change the switches.
TEST(History, WithoutAModelNothingHappens) {
    WorkspaceRig rig;
    Workspace& ws = rig.ws;
    const ConditionSwitches before = ws.constraint;
    ws.push_snapshot();
    ws.undo();
    ws.redo();
    ws.undo_and_discard();
    ws.clear_history();
    ws.apply_constraints();
    ws.load_constraints();
    ws.enter_simulation();
    ws.shift_frame(1);
    ws.poll_keys();
    EXPECT_TRUE(ws.polyhedra.empty());
    EXPECT_FALSE(ws.has_model());
    EXPECT_EQ(ws.constraint, before);
}

TEST(History, UndoAndDiscardDropsTheSnapshotLeft) {
    WorkspaceRig rig;
    Workspace& ws = rig.ws;
    set_mark(rig.add(*plm::test::flat_square_with_diagonal()), 0);
    ws.undo_and_discard();  // on the first: nothing
    EXPECT_EQ(ws.polyhedra.size(), 1u);
    ws.push_snapshot();
    set_mark(rig.current(), 1);
    ws.push_snapshot();
    set_mark(rig.current(), 2);
    // This moves from 2 back to 1 and keeps all three snapshots, so the discard that follows
    // starts in the middle of the list.
    ws.undo();
    ws.undo_and_discard();  // from 1: back to 0, 1 gone, 2 kept
    EXPECT_EQ(marks(ws), (std::vector<double>{0, 2}));
    EXPECT_EQ(rig.index_of_current(), 0);
    expect_current_is_adopted(ws);

    // Clearing must also reset the current position, which would otherwise refer to a model that
    // is gone.
    ws.clear_history();
    EXPECT_TRUE(ws.polyhedra.empty());
    EXPECT_FALSE(ws.has_model());
}

TEST(History, SwitchesGoIntoTheModelAndComeBackWithIt) {
    WorkspaceRig rig;
    Workspace& ws = rig.ws;
    rig.add(*plm::test::flat_square_with_diagonal());
    ws.apply_startup_settings();
    ws.constraint[Opt::develop] = true;
    // The workspace's switches have no effect on the model until this call copies them into it and
    // rebuilds its constraints.
    ws.apply_constraints();
    EXPECT_EQ(rig.current().option, ws.constraint);
    EXPECT_EQ(rig.current().constraintlist.size(), 1u) << "the constraint set is rebuilt";

    // From here on there are two models with different switches: the first keeps develop, and the
    // copy is changed to planar.
    ws.push_snapshot();
    ws.constraint[Opt::develop] = false;
    ws.constraint[Opt::planar] = true;
    ws.apply_constraints();
    EXPECT_FALSE(ws.show_flat_edges) << "planar facets hide the flat creases";

    // Moving through the history loads the switches of the model arrived at. The display of flat
    // creases is worked out again from them, so it comes back on here and goes off with the redo.
    ws.undo();
    EXPECT_TRUE(ws.constraint[Opt::develop]);
    EXPECT_FALSE(ws.constraint[Opt::planar]);
    EXPECT_TRUE(ws.show_flat_edges);
    ws.redo();
    EXPECT_FALSE(ws.constraint[Opt::develop]);
    EXPECT_TRUE(ws.constraint[Opt::planar]);
    EXPECT_FALSE(ws.show_flat_edges);

    // Planar is switched off at the same time, so only the tensegrity drawing can be what hides
    // the creases.
    ws.draw_tensegrity = true;
    ws.constraint[Opt::planar] = false;
    ws.apply_constraints();
    EXPECT_FALSE(ws.show_flat_edges) << "tensegrity drawing hides them too";
}

// Tab held in simulation mode (the default) gives design mode; letting go
// enters simulation again.
TEST(WorkingMode, TabLatchAndUndoKeepTheWorkspacesMode) {
    WorkspaceRig rig;
    Workspace& ws = rig.ws;
    rig.add(*plm::test::flat_square_with_diagonal());
    ws.apply_startup_settings();
    ws.apply_constraints();
    // Both snapshots now hold simulation mode, in which lock_lengths is on. The undo below thus
    // arrives at a model whose own mode differs from the workspace's.
    ws.push_snapshot();
    ASSERT_TRUE(ws.constraint[Opt::lock_lengths]);

    rig.keys->tab = true;
    // The poll notices the press by comparing the key with the latch. It sets the latch and writes
    // design mode into both the workspace and the current model.
    ws.poll_keys();
    EXPECT_FALSE(ws.constraint[Opt::lock_lengths]);
    EXPECT_TRUE(ws.tab_latch);
    EXPECT_FALSE(rig.current().option[Opt::lock_lengths]);
    ws.poll_keys();  // still down: nothing more
    EXPECT_TRUE(ws.tab_latch);

    // Undo into a simulation-mode snapshot keeps design mode.
    ws.undo();
    EXPECT_EQ(rig.index_of_current(), 0);
    // All other switches come from the snapshot, but the mode goes the opposite way: the
    // workspace's value is written into the restored model. Otherwise the mode would jump back
    // while Tab is still held.
    EXPECT_FALSE(ws.constraint[Opt::lock_lengths]);
    EXPECT_FALSE(rig.current().option[Opt::lock_lengths]);

    // Letting go of Tab returns to simulation mode in the restored snapshot.
    rig.keys->tab = false;
    ws.poll_keys();
    EXPECT_TRUE(ws.constraint[Opt::lock_lengths]);
    EXPECT_TRUE(rig.current().option[Opt::lock_lengths]);
    EXPECT_FALSE(ws.tab_latch);
}

TEST(WorkingMode, RedoIntoADesignSnapshotLeavesTheLatchAlone) {
    WorkspaceRig rig;
    Workspace& ws = rig.ws;
    rig.add(*plm::test::flat_square_with_diagonal());
    ws.apply_startup_settings();
    ws.apply_constraints();
    ws.push_snapshot();
    ws.constraint[Opt::lock_lengths] = false;  // this snapshot in design mode
    ws.apply_constraints();
    // Changed in the workspace only and not applied, so the second snapshot keeps design mode
    // while the workspace is in simulation mode again.
    ws.constraint[Opt::lock_lengths] = true;
    ws.undo();
    ASSERT_TRUE(ws.constraint[Opt::lock_lengths]);
    ws.redo();
    // Unlike undo, redo takes the mode from the snapshot it arrives at. The latch stays off, since
    // no key was pressed.
    EXPECT_FALSE(ws.constraint[Opt::lock_lengths]);
    EXPECT_FALSE(ws.tab_latch);
}

// Letting go of Tab takes the rest lengths only where the conditions change
// the shape of the sheet.
TEST(WorkingMode, EnterSimulationTakesRestLengthsOnlyForShapeConditions) {
    // The last value is no switch; it stands for the run with none of the shape conditions on.
    for (Opt::Index shape : {Opt::develop, Opt::develop_robust, Opt::flat, Opt::planar, Opt::tensegrity, Opt::gravity,
                             Opt::count}) {
        SCOPED_TRACE(shape == Opt::count ? std::string("none") : "switch " + std::to_string(shape));
        WorkspaceRig rig;
        Workspace& ws = rig.ws;
        rig.add(*plm::test::folded_square(1.0));
        ws.apply_startup_settings();
        if (shape != Opt::count) ws.constraint[shape] = true;
        ws.apply_constraints();
        // A planted rest length shows whether it was replaced: it either survives as 0.25 or
        // becomes the edge's current length.
        for (Edge& e : rig.current().edgelist) e.rest_length = 0.25;

        // The press is needed before the release: it sets the latch, and only a latch that differs
        // from the key makes the second poll enter simulation.
        rig.keys->tab = true;
        ws.poll_keys();
        rig.keys->tab = false;
        ws.poll_keys();
        EXPECT_TRUE(ws.constraint[Opt::lock_lengths]);
        EXPECT_FALSE(ws.tab_latch);
        EXPECT_TRUE(rig.current().option[Opt::lock_lengths]);
        for (const Edge& e : rig.current().edgelist) {
            if (shape == Opt::count)
                EXPECT_EQ(e.rest_length, 0.25);
            else
                EXPECT_EQ(e.rest_length, e.length);
        }
    }
}

// One row of the table: the first three fields are the state before a single poll, the last two
// what must hold after it.
struct LatchCase {
    bool simulation_off;
    bool tab;
    bool latch_before;
    bool latch_after;
    bool lock_after;  // lock_lengths starts true
};

TEST(WorkingMode, TabLatchTable) {
    // With simulation as the default, the poll acts when key and latch differ; with design as the
    // default, it acts in these rows when they are equal. Acting flips the latch, and a latch that
    // becomes set means design mode. In the other rows nothing changes, so the lock stays on even
    // where the latch is already set.
    const std::vector<LatchCase> cases = {
        // simulation the default: Tab down enters design mode, up leaves it
        {false, true, false, true, false},
        {false, false, true, false, true},
        {false, false, false, false, true},
        {false, true, true, true, true},
        // design the default: the mode follows Tab the other way round
        {true, false, false, true, false},
        {true, true, true, false, true},
        {true, true, false, false, true},
    };
    for (const LatchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "simulation_off " << c.simulation_off << " tab " << c.tab << " latch "
                                        << c.latch_before);
        WorkspaceRig rig;
        Workspace& ws = rig.ws;
        rig.add(*plm::test::flat_square_with_diagonal());
        ws.apply_startup_settings();
        ws.apply_constraints();
        // Set after the startup settings and the first apply, so that the poll sees exactly the
        // values of this row.
        ws.simulation_off = c.simulation_off;
        ws.tab_latch = c.latch_before;
        rig.keys->tab = c.tab;
        ws.poll_keys();
        EXPECT_EQ(ws.tab_latch, c.latch_after);
        EXPECT_EQ(ws.constraint[Opt::lock_lengths], c.lock_after);
        EXPECT_EQ(rig.current().option[Opt::lock_lengths], c.lock_after);
    }
}

TEST(PollKeys, CtrlCapsTheIterationsAndTheLimiterFollowsTheModel) {
    WorkspaceRig rig;
    Workspace& ws = rig.ws;
    Model& m = rig.add(*plm::test::flat_square_with_diagonal());
    m.max_num_iteration = 250;
    // Written straight into the model without applying the switches, so model and workspace
    // disagree and the result shows which of them the solver follows.
    m.option[Opt::step_limiter] = false;
    ws.constraint[Opt::step_limiter] = true;  // the Workspace's switch is not what counts

    // With Ctrl down the solver gets 1 instead of 250. The model's own number is left alone, which
    // is why letting go brings 250 back.
    rig.keys->ctrl = true;
    ws.poll_keys();
    EXPECT_EQ(m.solver.max_iteration, 1);
    EXPECT_FALSE(m.solver.limit_step);

    rig.keys->ctrl = false;
    m.option[Opt::step_limiter] = true;
    ws.poll_keys();
    EXPECT_EQ(m.solver.max_iteration, 250);
    EXPECT_TRUE(m.solver.limit_step);

    // A negative number is raised to 0, so the solver gets no negative limit.
    m.max_num_iteration = -5;
    ws.poll_keys();
    EXPECT_EQ(m.solver.max_iteration, 0);
}

}  // namespace
