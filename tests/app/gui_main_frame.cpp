// The main frame under X (xvfb-run): its menus against the menu tables, the
// start-up state, the layout, the menu states kept for withdrawn items, the
// keys typed and held in the folded view, and the idle loop.
#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/msgdlg.h>
#include <wx/stockitem.h>
#include <wx/testing.h>
#include <wx/uiaction.h>

#include <cmath>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "app/kestrane_app.h"
#include "app/main_frame.h"
#include "app/workspace.h"
#include "model/geometry.h"
#include "tests/app/gui_harness.h"
#include "tests/app/workspace_fakes.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/model_fixtures.h"
#include "view/gl_canvas.h"

using namespace plm;
using plm::test::frame;
using plm::test::settle;
using Opt = ConstraintOptions;

namespace {

Workspace& ws() { return *frame().the; }

// Every hook the frame calls, by name, in order.
#define PLM_RECORD(name) \
    void name() override { calls.push_back(#name); }

// The macro turns each method name into the recorded string, so the expected names in the tests
// are the hook names themselves. The hooks only record: whatever else changes after a command was
// done by the frame.
struct RecordingMenuHooks : MenuCommandHooks {
    std::vector<std::string> calls;
    PLM_RECORD(exit) PLM_RECORD(about) PLM_RECORD(help_pdf) PLM_RECORD(constraint_menu) PLM_RECORD(solver_mode)
    PLM_RECORD(triang_weight) PLM_RECORD(flat_limit) PLM_RECORD(thin_limit) PLM_RECORD(max_force_density)
    PLM_RECORD(set_precision) PLM_RECORD(fix_stitch) PLM_RECORD(activate_mv) PLM_RECORD(developablize)
    PLM_RECORD(kd_lattice) PLM_RECORD(discretize_angle) PLM_RECORD(discretize_length) PLM_RECORD(set_length)
    PLM_RECORD(set_target_angle) PLM_RECORD(add_ref_point) PLM_RECORD(fix_cp) PLM_RECORD(parameterize)
    PLM_RECORD(optimize_uv) PLM_RECORD(flip_orientation) PLM_RECORD(stitch_overlapped) PLM_RECORD(auto_assign_mv)
    PLM_RECORD(pin_boundary) PLM_RECORD(pin_selected) PLM_RECORD(gen_miura) PLM_RECORD(gen_voss)
    PLM_RECORD(gen_waterbomb) PLM_RECORD(gen_resch) PLM_RECORD(plicatize) PLM_RECORD(tensegritize) PLM_RECORD(undo)
    PLM_RECORD(redo) PLM_RECORD(fold) PLM_RECORD(unfold) PLM_RECORD(flat_fold) PLM_RECORD(flat_unfold)
    PLM_RECORD(smoothening) PLM_RECORD(select_all) PLM_RECORD(select_boundary) PLM_RECORD(set_tag)
    PLM_RECORD(select_tag) PLM_RECORD(pick_filter) PLM_RECORD(align_view) PLM_RECORD(undo_view)
    PLM_RECORD(redo_view) PLM_RECORD(view_menu) PLM_RECORD(tool_menu)
};

struct RecordingFileHooks : FileCommandHooks {
    // Refers to the list inside RecordingMenuHooks, so that File commands and the others land in
    // one sequence. It must not be called once that object is gone.
    std::vector<std::string>& calls;
    explicit RecordingFileHooks(std::vector<std::string>& c) : calls(c) {}
    PLM_RECORD(open) PLM_RECORD(save_as) PLM_RECORD(export_file) PLM_RECORD(render_svg) PLM_RECORD(add_reference)
    PLM_RECORD(insert_model) PLM_RECORD(load_texture)
};
#undef PLM_RECORD

// Puts both recorders in the frame, which owns them. The returned reference stays good after the
// move, because moving the unique_ptr leaves the object where it is, but it ends when
// menu_commands is replaced.
RecordingMenuHooks& record_commands() {
    auto hooks = std::make_unique<RecordingMenuHooks>();
    RecordingMenuHooks& h = *hooks;
    frame().menu_commands = std::move(hooks);
    frame().file_commands = std::make_unique<RecordingFileHooks>(h.calls);
    return h;
}

// Each menu as shown: "N label", "C label", "R label" or "---".
std::vector<std::string> shown_items(const wxMenu& menu) {
    std::vector<std::string> out;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) {
            out.push_back("---");
            continue;
        }
        // The label keeps its ampersand and the accelerator after the tab, so a checkable Shaky
        // item reads "C &Shaky" and a changed shortcut shows up as a difference too.
        const char* kind = item->GetKind() == wxITEM_CHECK ? "C " : item->GetKind() == wxITEM_RADIO ? "R " : "N ";
        out.push_back(kind + item->GetItemLabel().utf8_string());
    }
    return out;
}

// Labels serve as lookup keys and must match to the letter, with their spelling, ampersands and
// tabs. These items are not on the bar but can still be found by id and asked for their state.
const char* const withdrawn_labels[] = {
    "&DevelopableRobust", "&Inequality Sector Angle", "&Tensegrity", "Second Order Foldability",
    "&Bending Active", "&Area Minimize", "Gravity", "Max Force Density Prop", "Stepsize Limitter",
    "Appro&ximate", "Fix Stitch", "&Acivate MV\tCtrl-Enter", "Developablize", "k-D lattice",
    "Discretize Angle", "Discretize Length", "Fix &CP", "&Boundary Fix", "&Parameterize\tCtrl-D",
    "&Optimize_UV\tCtrl-O", "Gen &Miura-Ori\tCtrl-G", "Gen Voss Surf",
    "Gen &Waterbomb Tessellation\tCtrl-Shift-G", "Gen &Ron Resch", "Tensegritize", "Set &Tag\tCtrl+T",
    "Select Tag\tCtrl+Shift+T", "Draw &Tensegrity"};

TEST(MainFrameStart, WithoutAFileOnlyTheFoldedViewShows) {
    MainFrame& f = frame();
    EXPECT_EQ(f.GetSize(), wxSize(1280, 720));
    EXPECT_EQ(f.GetPosition().y, 0);
    EXPECT_EQ(f.GetStatusBar()->GetStatusText(0), "");
    EXPECT_EQ(f.GetStatusBar()->GetName(), "status_line");
    EXPECT_EQ(f.GetName(), "frame");
    EXPECT_TRUE(f.canvas_folded->IsShownOnScreen());
    // Includes canvas_uv, which the side column test below also expects to stay hidden in all its
    // cases.
    for (pliGLCanvas* c : {f.canvas_pattern, f.canvas_flat, f.canvas_force, f.canvas_uv})
        EXPECT_FALSE(c->IsShownOnScreen());
    EXPECT_EQ(wxWindow::FindFocus(), f.canvas_folded);

    const MenuBar& m = f.menus;
    // "Stepsize Limitter" is a withdrawn item: its check state is read here although the bar does
    // not show it.
    for (const char* on : {"Ma&gnet Move\tG", "Constraint On", "&Simulation Mode", "Avoid Thin",
                           "&Rigid Segment Constraint", "&Stitch Constraint", "Draw &Multi", "Ignore MV", "NonDev",
                           "&Perspecrtive View", "Stepsize Limitter"})
        EXPECT_TRUE(m.is_checked(on)) << on;
    // The single space is the full label of the first Tool item. With the kind prefix "R " it
    // becomes the "R" and two spaces in the table of the next test.
    for (const char* off : {" ", "Follow &MV", "Constraint Off", "&Penalty", "Draw &Tensegrity"})
        EXPECT_FALSE(m.is_checked(off)) << off;
}

TEST(MainFrameMenus, BarMatchesTheMenuTables) {
    const wxMenuBar* bar = frame().GetMenuBar();
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> titles;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) titles.push_back(bar->GetMenuLabel(i).utf8_string());
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Constraints", "&ApplyToModel", "&Fold/Unfold", "S&elect",
                                                "&Tool", "&View", "&Help"}));
    // One row for each menu, in bar order, in the form shown_items() gives. Separators count as
    // entries: the &ApplyToModel menu is expected to begin with one, and two stand in a row after
    // "R Constraint Off". Adding, moving or withdrawing an item means changing its row here.
    const std::vector<std::vector<std::string>> menus = {
        {"N &Open\tCtrl-O", "N &Save as\tCtrl-S", "N &Export", "N &Render SVG", "N &Add Reference",
         "N &Insert Model", "N Load &Texture", "---", "N E&xit\tAlt-F4"},
        {"C &Simulation Mode", "---", "R NonDev", "R &Developable", "R Dev+No Overlap", "R Dev+Convex",
         "R Dev+Boundary Angle", "R &Dev+Boundary Keep", "R Globally Developable", "---", "R NonFlat",
         "R &Flat-Foldable", "R FlatBoundaryAngle", "R Globally FlatFoldable", "---", "R Ignore Intersection",
         "R Avoid Overfold (edge)", "R Avoid Collision (vert)", "---", "R Follow &MV", "R Strict MV",
         "R Ignore MV", "---", "C Avoid Thin", "---", "C P&lanar Facets", "C Fix Fold Angles of Specified",
         "C Fix Fold Angles of All", "C &Rigid Segment Constraint", "C &Stitch Constraint", "---",
         "C Fix Intrinsic Angle", "---", "C &Shaky", "---", "N Triang Weight", "N Flat Limit", "N Thin Limit",
         "N Set Precision", "---", "R Constraint On", "R Constraint Off", "---", "---", "C &Penalty",
         "C &Adaptive Mesh"},
        {"---", "N Set &Length\tCtrl+L", "N Set &Target Angle", "N Add &Ref Pt", "N Flip Surface Orientation",
         "N &Stitch Overlapped Verts\tShift-S", "N Auto Assign &MV", "N Pin Boundary", "N Pin Selected", "---",
         "N Plicatize"},
        {"N &Undo\tCtrl-Z", "N &Redo\tCtrl-Shift-Z", "---", "N Fold (space key)", "N Unfold (B key)",
         "N FlatFold", "N FlatUnfold", "N Smoothening (Shift + space)"},
        {"N Select &All\tCtrl-A", "N Select &Boundary\tCtrl-B", "---", "C Select &Facets", "C Select &Edges",
         "C Select &Verts", "C Select &Aux"},
        {"R  ", "R &Select\tS", "R Mo&ve\tV", "R Ma&gnet Move\tG", "R Finger \tI", "R &Assign MV \tA",
         "R S&titch Vertices\tT", "R Stitch to Groun&d \tD", "R &Rigidize Edge \tR", "R &Fix Fold Angle \tR",
         "R Eq&Length", "R Eq&Angle", "R Non Dev", "R Non Flat", "R Orient \tO", "R Flip M&esh\tE",
         "R Unweld \tU"},
        {"N Align View", "N Undo View \tHOME", "N Redo View \tEND", "---", "R &Perspecrtive View",
         "R &Orthogonal View", "---", "C Draw &Multi", "---", "C Draw &Facets", "C Draw &Edges", "C Draw &Verts",
         "---", "C Draw &Aux", "C Draw &Rigid", "---", "C Draw Face Sign", "C Shade Crease Pattern"},
        {"N &About\tF1", "N [pdf] About"},
    };
    // An ASSERT, because the loop after it indexes the bar, the table and the titles with the same
    // number.
    ASSERT_EQ(bar->GetMenuCount(), menus.size());
    for (size_t i = 0; i < menus.size(); ++i) EXPECT_EQ(shown_items(*bar->GetMenu(i)), menus[i]) << titles[i];

    const MenuBar& m = frame().menus;
    // Both answers are needed: find() alone gives null, which does not tell a withdrawn item from
    // a label that is misspelled.
    for (const char* label : withdrawn_labels) {
        EXPECT_EQ(m.find(label), nullptr) << label;
        EXPECT_TRUE(m.is_withdrawn(label)) << label;
    }
    struct Stock {
        const char* label;
        int id;
    };
    // These items must carry the toolkit's own ids. The close test at the end relies on one of
    // them when it runs wxID_EXIT directly.
    for (const Stock& s : {Stock{"&Open\tCtrl-O", wxID_OPEN}, {"&Save as\tCtrl-S", wxID_SAVEAS},
                           {"E&xit\tAlt-F4", wxID_EXIT}, {"&Undo\tCtrl-Z", wxID_UNDO},
                           {"&Redo\tCtrl-Shift-Z", wxID_REDO}, {"Select &All\tCtrl-A", wxID_SELECTALL},
                           {"&About\tF1", wxID_ABOUT}})
        EXPECT_EQ(m.id_of(s.label), s.id) << s.label;
    // A stock id brings its stock accelerator: the help id would show F1 as About does.
    EXPECT_FALSE(wxIsStockID(m.id_of("[pdf] About")));
    // Select Boundary must not share the id of Select All, or a command event could not tell the
    // two apart.
    EXPECT_NE(m.id_of("Select &Boundary\tCtrl-B"), wxID_SELECTALL);
}

