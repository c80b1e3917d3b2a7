// The menu commands run through the main frame's menus under X (xvfb-run):
// each item read back, its dialog answered by wxTEST_DIALOG, its effect on
// the Workspace, the canvases' view histories and the menus.
#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/modalhook.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/command_handlers.h"
#include "app/main_frame.h"
#include "app/workspace.h"
#include "model/consistency.h"
#include "model/selection.h"
#include "model/tool_edits.h"
#include "tests/app/gui_dialog_harness.h"
#include "tests/app/gui_harness.h"
#include "tests/app/workspace_fakes.h"
#include "tests/support/model_fixtures.h"
#include "view/gl_canvas.h"

using namespace plm;
using plm::test::AnswerButtons;
using plm::test::AnswerSliders;
using plm::test::frame;
using plm::test::model;
using plm::test::run;
using plm::test::ws;
using plm::test::Seen;
using Opt = ConstraintOptions;

namespace {

// Stands in for the desktop so that no window or viewer opens. A path is recorded even when viewer
// is false and the opening is reported as failed.
struct RecordingDesktop : Desktop {
    int abouts = 0;
    bool viewer = true;  // whether a viewer takes the documents
    std::vector<std::string> opened;
    std::vector<std::string> messages;
    void show_about() override { ++abouts; }
    bool open_document(const std::string& path) override {
        opened.push_back(path);
        return viewer;
    }
    void show_message(const std::string& caption, const std::string& text) override {
        // Caption and text are joined, so one comparison checks both: caption "Manual" and text
        // "x" give "Manual: x".
        messages.push_back(caption + ": " + text);
    }
};

// The frame with the real commands, a recording desktop and, as the only
// snapshot, a square folded along its valley diagonal; the switches as at
// start-up.
class FrameCommandsTest : public ::testing::Test {
protected:
    // Puts the frame and the Workspace into a known state, because they are reached through
    // frame() and ws() and may hold what an earlier test left. The dialog guard comes first, as it
    // must be registered before the test's own expectations.
    void SetUp() override {
        plm::test::refuse_unanswered_dialogs();
        auto commands = std::make_unique<FrameCommands>(frame());
        auto d = std::make_unique<RecordingDesktop>();
        // The raw pointer is taken before the move, after which the commands own the desktop. It
        // stays good as long as the frame keeps these commands.
        desktop = d.get();
        commands->desktop = std::move(d);
        frame().menu_commands = std::move(commands);

        Workspace& w = ws();
        w.polyhedra.clear();
        w.polyhedra.emplace_back(*plm::test::folded_square(1.0, edge_valley));
        // clear() invalidated the old iterator, so the current model must be set again before
        // anything calls model().
        w.poly_current = std::prev(w.polyhedra.end());
        w.constraint = default_condition_switches();
        w.simulation_off = false;
        w.tool = tool_row(ToolId::magnet_move);
        w.crease_type = edge_unassigned;
        w.select_facets = w.select_edges = w.select_verts = w.select_aux = true;
        // Comes after the switches and the current model are set, since it works from both.
        w.apply_constraints();
        // The lines above write the Workspace directly, past the menu commands, so the check marks
        // have to be brought into line last.
        frame().sync_menus();
    }


