// The check and radio states the menus show for the Workspace's switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/menu_sync.h"
#include "app/workspace.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using Opt = ConstraintOptions;

namespace {

// The labels must match the menu's text byte for byte, ampersands and spelling included, because
// shown() compares whole strings. The order of the groups fixes the order of the list
// checked_radios() returns, so the expected lists below have to follow it.
const std::vector<std::vector<std::string>> radio_groups = {
    {"NonDev", "&Developable", "&DevelopableRobust", "Dev+No Overlap", "Dev+Convex", "Dev+Boundary Angle",
     "&Dev+Boundary Keep", "Globally Developable"},
    {"NonFlat", "&Flat-Foldable", "FlatBoundaryAngle", "Globally FlatFoldable"},
    {"Ignore Intersection", "Avoid Overfold (edge)", "Avoid Collision (vert)"},
    {"Follow &MV", "Strict MV", "Ignore MV"},
    {"&Perspecrtive View", "&Orthogonal View"},
};

// The state listed for a label; fails when it is listed other than once.
bool shown(const MenuChecks& c, const std::string& label) {
    // Counting first reports a missing or doubled label by name. It is an EXPECT because gtest's
    // ASSERT macros need a function that returns void, and this one returns the state.
    const auto n = std::count_if(c.items.begin(), c.items.end(), [&](const MenuCheck& m) { return m.label == label; });
    EXPECT_EQ(n, 1) << label;
    for (const MenuCheck& m : c.items)
        if (m.label == label) return m.checked;
    // Reached only when the label is not listed; the count above has already recorded the failure.
    return false;
}

// The checked member of each radio group; every group has exactly one.
std::vector<std::string> checked_radios(const MenuChecks& c) {
    std::vector<std::string> out;
    for (const auto& group : radio_groups) {
        // Gathers every checked label instead of stopping at the first, so a group with two checks
        // fails the size test below.
        std::vector<std::string> on;
        for (const std::string& label : group)
            if (shown(c, label)) on.push_back(label);
        EXPECT_EQ(on.size(), 1u) << group.front();
        // A group with nothing checked still adds an empty entry, which keeps each later group at
        // its own position in the list.
        out.push_back(on.empty() ? "" : on.front());
    }
    return out;
}

TEST(MenuChecks, StartUpState) {
    Workspace ws;
    ws.apply_startup_settings();
    const MenuChecks c = menu_checks(ws);
    EXPECT_TRUE(c.faults.empty());
    EXPECT_EQ(checked_radios(c), (std::vector<std::string>{"NonDev", "NonFlat", "Ignore Intersection", "Ignore MV",
                                                           "&Perspecrtive View"}));
    for (const char* on : {"&Simulation Mode", "Constraint On", "Avoid Thin", "&Rigid Segment Constraint",
                           "&Stitch Constraint", "Stepsize Limitter", "Draw &Multi", "Draw &Facets", "Select &Verts"})
        EXPECT_TRUE(shown(c, on)) << on;
    for (const char* off : {"Constraint Off", "&Penalty", "Appro&ximate", "Gravity", "Draw &Tensegrity"})
        EXPECT_FALSE(shown(c, off)) << off;
    // The tab and the shortcut letter are part of the label.
    EXPECT_TRUE(shown(c, "Ma&gnet Move\tG"));
    // Counted directly, since shown() would record a failure for a label that is rightly absent.
    EXPECT_EQ(std::count_if(c.items.begin(), c.items.end(), [](const MenuCheck& m) { return m.label == "Fix Stitch"; }),
              0) << "only with a current model";
}

// Several switches of one group set at once: the first match in the menu's
// order wins.
TEST(MenuChecks, RadioGroupsPickTheFirstMatch) {
    struct Case {
        std::vector<Opt::Index> on;
        std::vector<std::string> radios;
    };
    // The label expected is not simply the first whose own switch is on: with strict_mv and
    // follow_mv both set, Strict MV is expected although Follow &MV stands before it in
    // radio_groups.
    const Case cases[] = {
        {{Opt::develop, Opt::boundary_keep},
         {"Dev+Boundary Angle", "NonFlat", "Ignore Intersection", "Ignore MV", "&Perspecrtive View"}},
        {{Opt::develop, Opt::boundary_keep, Opt::boundary_shape_keep},
         {"&Dev+Boundary Keep", "NonFlat", "Ignore Intersection", "Ignore MV", "&Perspecrtive View"}},
        {{Opt::develop, Opt::develop_robust},
         {"&Developable", "NonFlat", "Ignore Intersection", "Ignore MV", "&Perspecrtive View"}},
        {{Opt::develop_robust, Opt::flat, Opt::global_flat},
         {"&DevelopableRobust", "Globally FlatFoldable", "Ignore Intersection", "Ignore MV", "&Perspecrtive View"}},
        {{Opt::strict_mv, Opt::follow_mv, Opt::overfold, Opt::avoid_collision_vert},
         {"NonDev", "NonFlat", "Avoid Collision (vert)", "Strict MV", "&Perspecrtive View"}},
        {{Opt::follow_mv, Opt::overfold},
         {"NonDev", "NonFlat", "Avoid Overfold (edge)", "Follow &MV", "&Perspecrtive View"}},
    };
    for (const Case& c : cases) {
        Workspace ws;
        for (Opt::Index i : c.on) ws.constraint[i] = true;
        const MenuChecks m = menu_checks(ws);
        EXPECT_EQ(checked_radios(m), c.radios) << c.radios.front();
        // Each row also sets the switches its finer ones depend on, such as flat with global_flat
        // and overfold with avoid_collision_vert, so no fault may be listed.
        EXPECT_TRUE(m.faults.empty()) << c.radios.front();
    }
}

TEST(MenuChecks, FixFoldAngleItemsShowTheCopies) {
    Workspace ws;
    ws.constraint[Opt::fix_angle_all] = true;
    // The original switch alone leaves the item unchecked; only after fix_angle_all2 is set does
    // it show as checked.
    EXPECT_FALSE(shown(menu_checks(ws), "Fix Fold Angles of All"));
    ws.constraint[Opt::fix_angle_all2] = true;
    ws.constraint[Opt::fix_angle_specified2] = true;
    EXPECT_TRUE(shown(menu_checks(ws), "Fix Fold Angles of All"));
    EXPECT_TRUE(shown(menu_checks(ws), "Fix Fold Angles of Specified"));
}

TEST(MenuChecks, ToolItemAndOneShotTools) {
    struct Case {
        ToolId tool;
        const char* label;
    };
    // Two tools share the blank label, so exactly one item with that label has to be listed for
    // either of them.
    const Case cases[] = {{ToolId::select, " "},
                          {ToolId::assign_mv, " "},
                          {ToolId::fix_fold_angle, "&Fix Fold Angle \tR"},
                          {ToolId::cut, "&Cut\tC"}};  // not offered: the frame finds no item
    for (const Case& c : cases) {
        Workspace ws;
        ws.tool = tool_row(c.tool);
        EXPECT_TRUE(shown(menu_checks(ws), c.label)) << c.label;
    }
}

TEST(MenuChecks, SolverModeAndModelItems) {
    Workspace ws;
    ws.solver_mode = SolverMode::constraint_off;
    ws.polyhedra.emplace_back(*plm::test::flat_square_with_diagonal());
    // The model was put into the list directly, so the current position has to be set by hand
    // before the next line goes through it.
    ws.poly_current = ws.polyhedra.begin();
    ws.poly_current->fix_stitch = true;
    ws.orthogonal = true;
    ws.perspective = false;
    const MenuChecks c = menu_checks(ws);
    EXPECT_TRUE(shown(c, "Constraint Off"));
    EXPECT_FALSE(shown(c, "Constraint On"));
    EXPECT_TRUE(shown(c, "Fix Stitch"));
    // The view group is the last in radio_groups, hence back().
    EXPECT_EQ(checked_radios(c).back(), "&Orthogonal View");
}

// Combinations the Constraints menu never writes are named by the invariant they break.
TEST(MenuChecks, FaultsOfImpossibleCombinations) {
    struct Case {
        std::vector<Opt::Index> on;
        std::vector<std::string> faults;
    };
    // The strings and their order are compared exactly. Setting global_develop and global_flat
    // without their bases gives two faults, develop before flat, while the last row has every base
    // set and gives none.
    const Case cases[] = {
        {{Opt::boundary_keep}, {"the->constraint.develop"}},
        {{Opt::develop, Opt::boundary_shape_keep},
         {"the->constraint.develop && the->constraint.boundary_keep"}},
        {{Opt::global_develop, Opt::global_flat}, {"the->constraint.develop", "the->constraint.flat"}},
        {{Opt::avoid_collision_vert}, {"the->constraint.overfold"}},
        {{Opt::develop, Opt::dev_convex, Opt::flat, Opt::flat_boundary_angle}, {}},
    };
    for (const Case& c : cases) {
        Workspace ws;
        for (Opt::Index i : c.on) ws.constraint[i] = true;
        EXPECT_EQ(menu_checks(ws).faults, c.faults);
    }
}

}  // namespace