// Every item, withdrawn or not, runs its own command.
TEST(MainFrameMenus, EveryItemRunsItsCommand) {
    struct Row {
        const char* label;
        const char* command;
    };
    // Pairs a label with the hook it must reach. Many items share one hook: the condition switches
    // go to constraint_menu, and both solver radio items to solver_mode. "&Open" and
    // "&Optimize_UV" both name Ctrl-O, yet the full label gives each its own id and so its own
    // command.
    const Row rows[] = {
        {"&Open\tCtrl-O", "open"}, {"&Save as\tCtrl-S", "save_as"}, {"&Export", "export_file"},
        {"&Render SVG", "render_svg"}, {"&Add Reference", "add_reference"}, {"&Insert Model", "insert_model"},
        {"Load &Texture", "load_texture"}, {"E&xit\tAlt-F4", "exit"},
        {"&Simulation Mode", "constraint_menu"}, {"&DevelopableRobust", "constraint_menu"},
        {"Globally FlatFoldable", "constraint_menu"}, {"Gravity", "constraint_menu"},
        {"Stepsize Limitter", "constraint_menu"}, {"Appro&ximate", "constraint_menu"},
        {"&Adaptive Mesh", "constraint_menu"}, {"Triang Weight", "triang_weight"}, {"Flat Limit", "flat_limit"},
        {"Thin Limit", "thin_limit"}, {"Max Force Density Prop", "max_force_density"},
        {"Set Precision", "set_precision"}, {"Constraint On", "solver_mode"}, {"Constraint Off", "solver_mode"},
        {"Fix Stitch", "fix_stitch"}, {"&Acivate MV\tCtrl-Enter", "activate_mv"},
        {"Developablize", "developablize"}, {"k-D lattice", "kd_lattice"}, {"Discretize Angle", "discretize_angle"},
        {"Discretize Length", "discretize_length"}, {"Set &Length\tCtrl+L", "set_length"},
        {"Set &Target Angle", "set_target_angle"}, {"Add &Ref Pt", "add_ref_point"}, {"Fix &CP", "fix_cp"},
        {"&Parameterize\tCtrl-D", "parameterize"}, {"&Optimize_UV\tCtrl-O", "optimize_uv"},
        {"Flip Surface Orientation", "flip_orientation"},
        {"&Stitch Overlapped Verts\tShift-S", "stitch_overlapped"}, {"Auto Assign &MV", "auto_assign_mv"},
        {"Pin Boundary", "pin_boundary"}, {"Pin Selected", "pin_selected"}, {"Gen &Miura-Ori\tCtrl-G", "gen_miura"},
        {"Gen Voss Surf", "gen_voss"}, {"Gen &Waterbomb Tessellation\tCtrl-Shift-G", "gen_waterbomb"},
        {"Gen &Ron Resch", "gen_resch"}, {"Plicatize", "plicatize"}, {"Tensegritize", "tensegritize"},
        {"&Undo\tCtrl-Z", "undo"}, {"&Redo\tCtrl-Shift-Z", "redo"}, {"Fold (space key)", "fold"},
        {"Unfold (B key)", "unfold"}, {"FlatFold", "flat_fold"}, {"FlatUnfold", "flat_unfold"},
        {"Smoothening (Shift + space)", "smoothening"}, {"Select &All\tCtrl-A", "select_all"},
        {"Select &Boundary\tCtrl-B", "select_boundary"}, {"Set &Tag\tCtrl+T", "set_tag"},
        {"Select Tag\tCtrl+Shift+T", "select_tag"}, {"Select &Aux", "pick_filter"},
        {"Unweld \tU", "tool_menu"}, {" ", "tool_menu"}, {"Align View", "align_view"},
        {"Undo View \tHOME", "undo_view"}, {"Redo View \tEND", "redo_view"}, {"&Orthogonal View", "view_menu"},
        {"Draw &Tensegrity", "view_menu"}, {"Shade Crease Pattern", "view_menu"}, {"&About\tF1", "about"},
        {"[pdf] About", "help_pdf"},
    };
    RecordingMenuHooks& hooks = record_commands();
    for (const Row& r : rows) {
        // Emptied for each row, so that the comparison below sees this item's calls alone.
        hooks.calls.clear();
        const int id = frame().menus.id_of(r.label);
        ASSERT_NE(id, wxID_NONE) << r.label;
        // The event is sent straight to the frame, since a withdrawn item cannot be clicked. The
        // handler has finished when ProcessWindowEvent returns, so no settle() is needed.
        wxCommandEvent event(wxEVT_MENU, id);
        frame().ProcessWindowEvent(event);
        // Comparing with a list of one entry also catches a command that runs twice or a second
        // hook that runs along with it.
        EXPECT_EQ(hooks.calls, std::vector<std::string>{r.command}) << r.label;
    }
    // "&Boundary Fix" is bound and does nothing.
    hooks.calls.clear();
    wxCommandEvent event(wxEVT_MENU, frame().menus.id_of("&Boundary Fix"));
    // True means that a handler took the event. Together with the empty list this tells an item
    // bound to nothing from one that was never bound.
    EXPECT_TRUE(frame().ProcessWindowEvent(event));
    EXPECT_TRUE(hooks.calls.empty());
}