    // Not owned: it points into the commands held by the frame, and the next SetUp replaces it.
    RecordingDesktop* desktop = nullptr;
};

// Each constraint command adds one snapshot: one at the start, two after the first command, four
// after the third. A canvas gains a view when its switch goes from off to on, the pattern canvas
// for develop and the flat canvas for flat.
TEST_F(FrameCommandsTest, ConstraintItemsKeepWithdrawnSwitchesAndRecentreOnlyWhenTurnedOn) {
    ASSERT_TRUE(ws().constraint[Opt::step_limiter]);
    const bool lock_lengths = ws().constraint[Opt::lock_lengths];
    // SetUp does not reset the view histories, so the test compares against their sizes at the
    // start instead of fixed numbers.
    const std::size_t pattern_views = frame().canvas_pattern->history.size();
    const std::size_t flat_views = frame().canvas_flat->history.size();

    run("&Developable");
    EXPECT_TRUE(ws().constraint[Opt::develop]);
    EXPECT_EQ(ws().polyhedra.size(), 2u);
    EXPECT_EQ(frame().canvas_pattern->history.size(), pattern_views + 1);

    run("Dev+Convex");  // develop was on already: no re-centring
    EXPECT_TRUE(ws().constraint[Opt::dev_convex]);
    EXPECT_EQ(frame().canvas_pattern->history.size(), pattern_views + 1);

    run("&Flat-Foldable");
    EXPECT_TRUE(ws().constraint[Opt::flat]);
    EXPECT_EQ(frame().canvas_flat->history.size(), flat_views + 1);

    // Withdrawn and untouched switches keep their values; the current model has the switches.
    EXPECT_TRUE(ws().constraint[Opt::step_limiter]);
    EXPECT_EQ(ws().constraint[Opt::lock_lengths], lock_lengths);
    EXPECT_EQ(ws().polyhedra.size(), 4u);
    EXPECT_TRUE(model().option[Opt::flat]);

    // One undo takes one command back.
    run("&Undo\tCtrl-Z");
    // Undo brings back the Workspace's switches along with the model, and the check mark returns
    // to the opposite item.
    EXPECT_FALSE(ws().constraint[Opt::flat]);
    EXPECT_TRUE(frame().menus.is_checked("NonFlat"));
}

// The second command starts from the mode the first one set, so its check cannot pass on a value
// left over from before.
TEST_F(FrameCommandsTest, SolverItemsSetTheMode) {
    run("Constraint On");
    EXPECT_EQ(ws().solver_mode, SolverMode::constraint_on);
    run("Constraint Off");
    EXPECT_EQ(ws().solver_mode, SolverMode::constraint_off);
}

// The answer looks up the button by its label and ends the dialog with that button's id, which the
// command turns into a kind, here 3.
TEST_F(FrameCommandsTest, SelectToolAsksForTheKindAndLeavesTheBlankRowChecked) {
    Seen seen;
    wxTEST_DIALOG(run("&Select\tS"), AnswerButtons(seen, "&Face"));
    EXPECT_EQ(seen.title, "Elements to Select");
    EXPECT_EQ(seen.buttons, (std::vector<std::string>{"&Vert", "&Edge", "&Face", "&Aux"}));
    EXPECT_EQ(ws().select_kind, 3);
    EXPECT_EQ(ws().tool, tool_row(ToolId::select));
    EXPECT_TRUE(frame().menus.is_checked(" "));

    // The kind was 3 from the first run, so a 1 shows that the close box chooses vertices and does
    // not keep the former kind.
    wxTEST_DIALOG(run("&Select\tS"), AnswerButtons(seen, "", wxID_CANCEL));  // the close box
    EXPECT_EQ(ws().select_kind, 1);
}

// Unlike the select dialog, where closing picks a default, closing this palette leaves the earlier
// choice in place.
TEST_F(FrameCommandsTest, CreasePaletteKeepsACreaseCodeWhenClosedWithoutOne) {
    plm::test::CaptureMessages console;
    Seen seen;
    // With no label to press, the dialog ends with the given id itself, so edge_flat acts as the
    // id of a pressed button.
    wxTEST_DIALOG(run("&Assign MV \tA"), AnswerButtons(seen, "", edge_flat));
    EXPECT_EQ(seen.title, "crease type");
    EXPECT_EQ(ws().crease_type, edge_flat);
    EXPECT_EQ(ws().tool, tool_row(ToolId::assign_mv));
    EXPECT_TRUE(frame().menus.is_checked(" "));

    // The close box ends the palette with the cancel id, no crease code.
    wxTEST_DIALOG(run("&Assign MV \tA"), AnswerButtons(seen, "", wxID_CANCEL));
    EXPECT_EQ(ws().crease_type, edge_flat);
    // Both runs print their result without a separator, so the two outputs stand directly behind
    // each other, in order.
    EXPECT_EQ(console.text, "res: 4res: " + std::to_string(wxID_CANCEL));
}

TEST_F(FrameCommandsTest, StitchToolStartsFromAnEmptySelection) {
    run("Select &All\tCtrl-A");
    // Without a selection to begin with, the checks for emptiness below would prove nothing.
    ASSERT_FALSE(model().selected_verts.empty());
    run("S&titch Vertices\tT");
    EXPECT_EQ(ws().tool, tool_row(ToolId::stitch_vertices));
    EXPECT_TRUE(model().selected_verts.empty());
    EXPECT_TRUE(model().selected_edges.empty());
    EXPECT_TRUE(model().selected_faces.empty());
    // Selection is held twice, in the model's lists and as a flag on each vertex; both must be
    // cleared or they disagree.
    for (const Vert& v : model().vertlist) EXPECT_FALSE(v.selected);
}

// SetUp turned the four pick filters on, so the first run of each item here switches its filter
// off.
TEST_F(FrameCommandsTest, PickFiltersDropOnlyTheirOwnSelection) {
    run("Select &All\tCtrl-A");
    // Counted after Select All and compared after each filter, to show that the edges stay
    // selected throughout.
    const std::size_t edges = model().selected_edges.size();
    run("Select &Aux");  // off: deselects nothing
    EXPECT_FALSE(ws().select_aux);
    EXPECT_EQ(model().selected_edges.size(), edges);
    run("Select &Verts");
    EXPECT_FALSE(ws().select_verts);
    EXPECT_TRUE(model().selected_verts.empty());
    for (const Vert& v : model().vertlist) EXPECT_FALSE(v.selected);
    EXPECT_EQ(model().selected_edges.size(), edges);
}

// The first command is a control: it changes how the model is drawn but not the projection, so the
// history must not grow. Each projection command then adds exactly one view, giving the folded
// canvas two more by the end.
TEST_F(FrameCommandsTest, ProjectionChangeIsOneViewOnTheFoldedAndForceCanvases) {
    pliGLCanvas& folded = *frame().canvas_folded;
    pliGLCanvas& force = *frame().canvas_force;
    const std::size_t folded_views = folded.history.size();
    const std::size_t force_views = force.history.size();

    run("Draw &Facets");  // no projection change: no new view
    EXPECT_FALSE(ws().draw_facets);
    EXPECT_EQ(folded.history.size(), folded_views);

    run("&Orthogonal View");
    EXPECT_EQ(folded.history.size(), folded_views + 1);
    EXPECT_EQ(force.history.size(), force_views + 1);
    EXPECT_TRUE(folded.view().orthographic);
    EXPECT_FALSE(folded.view().perspective);
    EXPECT_TRUE(force.view().orthographic);
    EXPECT_TRUE(frame().menus.is_checked("&Orthogonal View"));

    run("&Perspecrtive View");
    EXPECT_TRUE(folded.view().perspective);
    EXPECT_EQ(folded.history.size(), folded_views + 2);
}

TEST_F(FrameCommandsTest, ViewHistoryStopsAtItsEnds) {
    pliGLCanvas& folded = *frame().canvas_folded;
    // Adds an entry, so that there is a step to go back before the ends are tested.
    folded.push_view();
    // The loop runs once more than the most steps possible: with three views, two steps lead from
    // the last to the first, and the third already pushes against the end.
    for (std::size_t i = 0; i < folded.history.size(); ++i) run("Undo View \tHOME");
    EXPECT_EQ(folded.current_index(), 0u);
    run("Undo View \tHOME");
    EXPECT_EQ(folded.current_index(), 0u);

    const std::size_t last = folded.history.size() - 1;
    for (std::size_t i = 0; i < folded.history.size(); ++i) run("Redo View \tEND");
    EXPECT_EQ(folded.current_index(), last);
    run("Redo View \tEND");
    EXPECT_EQ(folded.current_index(), last);
    // Moving through the views, even past the ends, must neither add nor drop one.
    EXPECT_EQ(folded.history.size(), last + 1);
}

// The manual from the working folder, else from beside the program; where
// it is in neither, a box names both places; without a viewer a box says so.
TEST_F(FrameCommandsTest, HelpGoesToTheDesktop) {
    namespace fs = std::filesystem;
    run("&About\tF1");
    EXPECT_EQ(desktop->abouts, 1);

    // The test program's folder holds no manual, nor does the harness's working folder.
    const std::string here = (fs::current_path() / "Kestrane.pdf").string();
    // On Linux this link names the running program, so the folder is found whatever the working
    // folder is.
    const std::string beside = (fs::read_symlink("/proc/self/exe").parent_path() / "Kestrane.pdf").string();
    // The test needs both places empty: a manual found there would suppress the box, and the file
    // written and removed below would replace a real one.
    ASSERT_FALSE(fs::exists(here));
    ASSERT_FALSE(fs::exists(beside));
    run("[pdf] About");
    EXPECT_TRUE(desktop->opened.empty());
    ASSERT_EQ(desktop->messages.size(), 1u);
    EXPECT_EQ(desktop->messages[0],
              "Manual: The manual Kestrane.pdf was not found. It was looked for at:\n" + here + "\n" + beside);

    // The file now exists in the working folder, which is tried first, so its path is the one
    // opened and no further box appears.
    std::ofstream(here) << "%PDF-1.4\n";
    run("[pdf] About");
    EXPECT_EQ(desktop->opened, std::vector<std::string>{here});
    EXPECT_EQ(desktop->messages.size(), 1u);

    // The manual is still found, but the desktop now refuses it; this leads to a second message
    // with a different text.
    desktop->viewer = false;
    run("[pdf] About");
    ASSERT_EQ(desktop->messages.size(), 2u);
    EXPECT_EQ(desktop->messages[1], "Manual: No program to show PDF files was found. The manual is at:\n" + here);
    // A file left behind would break the check for an empty folder in the next run.
    fs::remove(here);
}

// The vertices are set exactly flat, so z is compared with 0 without a tolerance. FlatUnfold is
// checked after the folding commands, which may have moved them again.
TEST_F(FrameCommandsTest, FoldMenuActsWithoutSnapshots) {
    run("FlatFold");
    for (const Vert& v : model().vertlist) EXPECT_EQ(v.pos.z, 0);
    run("Fold (space key)");
    run("Unfold (B key)");
    run("Smoothening (Shift + space)");
    run("Flip Surface Orientation");
    // SetUp folded the square along a valley diagonal between vertices 0 and 2; turning the
    // surface over makes it a mountain.
    EXPECT_EQ(plm::test::half_edge(model(), 0, 2)->type, edge_mountain);
    run("FlatUnfold");
    for (const Vert& v : model().vertlist) EXPECT_EQ(v.pos.z, 0);
    // Still the one model from SetUp: none of the commands above added a snapshot.
    EXPECT_EQ(ws().polyhedra.size(), 1u);
}

TEST_F(FrameCommandsTest, ParameterItemsOpenTheirDialogs) {
    Seen seen;
    wxTEST_DIALOG(run("Thin Limit"), AnswerSliders(seen, {10}, wxID_OK));
    EXPECT_EQ(seen.title, "Thin Limit");
    // The slider counts degrees and the model keeps radians: 10 becomes about 0.1745. The
    // comparison is exact, so the conversion has to round the same way as this expression.
    EXPECT_EQ(model().thin_limit, 10 / 180.0 * 3.141592653589793);

    // Closed by its close box, Stitch Overlapped still stitches, after its snapshot.
    wxTEST_DIALOG(run("&Stitch Overlapped Verts\tShift-S"), AnswerButtons(seen, "", wxID_CANCEL));
    EXPECT_EQ(seen.title, "Precision");
    EXPECT_EQ(seen.sliders, std::vector<int>{7});
    // One model from SetUp plus the stitch's snapshot; the Thin Limit command added none.
    EXPECT_EQ(ws().polyhedra.size(), 2u);

    // The vertex is taken from model() here, after the stitch's snapshot, because the selection
    // must point into the model that is current now.
    model().selected_verts = {plm::test::vert_at(model(), 1)};
    run("Pin Selected");
    EXPECT_EQ(ws().polyhedra.size(), 3u);
    EXPECT_EQ(model().stitchlist.size(), 1u);
    EXPECT_EQ(model().refvertlist.size(), 1u);
}

TEST_F(FrameCommandsTest, WithdrawnFixStitchTogglesAndShowsItsState) {
    run("Fix Stitch");
    EXPECT_TRUE(model().fix_stitch);
    EXPECT_TRUE(frame().menus.is_checked("Fix Stitch"));
    run("Fix Stitch");
    EXPECT_FALSE(model().fix_stitch);
    EXPECT_FALSE(frame().menus.is_checked("Fix Stitch"));
    // Each of the two toggles adds a snapshot to the one from SetUp, though the flag ends where it
    // began.
    EXPECT_EQ(ws().polyhedra.size(), 3u);
}

// Every dialog cancelled (by its close box), its title recorded.
class CancelEveryDialog : public wxModalDialogHook {
public:
    // wxWidgets asks the hook registered last first, so this one answers before the guard from
    // SetUp, which would fail the test. The base class unregisters it on destruction.
    CancelEveryDialog() { Register(); }
    std::vector<std::string> titles;

protected:
    // Any id other than wxID_NONE keeps the dialog from being shown and becomes the result of its
    // ShowModal().
    int Enter(wxDialog* dialog) override {
        titles.push_back(dialog->GetTitle().utf8_string());
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

TEST_F(FrameCommandsTest, EveryItemOfTheCommandMenusRunsOnTheExampleModel) {
    ASSERT_TRUE(frame().load_file(plm::test::example_path()));
    // Made after the load, so a dialog shown while loading would still fail the test.
    CancelEveryDialog dialogs;
    int items = 0;
    // The File menu's commands are the file commands'; Exit would end the run.
    for (std::size_t i = 1; i < frame().menus.menus.size(); ++i) {
        for (const wxMenuItem* item : frame().menus.menus[i]->GetMenuItems()) {
            if (item->IsSeparator()) continue;
            frame().run_menu_item(item->GetId());
            ++items;
        }
    }
    // Guards against a loop that ran over few or no items, which would let the later checks pass
    // without proving much.
    EXPECT_GT(items, 60);
    // Searched by title, since neither the order of the dialogs nor repeated ones matter here.
    for (const char* title : {"Thin Limit", "Flat Limit", "Triangulation Flexibility", "Input Coordinate xyz",
                              "Set Angle", "Set Length", "Precision", "Option for MV Reassignment",
                              "Elements to Select", "crease type"})
        EXPECT_NE(std::find(dialogs.titles.begin(), dialogs.titles.end(), title), dialogs.titles.end()) << title;
    // The cancelled palette must not have stored the cancel id as a crease type.
    EXPECT_TRUE(is_crease_type(ws().crease_type));

    // The model the commands leave is whole, and a solve step on it stays finite.
    Model& m = model();
    // Checked before the solve step, so that damage done by the commands is told apart from
    // trouble in the solver.
    EXPECT_TRUE(check_consistency(m));
    ws().step();
    for (const Vert& v : model().vertlist)
        EXPECT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y) && std::isfinite(v.pos.z));
}

TEST_F(FrameCommandsTest, WithoutAModelNoDialogAndNoSnapshot) {
    ws().polyhedra.clear();
    // With the list empty, the end iterator marks that there is no current model; the old one was
    // invalidated by clear().
    ws().poly_current = ws().polyhedra.end();
    // Any dialog here would be unanswered, and fail the test.
    for (const char* label :
         {"Thin Limit", "Flat Limit", "Triang Weight", "Set Precision", "Max Force Density Prop", "Add &Ref Pt",
          "Set &Target Angle", "Set &Length\tCtrl+L", "Set &Tag\tCtrl+T", "Select Tag\tCtrl+Shift+T",
          "&Stitch Overlapped Verts\tShift-S", "Auto Assign &MV", "Pin Boundary", "Pin Selected", "Fix Stitch",
          "&Acivate MV\tCtrl-Enter", "FlatFold", "FlatUnfold", "Fold (space key)", "Select &All\tCtrl-A",
          "&Undo\tCtrl-Z", "&Redo\tCtrl-Shift-Z"})
        run(label);
    // A command that took a snapshot regardless would have left a model in the list.
    EXPECT_TRUE(ws().polyhedra.empty());
}

}  // namespace
