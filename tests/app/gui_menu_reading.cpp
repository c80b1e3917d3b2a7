// The menus read back into the command records: the Constraints menu's radio
// groups and checks (withdrawn items absent), the pick filters, the View
// switches and the Tool menu's checked row. Needs a display: run under xvfb-run.
#include <gtest/gtest.h>

#include <wx/menu.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/menu_reading.h"
#include "tests/app/command_fakes.h"
#include "tests/app/gui_dialog_harness.h"
#include "tests/app/workspace_fakes.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using Opt = ConstraintOptions;
using plm::test::WorkspaceRig;

namespace {

// The Constraints menu as the frame leaves it once the withdrawn items are
// gone: one entry per item, radio groups between separators.
std::unique_ptr<wxMenu> constraints_menu() {
    auto m = std::make_unique<wxMenu>();
    m->AppendCheckItem(wxID_ANY, "&Simulation Mode");
    m->AppendSeparator();
    for (const char* label : {"NonDev", "&Developable", "Dev+No Overlap", "Dev+Convex", "Dev+Boundary Angle",
                              "&Dev+Boundary Keep", "Globally Developable"})
        m->AppendRadioItem(wxID_ANY, label);
    m->AppendSeparator();
    for (const char* label : {"NonFlat", "&Flat-Foldable", "FlatBoundaryAngle", "Globally FlatFoldable"})
        m->AppendRadioItem(wxID_ANY, label);
    m->AppendSeparator();
    for (const char* label : {"Ignore Intersection", "Avoid Overfold (edge)", "Avoid Collision (vert)"})
        m->AppendRadioItem(wxID_ANY, label);
    m->AppendSeparator();
    for (const char* label : {"Follow &MV", "Strict MV", "Ignore MV"}) m->AppendRadioItem(wxID_ANY, label);
    m->AppendSeparator();
    for (const char* label : {"Avoid Thin", "P&lanar Facets", "Fix Fold Angles of Specified", "Fix Fold Angles of All",
                              "&Rigid Segment Constraint", "&Stitch Constraint", "Fix Intrinsic Angle", "&Shaky"})
        m->AppendCheckItem(wxID_ANY, label);
    m->AppendSeparator();
    m->AppendRadioItem(wxID_ANY, "Constraint On");
    m->AppendRadioItem(wxID_ANY, "Constraint Off");
    m->AppendSeparator();
    m->AppendCheckItem(wxID_ANY, "&Penalty");
    m->AppendCheckItem(wxID_ANY, "&Adaptive Mesh");
    return m;
}

void check(wxMenu& m, const char* label, bool on = true) {
    const int id = m.FindItem(label);
    ASSERT_NE(id, wxNOT_FOUND) << label;
    m.Check(id, on);
}

TEST(MenuReading, ConstraintItemsReadAsTheirChoices) {
    WorkspaceRig rig;
    auto menu = constraints_menu();
    check(*menu, "&Simulation Mode", false);
    check(*menu, "&Dev+Boundary Keep");
    check(*menu, "FlatBoundaryAngle");
    check(*menu, "Avoid Collision (vert)");
    check(*menu, "Strict MV");
    check(*menu, "P&lanar Facets");
    check(*menu, "Fix Fold Angles of All");
    check(*menu, "&Shaky");
    check(*menu, "&Penalty");
    check(*menu, "Constraint Off");

    const ConstraintMenu r = read_constraint_menu(item_checks(*menu), rig.ws);
    EXPECT_FALSE(r.simulation_mode);
    EXPECT_EQ(r.develop, DevelopChoice::boundary_keep);
    EXPECT_EQ(r.flat, FlatChoice::boundary_angle);
    EXPECT_EQ(r.collision, CollisionChoice::collision_vert);
    EXPECT_EQ(r.mv, MvChoice::strict);
    EXPECT_TRUE(r.planar && r.fix_angle_all && r.shaky && r.penalty);
    EXPECT_FALSE(r.fix_angle_specified || r.adaptive_mesh || r.avoid_thin || r.stitch || r.rigid_segment);

    const SolverItems solver = read_solver_items(item_checks(*menu));
    EXPECT_FALSE(solver.constraint_on);
    EXPECT_TRUE(solver.constraint_off);

    // The first item of each group reads as the group's "none".
    check(*menu, "NonDev");
    check(*menu, "NonFlat");
    check(*menu, "Ignore Intersection");
    check(*menu, "Ignore MV");
    const ConstraintMenu none = read_constraint_menu(item_checks(*menu), rig.ws);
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
    ASSERT_TRUE(ws.constraint[Opt::step_limiter]);
    ws.constraint[Opt::gravity] = true;

    auto menu = constraints_menu();
    check(*menu, "&Simulation Mode");
    check(*menu, "NonDev");
    check(*menu, "NonFlat");
    check(*menu, "Follow &MV");
    check(*menu, "Ignore Intersection");
    check(*menu, "Avoid Thin");
    check(*menu, "&Rigid Segment Constraint");
    check(*menu, "&Stitch Constraint");
    plm::test::RecordingCanvases canvases;
    apply_constraint_menu(ws, read_constraint_menu(item_checks(*menu), ws), canvases);
    EXPECT_TRUE(ws.constraint[Opt::develop_robust]);
    EXPECT_TRUE(ws.constraint[Opt::step_limiter]);
    EXPECT_TRUE(ws.constraint[Opt::gravity]);

    check(*menu, "&Developable");
    apply_constraint_menu(ws, read_constraint_menu(item_checks(*menu), ws), canvases);
    EXPECT_FALSE(ws.constraint[Opt::develop_robust]);
    EXPECT_TRUE(ws.constraint[Opt::develop]);
}

TEST(MenuReading, PickFiltersAndViewSwitches) {
    WorkspaceRig rig;
    wxMenu select;
    for (const char* label : {"Select &Facets", "Select &Edges", "Select &Verts", "Select &Aux"})
        select.AppendCheckItem(wxID_ANY, label);
    check(select, "Select &Edges");
    check(select, "Select &Aux");
    const PickFilters f = read_pick_filters(item_checks(select), rig.ws);
    EXPECT_FALSE(f.facets);
    EXPECT_TRUE(f.edges);
    EXPECT_FALSE(f.verts);
    EXPECT_TRUE(f.aux);

    wxMenu view;
    view.AppendRadioItem(wxID_ANY, "&Perspecrtive View");
    view.AppendRadioItem(wxID_ANY, "&Orthogonal View");
    for (const char* label : {"Draw &Multi", "Draw &Facets", "Draw &Edges", "Draw &Verts", "Draw &Aux", "Draw &Rigid",
                              "Draw Face Sign", "Shade Crease Pattern"})
        view.AppendCheckItem(wxID_ANY, label);
    check(view, "&Orthogonal View");
    check(view, "Draw &Verts");
    check(view, "Shade Crease Pattern");
    rig.ws.draw_tensegrity = true;  // withdrawn: not read
    const ViewMenu v = read_view_menu(item_checks(view), rig.ws);
    EXPECT_FALSE(v.perspective);
    EXPECT_TRUE(v.orthogonal);
    EXPECT_TRUE(v.draw_verts && v.shade_cp);
    EXPECT_FALSE(v.draw_multi || v.draw_facets || v.draw_edges || v.draw_aux || v.draw_rigid || v.draw_face_sign);
}

TEST(MenuReading, TheCheckedToolItemFindsItsRow) {
    WorkspaceRig rig;
    const std::vector<ToolId> withdrawn = {ToolId::eq_tension, ToolId::set_as_support, ToolId::tessellate,
                                           ToolId::cut,        ToolId::flood,          ToolId::add_triangle};
    wxMenu tools;
    std::vector<std::pair<int, int>> items;  // menu id, tool row
    for (std::size_t row = 0; row < rig.ws.tool_table.size(); ++row) {
        if (std::find(withdrawn.begin(), withdrawn.end(), static_cast<ToolId>(row)) != withdrawn.end()) continue;
        const ToolEntry& t = rig.ws.tool_table[row];
        wxMenuItem* item = tools.AppendRadioItem(wxID_ANY, wxString::FromUTF8(t.label), wxString::FromUTF8(t.help));
        items.emplace_back(item->GetId(), static_cast<int>(row));
    }
    ASSERT_EQ(items.size(), 17u);
    for (const auto& [id, row] : items) {
        tools.Check(id, true);
        const std::optional<std::string> label = checked_tool_label(tools);
        ASSERT_TRUE(label.has_value());
        EXPECT_EQ(tool_row_labelled(rig.ws, *label), row) << *label;
    }
}

}  // namespace