// Withdrawn items carry their switches through the menu states, with no
// toolkit assertion, whatever the switches are.
TEST(MainFrameMenus, WithdrawnItemsKeepTheirSwitchesState) {
    MainFrame& f = frame();
    // The three values take each switch through both changes, off to on and on to off. The step
    // limiter is on at the start, so its first pass is a change as well.
    for (bool on : {false, true, false}) {
        ws().constraint[Opt::step_limiter] = on;
        ws().constraint[Opt::develop_robust] = on;
        ws().constraint[Opt::gravity] = on;
        ws().draw_tensegrity = on;
        // The switches were written directly, without a menu command, so the menu states follow
        // only when they are synced.
        f.sync_menus();
        EXPECT_EQ(f.menus.is_checked("Stepsize Limitter"), on);
        EXPECT_EQ(f.menus.is_checked("&DevelopableRobust"), on);
        EXPECT_EQ(f.menus.is_checked("Gravity"), on);
        EXPECT_EQ(f.menus.is_checked("Draw &Tensegrity"), on);
    }
    // A click on a visible item leaves the withdrawn ones alone.
    RecordingMenuHooks& hooks = record_commands();
    ws().constraint[Opt::step_limiter] = true;
    f.sync_menus();
    // The recorder changes no switch, so the check mark expected next is set by the frame itself
    // when it runs the item. &Penalty is unchecked at the start.
    f.run_menu_item(f.menus.id_of("&Penalty"));
    EXPECT_TRUE(f.menus.is_checked("&Penalty"));
    // Running one item must not rebuild or clear the state kept for a withdrawn one.
    EXPECT_TRUE(f.menus.is_checked("Stepsize Limitter"));
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"constraint_menu"});
}

