// The main frame's menus read back into the command records: the Constraints
// menu's radio groups and checks (withdrawn items absent), the pick filters,
// the View switches and the Tool menu's checked row. The Workspaces here are
// the tests' own. Needs a display: run under xvfb-run.
#include <gtest/gtest.h>

#include <wx/menu.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "app/menu_reading.h"
#include "tests/app/command_fakes.h"
#include "tests/app/gui_harness.h"
#include "tests/app/workspace_fakes.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using Opt = ConstraintOptions;
using plm::test::WorkspaceRig;

namespace {

// Puts the main frame's menu items into a known state, reads them back through item_checks into
// plain records and compares those with the expected choices. One test goes a step further and
// applies the record to a Workspace, to see which switches the round trip changes. The menu bar
// belongs to the shared frame, so checks can outlast a test; each test therefore sets the items it
// relies on before it calls items(). The Workspace is new in each test and is passed to the
// readers beside the checks.
MenuBar& menus() { return plm::test::frame().menus; }

// Shows an item checked (or not) as a click would leave it.
void check(const char* label, bool on = true) { ASSERT_TRUE(menus().show_checked(label, on)) << label; }

ItemChecks items() { return item_checks(menus()); }

// Reads twice with opposite picks, later items of each group first and the first items afterwards,
// so a reader stuck on one value fails one of the rounds.
TEST(MenuReading, ConstraintItemsReadAsTheirChoices) {
    WorkspaceRig rig;
    check("&Simulation Mode", false);
    check("&Dev+Boundary Keep");
    check("FlatBoundaryAngle");
    check("Avoid Collision (vert)");
    check("Strict MV");
    check("P&lanar Facets");
    check("Fix Fold Angles of All");
    check("&Shaky");
    check("&Penalty");
    check("Constraint Off");
    // Cleared by hand because the menu bar is shared: another test here checks "Avoid Thin" and
    // the stitch and rigid segment items, and a leftover check would fail the flags expected false
    // below.
    for (const char* off : {"Fix Fold Angles of Specified", "&Adaptive Mesh", "Avoid Thin", "&Stitch Constraint",
                            "&Rigid Segment Constraint"})
        check(off, false);

    const ConstraintMenu r = read_constraint_menu(items(), rig.ws);
    EXPECT_FALSE(r.simulation_mode);
    EXPECT_EQ(r.develop, DevelopChoice::boundary_keep);
    EXPECT_EQ(r.flat, FlatChoice::boundary_angle);
    EXPECT_EQ(r.collision, CollisionChoice::collision_vert);
    EXPECT_EQ(r.mv, MvChoice::strict);
    EXPECT_TRUE(r.planar && r.fix_angle_all && r.shaky && r.penalty);
    EXPECT_FALSE(r.fix_angle_specified || r.adaptive_mesh || r.avoid_thin || r.stitch || r.rigid_segment);

    // Only "Constraint Off" was checked above; constraint_on is expected to read false because
    // checking one of the pair clears the other.
    const SolverItems solver = read_solver_items(items());
    EXPECT_FALSE(solver.constraint_on);
    EXPECT_TRUE(solver.constraint_off);

    // The first item of each group reads as the group's "none".
    check("NonDev");
    check("NonFlat");
    check("Ignore Intersection");
    check("Ignore MV");
    // The Workspace has not been touched since the first reading, so the changed choices can come
    // only from the menu.
    const ConstraintMenu none = read_constraint_menu(items(), rig.ws);
    EXPECT_EQ(none.develop, DevelopChoice::non_dev);
    EXPECT_EQ(none.flat, FlatChoice::non_flat);
    EXPECT_EQ(none.collision, CollisionChoice::ignore);
    EXPECT_EQ(none.mv, MvChoice::ignore);
}

TEST(MenuReading, AConstraintsCommandLeavesWithdrawnSwitchesAlone) {
    WorkspaceRig rig;
    rig.add(*plm::test::flat_square_with_diagonal());
    Workspace& ws = rig.ws;
    ws.apply_startup_settings();
    ws.constraint[Opt::develop_robust] = true;  // no item: the menu shows "NonDev"
    // Asserted first, so that a change in the startup settings fails here and is not mistaken for
    // a switch lost in apply_constraint_menu.
    ASSERT_TRUE(ws.constraint[Opt::step_limiter]);
    ws.constraint[Opt::gravity] = true;

    check("&Simulation Mode");
    check("NonDev");
    check("NonFlat");
    check("Follow &MV");
    check("Ignore Intersection");
    check("Avoid Thin");
    check("&Rigid Segment Constraint");
    check("&Stitch Constraint");
    plm::test::RecordingCanvases canvases;
    // The menu says "NonDev" while develop_robust is on. Taken literally, the record would clear
    // it; the switch has to survive because no item can show it.
    apply_constraint_menu(ws, read_constraint_menu(items(), ws), canvases);
    EXPECT_TRUE(ws.constraint[Opt::develop_robust]);
    EXPECT_TRUE(ws.constraint[Opt::step_limiter]);
    EXPECT_TRUE(ws.constraint[Opt::gravity]);

    // An explicit choice in the develop group does replace the hidden one: develop goes on and
    // develop_robust goes off.
    check("&Developable");
    apply_constraint_menu(ws, read_constraint_menu(items(), ws), canvases);
    EXPECT_FALSE(ws.constraint[Opt::develop_robust]);
    EXPECT_TRUE(ws.constraint[Opt::develop]);
}

// On and off alternate in the pick filters, so a reader that took a neighbouring item would fail.
TEST(MenuReading, PickFiltersAndViewSwitches) {
    WorkspaceRig rig;
    check("Select &Facets", false);
    check("Select &Edges");
    check("Select &Verts", false);
    check("Select &Aux");
    const PickFilters f = read_pick_filters(items(), rig.ws);
    EXPECT_FALSE(f.facets);
    EXPECT_TRUE(f.edges);
    EXPECT_FALSE(f.verts);
    EXPECT_TRUE(f.aux);

    check("&Orthogonal View");
    for (const char* label : {"Draw &Multi", "Draw &Facets", "Draw &Edges", "Draw &Aux", "Draw &Rigid", "Draw Face Sign"})
        check(label, false);
    check("Draw &Verts");
    check("Shade Crease Pattern");
    rig.ws.draw_tensegrity = true;  // withdrawn: not read
    const ViewMenu v = read_view_menu(items(), rig.ws);
    EXPECT_FALSE(v.perspective);
    EXPECT_TRUE(v.orthogonal);
    EXPECT_TRUE(v.draw_verts && v.shade_cp);
    EXPECT_FALSE(v.draw_multi || v.draw_facets || v.draw_edges || v.draw_aux || v.draw_rigid || v.draw_face_sign);
}

TEST(MenuReading, TheCheckedToolItemFindsItsRow) {
    WorkspaceRig rig;
    // Every row the menu offers, the withdrawn ones left out.
    const std::vector<wxMenuItem*>& offered = menus().tool_items;
    // Pins the number of offered tools, to be changed along with the menu. It also keeps the loop
    // from passing on an empty list.
    ASSERT_EQ(offered.size(), 17u);
    // Below every valid row, so the first item may sit at row 0.
    int previous = -1;
    for (wxMenuItem* item : offered) {
        // The previous item is not unchecked here. If its check were still the one read, the row
        // would not rise and the comparison below would fail.
        item->Check(true);
        const std::optional<std::string> label = checked_tool_label(*menus().tool_menu);
        ASSERT_TRUE(label.has_value());
        const int row = tool_row_labelled(rig.ws, *label);
        // Strictly rising rows mean that the menu keeps the table's order and no two items share a
        // row. Gaps are allowed for withdrawn rows: 3 then 5 passes, 3 then 3 fails.
        EXPECT_GT(row, previous) << *label;
        EXPECT_EQ(rig.ws.tool_table[row].label, item->GetItemLabel().utf8_string());
        previous = row;
    }
}

}  // namespace