// A combination the Constraints menu never writes is reported once, not on
// every idle event.
TEST(MainFrameMenus, SwitchFaultReportedOnce) {
    ws().constraint[Opt::boundary_keep] = true;
    // The harness's handler fails a test on any toolkit assertion, so this one has to be announced
    // before the first sync.
    test::ExpectAssert fault("the->constraint.develop");
    for (int k = 0; k < 5; ++k) frame().sync_menus();
    // Five syncs with the same combination give one hit, not five.
    EXPECT_EQ(fault.hits(), 1);
    // The menu still settles on one radio item while the combination lasts.
    EXPECT_TRUE(frame().menus.is_checked("Dev+Boundary Angle"));
    // The combination is undone and synced while the expected assertion is still in scope.
    ws().constraint[Opt::boundary_keep] = false;
    frame().sync_menus();
}

TEST(MainFrameLayout, SideColumnShowsWhatTheSwitchesCallFor) {
    MainFrame& f = frame();
    // The switches to turn on over the defaults, then which of the three side views must show.
    struct Case {
        bool multi;
        std::vector<Opt::Index> on;
        bool pattern, flat, force;
    };
    // Different switches can call for the same view: shaky or tensegrity for the force view,
    // develop or develop_robust for the pattern. The fourth case shows all three together. The
    // last has the conditions for three views but multi off, and nothing may show.
    const Case cases[] = {
        {true, {Opt::flat}, false, true, false},    {true, {Opt::shaky}, false, false, true},
        {true, {Opt::develop_robust}, true, false, false},
        {true, {Opt::develop, Opt::flat, Opt::tensegrity}, true, true, true},
        {false, {Opt::develop, Opt::flat, Opt::shaky}, false, false, false},
    };
    for (const Case& c : cases) {
        ws().draw_multi = c.multi;
        // Each case starts from the defaults; otherwise flat from the first case would still show
        // its view in the second.
        ws().constraint = default_condition_switches();
        for (Opt::Index i : c.on) ws().constraint[i] = true;
        f.update_layout();
        // The new sizes are read below, so the window system gets time to apply the layout first.
        settle();
        EXPECT_EQ(f.canvas_pattern->IsShownOnScreen(), c.pattern);
        EXPECT_EQ(f.canvas_flat->IsShownOnScreen(), c.flat);
        EXPECT_EQ(f.canvas_force->IsShownOnScreen(), c.force);
        EXPECT_FALSE(f.canvas_uv->IsShownOnScreen());
        const int folded_height = f.canvas_folded->GetSize().y;
        // The number of views that share the column. The height check below divides by it, which
        // is safe because a view that shows makes the count at least one whenever the layout is as
        // expected.
        const int shown = int(c.pattern) + int(c.flat) + int(c.force);
        for (pliGLCanvas* side : {f.canvas_pattern, f.canvas_flat, f.canvas_force})
            if (side->IsShownOnScreen()) {
                // The views split the column evenly, with a tolerance that grows with their number
                // for borders and rounding. With three shown, each must be within 6 pixels of a
                // third of the folded view's height; with one, within 2 pixels of all of it.
                EXPECT_NEAR(side->GetSize().y, folded_height / shown, 2 * shown);
            }
        if (shown == 0) {
            // With no view to show, the column must give up its width too, so the folded view
            // fills the client area to within one pixel.
            EXPECT_GE(f.canvas_folded->GetSize().x, f.GetClientSize().x - 1) << "column hidden";
        }
    }
    ws().draw_multi = true;
    ws().constraint = default_condition_switches();
    f.update_layout();
}

// Closing with work no file holds asks first; Cancel keeps the window, and a
// close that cannot be refused does not ask.
TEST(MainFrameClose, UnsavedChangesAreAskedAboutFirst) {
    Workspace& w = ws();
    w.polyhedra.emplace_back(*test::flat_square_with_diagonal());
    // The harness leaves poly_current at end(), so it must point at the new model before the
    // Workspace is used.
    w.poly_current = std::prev(w.polyhedra.end());
    // Makes the present state the saved one. The idle steps that follow must not count as a
    // change, or the first Close would ask.
    w.mark_saved();
    MainFrame& f = frame();
    // The idle loop's working cycle steps the model; nothing drives it.
    for (int i = 0; i < 3; ++i) f.update_status();
    // True means that the close was not refused. The frame object stays usable, and the closes
    // below go on with it.
    EXPECT_TRUE(f.Close());  // nothing to ask about

    // A snapshot after mark_saved is enough to count as unsaved work.
    w.push_snapshot();
    bool closed = true;
    // wxTEST_DIALOG answers the modal box with the given button and fails the test if no box
    // appears. Cancel refuses the close, so Close returns false.
    wxTEST_DIALOG(closed = f.Close(), wxExpectModal<wxMessageDialog>(wxID_CANCEL));
    EXPECT_FALSE(closed);
    // File > Exit asks too.
    closed = true;
    // No recorder is installed in this test, so the frame's own exit command runs. It returns no
    // result here; the box appearing is what is checked.
    wxTEST_DIALOG(f.run_menu_item(wxID_EXIT), wxExpectModal<wxMessageDialog>(wxID_CANCEL));
    // No closes without saving, so the work is still unsaved when the forced close comes next.
    wxTEST_DIALOG(closed = f.Close(), wxExpectModal<wxMessageDialog>(wxID_NO));
    EXPECT_TRUE(closed);
    // A forced close cannot be refused. No dialog is expected here, so none is answered.
    EXPECT_TRUE(f.Close(true));
    w.clear_history();
}

}  // namespace
