// The menu commands on the Workspace: fold and flat fold, selection and pick
// filters, the condition switches of the Constraints menu, solver mode, tools
// and the view switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/menu_commands.h"
#include "model/forces.h"
#include "model/geometry.h"
#include "model/selection.h"
#include "tests/app/command_fakes.h"
#include "tests/support/assert_recorder.h"
#include "tests/app/workspace_fakes.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using Opt = ConstraintOptions;
using Canvas = CommandCanvases::Canvas;
using plm::test::RecordingCanvases;
using plm::test::WorkspaceRig;

namespace {

// Length of every edge, one entry per half-edge, in list order.
std::vector<double> edge_lengths(const Model& m) {
    std::vector<double> out;
    // The pair is followed without a check, so this works only on models whose boundary half-edges
    // have a pair as well. An inner edge appears twice, once from each side.
    for (const Edge& e : m.edgelist) out.push_back((e.vert->pos - e.pair->vert->pos).abs());
    return out;
}

// Computed from the vertex positions rather than read from the model, so the result does not
// depend on whether a command refreshed the boxes the model stores.
BoundingBox box_of(const Model& m) {
    BoundingBox b;
    for (const Vert& v : m.vertlist) expand_bbox(b, v.pos);
    return b;
}

vector3dT<double> center_of(const BoundingBox& b) { return (b.min + b.max) * 0.5; }

TEST(MenuCommands, DoNothingWithoutAModel) {
    WorkspaceRig rig;
    RecordingCanvases canvases;
    // Commands that need more than the Workspace are wrapped in lambdas with fixed arguments, so
    // one loop can run them all. They share one Workspace, which is checked after each command, so
    // a failure belongs to the command just run.
    const std::vector<std::function<void(Workspace&)>> commands = {
        fold_command,
        unfold_command,
        smoothen_command,
        flip_orientation_command,
        [](Workspace& ws) { lay_flat(ws, FlatState::folded); },
        [](Workspace& ws) { lay_flat(ws, FlatState::unfolded); },
        select_all,
        select_boundary,
        [](Workspace& ws) { apply_pick_filters(ws, PickFilters{}); },
        [](Workspace& ws) { choose_tool(ws, tool_row(ToolId::stitch_vertices)); },
    };
    for (const auto& command : commands) {
        command(rig.ws);
        EXPECT_TRUE(rig.ws.polyhedra.empty());
        EXPECT_FALSE(rig.ws.has_model());
    }
}

// ---- Fold/Unfold ----

TEST(MenuCommands, FoldAndUnfoldSetIncrementsOnlyWithoutSnapshotOrMotion) {
    WorkspaceRig rig;
    // Valley diagonal at 0.5 toward a target of pi.
    Model& m = rig.add(*plm::test::folded_square(0.5));
    // A copy, not a reference: corner 3 lies off the diagonal 0-2 and would move if the fold were
    // carried out, so its old place is needed for the comparison at the end.
    const vector3dT<double> corner = plm::test::vert_at(m, 3)->pos;
    Edge* diagonal = plm::test::half_edge(m, 0, 2);
    ASSERT_NE(diagonal, nullptr);

    fold_command(rig.ws);
    // A tenth of the angle still to go: 0.1 * (3.1416 - 0.5) is about 0.264.
    EXPECT_NEAR(diagonal->fold_increment, 0.1 * (pi - 0.5), 1e-12);
    // A crease is two half-edges with a fold_increment each, and both must carry the same value.
    EXPECT_EQ(diagonal->pair->fold_increment, diagonal->fold_increment);

    // Unfold moves the main creases toward flat: a plain valley gets nothing
    // toward its target, only back to zero.
    unfold_command(rig.ws);
    // The result is -0.05, which also shows that the command replaces the earlier increment:
    // adding to it would leave about 0.214.
    EXPECT_NEAR(diagonal->fold_increment, 0.1 * (0 - 0.5), 1e-12);

    // The single entry is the one made by rig.add, so neither command took a snapshot.
    EXPECT_EQ(rig.ws.polyhedra.size(), 1u);
    EXPECT_EQ((plm::test::vert_at(m, 3)->pos - corner).abs(), 0);
}

TEST(MenuCommands, SmoothingLeavesBalancedForcesForTheNextStep) {
    WorkspaceRig rig;
    plm::test::Sheet sheet = plm::test::degree4_vertex_sheet(0);
    // Position 0 becomes the first vertex, the centre of the sheet. It is lifted out of the plane
    // before the model is built, so the edges meeting there no longer lie flat.
    sheet.pos[0].z = 0.3;
    Model& m = rig.add(*plm::test::build_model(sheet));
    const vector3dT<double> centre = m.vertlist.front().pos;
    smoothen_command(rig.ws);
    // Each edge pulls its ends toward each other: the forces sum to zero.
    vector3dT<double> sum(0, 0, 0);
    double largest = 0;
    for (const Vert& v : m.vertlist) {
        sum += v.force;
        largest = std::max(largest, v.force.abs());
    }
    // Without this check a command that set no force at all would pass, since zeros also sum to
    // zero.
    EXPECT_GT(largest, 0);
    EXPECT_NEAR(sum.abs(), 0, 1e-12);
    // Nothing moves before the next step, and nothing is recorded.
    EXPECT_EQ((m.vertlist.front().pos - centre).abs(), 0);
    EXPECT_EQ(rig.ws.polyhedra.size(), 1u);
}

TEST(MenuCommands, FlipOrientationExchangesMountainAndValley) {
    WorkspaceRig rig;
    Model& m = rig.add(*plm::test::folded_square(0.5, edge_valley));
    // The flip works on the current model in place, so the reference m taken before it is still
    // the model to inspect, and the history keeps its one entry.
    flip_orientation_command(rig.ws);
    EXPECT_EQ(plm::test::half_edge(m, 0, 2)->type, edge_mountain);
    EXPECT_EQ(rig.ws.polyhedra.size(), 1u);
    plm::test::expect_all_pointers_owned(m);
}

// Laying flat keeps every edge's length, puts every vertex at z = 0 and the
// box centre where it was, whatever the layouts held before and whichever
// switches are on.
struct FlatCase {
    const char* name;
    FlatState state;
    bool layout_switches;  // rigid_segment on: update_2d lays out itself
    double flat_turn;      // angle of the flat diagram's rotation
};

class LayFlat : public ::testing::TestWithParam<FlatCase> {};

TEST_P(LayFlat, KeepsLengthsAndTheBoxCentre) {
    const FlatCase& c = GetParam();
    WorkspaceRig rig;
    Model& m = rig.add(*plm::test::miura_ori(3, 2, 0.7));
    // Options are reset first, so that rigid_segment is the one switch that differs between the
    // rows with and without layout switches.
    m.option = {};
    m.option[Opt::rigid_segment] = c.layout_switches;
    // Cosine and sine of one angle form a unit vector, so the rotation cannot change a length. A
    // turn of 0 gives {1, 0}, a turn of 0.8 about {0.697, 0.717}.
    m.flat_rotation = {std::cos(c.flat_turn), std::sin(c.flat_turn)};
    // Stale layouts: whatever they held must not matter.
    for (Edge& e : m.edgelist) e.p2d = e.p2d_flat = {5, -7};
    update_bounding_boxes(m);

    // Lengths and centre have to be taken before the command, because lay_flat overwrites the
    // positions of this same model.
    const std::vector<double> lengths = edge_lengths(m);
    const vector3dT<double> center = center_of(box_of(m));
    lay_flat(rig.ws, c.state);

    // Compared exactly, unlike the lengths: height is meant to be set to zero, not to come out
    // near it after a calculation.
    for (const Vert& v : m.vertlist) EXPECT_EQ(v.pos.z, 0);
    const std::vector<double> after = edge_lengths(m);
    // A fatal check, because the loop below indexes both lists with the same i.
    ASSERT_EQ(after.size(), lengths.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_NEAR(after[i], lengths[i], 1e-9) << i;
    const vector3dT<double> now = center_of(box_of(m));
    // Only x and y are compared. The folded sheet's centre may lie at another height, and that is
    // given up when every vertex goes to z = 0.
    EXPECT_NEAR(now.x, center.x, 1e-9);
    EXPECT_NEAR(now.y, center.y, 1e-9);
    EXPECT_EQ(rig.ws.polyhedra.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    MenuCommands, LayFlat,
    ::testing::Values(FlatCase{"fold", FlatState::folded, true, 0},
                      FlatCase{"fold_rotated_diagram", FlatState::folded, true, 0.8},
                      FlatCase{"fold_without_layout_switches", FlatState::folded, false, 0},
                      FlatCase{"unfold", FlatState::unfolded, true, 0},
                      FlatCase{"unfold_without_layout_switches", FlatState::unfolded, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MenuCommands, FlatFoldOfAValleyFoldedSquareLaysOneHalfOnTheOther) {
    WorkspaceRig rig;
    Model& m = rig.add(*plm::test::folded_square(pi / 2, edge_valley));
    lay_flat(rig.ws, FlatState::folded);
    // Folded flat along 0-2, corner 3 lands on corner 1.
    EXPECT_NEAR((plm::test::vert_at(m, 1)->pos - plm::test::vert_at(m, 3)->pos).abs(), 0, 1e-9);

    // Starts from the flat folded state, where corners 1 and 3 coincide, so the open sheet has to
    // come from the edge lengths and not from the current positions.
    lay_flat(rig.ws, FlatState::unfolded);
    // The corners are again the ends of the other diagonal of a unit square: sqrt(1 + 1), about
    // 1.414.
    EXPECT_NEAR((plm::test::vert_at(m, 1)->pos - plm::test::vert_at(m, 3)->pos).abs(), std::sqrt(2.0), 1e-9);
}

// ---- Select ----

struct SelectionCounts {
    std::size_t edges, verts, faces;
};

// Counts entries in the selection lists, not elements whose selected flag is set. An element
// listed twice therefore counts twice, which is how the tests notice duplicates.
SelectionCounts counts(const Model& m) {
    return {m.selected_edges.size(), m.selected_verts.size(), m.selected_faces.size()};
}

TEST(MenuCommands, SelectAllAddsEveryAllowedElementOnce) {
    WorkspaceRig rig;
    Model& m = rig.add(*plm::test::degree4_vertex(0));
    // One facet already selected stays listed once.
    m.facelist.front().selected = 1;
    // A selection is held in two places, the element's flag and the model's list. Setting it by
    // hand means writing both, or the model would start out inconsistent.
    m.selected_faces.push_back(&m.facelist.front());

    // Run twice on purpose: the second run meets elements that are all selected already and must
    // not list them again.
    select_all(rig.ws);
    select_all(rig.ws);
    const SelectionCounts c = counts(m);
    // Both half-edges of an edge are listed, so the count is that of the whole edgelist.
    EXPECT_EQ(c.edges, m.edgelist.size());
    EXPECT_EQ(c.verts, m.vertlist.size());
    EXPECT_EQ(c.faces, m.facelist.size());
    for (const Edge& e : m.edgelist) EXPECT_TRUE(e.selected);

    // Only the kinds the filters allow.
    clear_selection(m, 'a');
    rig.ws.select_edges = false;
    rig.ws.select_facets = false;
    select_all(rig.ws);
    EXPECT_EQ(counts(m).edges, 0u);
    EXPECT_EQ(counts(m).faces, 0u);
    // select_verts was not touched, so vertices are the one kind still allowed of the three
    // counted here.
    EXPECT_EQ(counts(m).verts, m.vertlist.size());
}

TEST(MenuCommands, SelectBoundaryAddsOnlyBoundaryEdgesAndVertices) {
    WorkspaceRig rig;
    Model& m = rig.add(*plm::test::degree4_vertex(0));
    select_boundary(rig.ws);
    // The four outer corners, never the centre; no facets.
    EXPECT_EQ(m.selected_verts.size(), 4u);
    EXPECT_FALSE(plm::test::vert_at(m, 0)->selected);
    EXPECT_TRUE(m.selected_faces.empty());
    // Fatal if empty, because the loop over selected_edges further down would otherwise check
    // nothing and pass.
    ASSERT_FALSE(m.selected_edges.empty());
    for (int k = 1; k <= 4; ++k) {
        // Each half-edge has its own flag, so the four inner edges are checked from the centre
        // outwards and from the corner inwards.
        EXPECT_FALSE(plm::test::half_edge(m, 0, k)->selected) << k;
        EXPECT_FALSE(plm::test::half_edge(m, k, 0)->selected) << k;
    }
    for (const Edge* e : m.selected_edges) EXPECT_TRUE(e->boundary);
    const std::size_t first = m.selected_edges.size();
    select_boundary(rig.ws);
    // A repeated command finds the boundary selected already and adds no second entry.
    EXPECT_EQ(m.selected_edges.size(), first);
}

TEST(MenuCommands, PickFiltersDropTheSelectionOfKindsSwitchedOff) {
    WorkspaceRig rig;
    Model& m = rig.add(*plm::test::degree4_vertex(0));
    select_all(rig.ws);

    // Aux off deselects nothing.
    apply_pick_filters(rig.ws, {true, true, true, false});
    EXPECT_FALSE(rig.ws.select_aux);
    EXPECT_EQ(counts(m).verts, m.vertlist.size());
    EXPECT_EQ(counts(m).edges, m.edgelist.size());

    // The third value is for vertices and the fourth for aux. Only the vertices lose their
    // selection here; the edges and facets, still switched on, keep theirs.
    apply_pick_filters(rig.ws, {true, true, false, false});
    EXPECT_FALSE(rig.ws.select_verts);
    EXPECT_TRUE(m.selected_verts.empty());
    // The flags are checked besides the list: emptying the list alone would leave vertices that
    // still count as selected.
    for (const Vert& v : m.vertlist) EXPECT_FALSE(v.selected);
    EXPECT_EQ(counts(m).edges, m.edgelist.size());
    EXPECT_EQ(counts(m).faces, m.facelist.size());

    apply_pick_filters(rig.ws, {false, false, false, false});
    EXPECT_TRUE(m.selected_edges.empty());
    EXPECT_TRUE(m.selected_faces.empty());
    for (const Edge& e : m.edgelist) EXPECT_FALSE(e.selected);
    for (const Face& f : m.facelist) EXPECT_FALSE(f.selected);
}

// ---- Constraints ----

// The developability switches each choice gives, in the order develop,
// develop_robust, global_develop, dev_no_overlap, boundary_keep,
// boundary_shape_keep, dev_convex.
const std::map<DevelopChoice, std::vector<bool>> develop_rows = {
    {DevelopChoice::developable_robust, {0, 1, 0, 0, 0, 0, 0}},
    {DevelopChoice::developable, {1, 0, 0, 0, 0, 0, 0}},
    {DevelopChoice::no_overlap, {1, 0, 0, 1, 0, 0, 0}},
    {DevelopChoice::boundary_angle, {1, 0, 0, 0, 1, 0, 0}},
    {DevelopChoice::boundary_keep, {1, 0, 0, 0, 1, 1, 0}},
    {DevelopChoice::convex, {1, 0, 0, 0, 0, 0, 1}},
    {DevelopChoice::global, {1, 0, 1, 0, 0, 0, 0}},
    {DevelopChoice::non_dev, {0, 0, 0, 0, 0, 0, 0}},
};
// The order must be that of the columns in develop_rows, since the test pairs the two by index.
// Adding a switch here needs a new column in every row, or the lookup runs past the end of the
// row.
const std::vector<Opt::Index> develop_switches = {Opt::develop,        Opt::develop_robust, Opt::global_develop,
                                                  Opt::dev_no_overlap, Opt::boundary_keep,  Opt::boundary_shape_keep,
                                                  Opt::dev_convex};
// flat, flat_boundary_angle, global_flat.
const std::map<FlatChoice, std::vector<bool>> flat_rows = {
    {FlatChoice::flat_foldable, {1, 0, 0}},
    {FlatChoice::boundary_angle, {1, 1, 0}},
    {FlatChoice::global, {1, 0, 1}},
    {FlatChoice::non_flat, {0, 0, 0}},
};
// Paired by index with the columns of flat_rows: the row {1, 1, 0} means flat and
// flat_boundary_angle on, global_flat off.
const std::vector<Opt::Index> flat_switches = {Opt::flat, Opt::flat_boundary_angle, Opt::global_flat};

// Switches no Constraints item writes: the working mode, the unused slot,
// support and every withdrawn item's switch.
const std::vector<Opt::Index> untouched = {Opt::lock_lengths,      Opt::reserved14,   Opt::support,
                                           Opt::approximate,       Opt::step_limiter, Opt::sector_inequality,
                                           Opt::tensegrity,        Opt::second_order, Opt::bending,
                                           Opt::area_minimize,     Opt::gravity};

// Runs all 8 * 4 = 32 pairs of choices, each on a new Workspace, so that the snapshot count and
// the centring counts start afresh for every pair.
TEST(ConstraintMenu, EveryDevelopabilityAndFlatChoiceGivesItsRow) {
    for (const auto& [dev, dev_row] : develop_rows) {
        for (const auto& [flat, flat_row] : flat_rows) {
            WorkspaceRig rig;
            rig.add(*plm::test::flat_square_with_diagonal());
            Workspace& ws = rig.ws;
            ws.apply_startup_settings();
            // Marks on the switches the menu must leave alone.
            ConditionSwitches before = ws.constraint;
            // Even indices are switched on and odd ones off, in the Workspace and in the copy
            // alike. A command that set or cleared all of these switches would differ from the
            // copy somewhere.
            for (Opt::Index i : untouched) before[i] = ws.constraint[i] = (i % 2 == 0);
            before[Opt::step_limiter] = ws.constraint[Opt::step_limiter] = true;

            RecordingCanvases canvases;
            // The menu is filled from the current switches first, so every item except the two
            // choices under test is written back as it stood.
            ConstraintMenu menu = constraint_menu_of(ws);
            menu.develop = dev;
            menu.flat = flat;
            apply_constraint_menu(ws, menu, canvases);

            // A failure shows the pair as one number: ten times the develop choice plus the flat
            // choice.
            SCOPED_TRACE(static_cast<int>(dev) * 10 + static_cast<int>(flat));
            for (std::size_t k = 0; k < develop_switches.size(); ++k)
                EXPECT_EQ(ws.constraint[develop_switches[k]], dev_row[k]) << k;
            for (std::size_t k = 0; k < flat_switches.size(); ++k)
                EXPECT_EQ(ws.constraint[flat_switches[k]], flat_row[k]) << k;
            for (Opt::Index i : untouched) EXPECT_EQ(ws.constraint[i], before[i]) << i;
            // One snapshot, which carries the new switches.
            EXPECT_EQ(ws.polyhedra.size(), 2u);
            // The model keeps its own copy of the switches, and the new entry in the history must
            // hold the values after the command, not those before it.
            EXPECT_EQ(ws.poly_current->option, ws.constraint);
            // Column 0 is develop itself. The pattern canvas is centred when that switch comes on,
            // so the robust row, which leaves it off, centres nothing; the flat canvas follows
            // flat in the same way.
            EXPECT_EQ(canvases.centered[Canvas::pattern], dev_row[0] ? 1 : 0);
            EXPECT_EQ(canvases.centered[Canvas::flat], flat_row[0] ? 1 : 0);
        }
    }
}

TEST(ConstraintMenu, CheckAndRadioItemsReachTheirSwitches) {
    WorkspaceRig rig;
    rig.add(*plm::test::flat_square_with_diagonal());
    Workspace& ws = rig.ws;
    ws.apply_startup_settings();
    RecordingCanvases canvases;

    ConstraintMenu menu = constraint_menu_of(ws);
    menu.simulation_mode = false;
    menu.penalty = true;
    menu.adaptive_mesh = true;
    menu.rigid_segment = false;
    menu.planar = true;
    menu.fix_angle_specified = true;
    menu.fix_angle_all = true;
    menu.mv = MvChoice::strict;
    menu.avoid_thin = false;
    menu.stitch = false;
    menu.collision = CollisionChoice::collision_vert;
    menu.fix_intrinsic_angle = true;
    menu.shaky = true;
    apply_constraint_menu(ws, menu, canvases);

    // A reference, so the checks in the loops below see the switches after each further command.
    // The variable now, further down, is a copy because it has to keep the old values.
    const ConditionSwitches& s = ws.constraint;
    // Item and field have opposite senses: simulation_mode unchecked turns simulation_off on.
    EXPECT_TRUE(ws.simulation_off);
    EXPECT_TRUE(s[Opt::penalty] && s[Opt::adaptive_mesh] && s[Opt::planar]);
    EXPECT_FALSE(s[Opt::rigid_segment] || s[Opt::avoid_thin] || s[Opt::stitch]);
    // Both copies of the fixed-angle switches come from one item each.
    EXPECT_TRUE(s[Opt::fix_angle_specified] && s[Opt::fix_angle_specified2]);
    EXPECT_TRUE(s[Opt::fix_angle_all] && s[Opt::fix_angle_all2]);
    EXPECT_FALSE(s[Opt::follow_mv]);
    EXPECT_TRUE(s[Opt::strict_mv]);
    // The collision choices build on each other: collision_vert switches on overfold as well as
    // its own switch.
    EXPECT_TRUE(s[Opt::overfold] && s[Opt::avoid_collision_vert]);
    EXPECT_TRUE(s[Opt::fix_intrinsic_angle] && s[Opt::shaky]);

    // The menu read back from the switches gives the same switches again.
    const ConditionSwitches now = ws.constraint;
    // Everything the menu can show must survive the trip through constraint_menu_of and back;
    // otherwise a command on one item would alter others.
    apply_constraint_menu(ws, constraint_menu_of(ws), canvases);
    EXPECT_EQ(ws.constraint, now);

    // The radio groups' other rows.
    const std::vector<std::pair<MvChoice, std::pair<bool, bool>>> mv = {
        {MvChoice::follow, {true, false}}, {MvChoice::strict, {false, true}}, {MvChoice::ignore, {false, false}}};
    // Each pass starts from the switches the previous one left, so going from follow to strict
    // must also clear follow_mv. Reading the choice back with mv_choice checks the opposite
    // direction.
    for (const auto& [choice, row] : mv) {
        menu.mv = choice;
        apply_constraint_menu(ws, menu, canvases);
        EXPECT_EQ(s[Opt::follow_mv], row.first);
        EXPECT_EQ(s[Opt::strict_mv], row.second);
        EXPECT_EQ(mv_choice(s), choice);
    }
    const std::vector<std::pair<CollisionChoice, std::pair<bool, bool>>> collision = {
        {CollisionChoice::ignore, {false, false}},
        {CollisionChoice::overfold, {true, false}},
        {CollisionChoice::collision_vert, {true, true}}};
    // The menu still stands at collision_vert from above, so the first row has to clear both
    // switches; the next two bring them on one at a time.
    for (const auto& [choice, row] : collision) {
        menu.collision = choice;
        apply_constraint_menu(ws, menu, canvases);
        EXPECT_EQ(s[Opt::overfold], row.first);
        EXPECT_EQ(s[Opt::avoid_collision_vert], row.second);
        EXPECT_EQ(collision_choice(s), choice);
    }
}

TEST(ConstraintMenu, ChoosingDevelopableAfterBoundaryKeepClearsBothBoundarySwitches) {
    WorkspaceRig rig;
    rig.add(*plm::test::flat_square_with_diagonal());
    RecordingCanvases canvases;
    ConstraintMenu menu = constraint_menu_of(rig.ws);
    // This choice sets three switches, develop and the two boundary ones. The next command must
    // clear the last two and keep the first.
    menu.develop = DevelopChoice::boundary_keep;
    apply_constraint_menu(rig.ws, menu, canvases);
    EXPECT_TRUE(rig.ws.constraint[Opt::boundary_keep] && rig.ws.constraint[Opt::boundary_shape_keep]);

    menu.develop = DevelopChoice::developable;
    apply_constraint_menu(rig.ws, menu, canvases);
    EXPECT_FALSE(rig.ws.constraint[Opt::boundary_keep]);
    EXPECT_FALSE(rig.ws.constraint[Opt::boundary_shape_keep]);
    EXPECT_TRUE(rig.ws.constraint[Opt::develop]);
    // develop was on already the second time: one re-centring in all.
    EXPECT_EQ(canvases.centered[Canvas::pattern], 1);

    // One undo takes the last command back.
    rig.ws.undo();
    // This switch was set by the first command and cleared by the second. The undo therefore
    // brings back the switches along with the model, here to their state after the first command.
    EXPECT_TRUE(rig.ws.constraint[Opt::boundary_shape_keep]);
}

TEST(ConstraintMenu, AWithdrawnDevelopabilityChoiceSurvivesOtherItems) {
    WorkspaceRig rig;
    rig.add(*plm::test::flat_square_with_diagonal());
    Workspace& ws = rig.ws;
    // Set directly on the Workspace, because no choice in the menu leads to this state.
    ws.constraint[Opt::develop_robust] = true;
    // The menu has no item for it and shows "NonDev".
    ConstraintMenu menu = constraint_menu_of(ws);
    EXPECT_EQ(menu.develop, DevelopChoice::non_dev);
    // The shown item and the switches are read together: NonDev with develop_robust on means that
    // the robust choice is still in force.
    EXPECT_EQ(develop_choice_from_item(menu.develop, ws.constraint), DevelopChoice::developable_robust);

    // A command on another item keeps it.
    menu.avoid_thin = !menu.avoid_thin;
    // Without this step the menu would carry NonDev into the command, and its row of zeros would
    // switch develop_robust off.
    menu.develop = develop_choice_from_item(menu.develop, ws.constraint);
    RecordingCanvases canvases;
    apply_constraint_menu(ws, menu, canvases);
    EXPECT_TRUE(ws.constraint[Opt::develop_robust]);

    // Choosing a shown item replaces it.
    EXPECT_EQ(develop_choice_from_item(DevelopChoice::convex, ws.constraint), DevelopChoice::convex);
}

TEST(ConstraintMenu, WithoutAModelOnlyTheSwitchesChange) {
    WorkspaceRig rig;
    RecordingCanvases canvases;
    // Filling the menu needs no model, as it reads the switches of the Workspace.
    ConstraintMenu menu = constraint_menu_of(rig.ws);
    menu.flat = FlatChoice::flat_foldable;
    apply_constraint_menu(rig.ws, menu, canvases);
    EXPECT_TRUE(rig.ws.constraint[Opt::flat]);
    // With no model there is nothing to take a snapshot of, so the history stays empty while the
    // switch itself is kept.
    EXPECT_TRUE(rig.ws.polyhedra.empty());
}

TEST(MenuCommands, SolverModeFollowsTheCheckedItem) {
    struct Case {
        bool on, off;
        int before, after;
    };
    // On gives 0 and off gives 3, each starting from the other value so that a command doing
    // nothing would show. With neither item checked the mode stays, tried from both values.
    for (const Case& c : {Case{true, false, 3, 0}, Case{false, true, 0, 3}, Case{false, false, 0, 0},
                          Case{false, false, 3, 3}}) {
        WorkspaceRig rig;
        rig.ws.solver_mode = c.before;
        apply_solver_mode(rig.ws, c.on, c.off);
        EXPECT_EQ(rig.ws.solver_mode, c.after);
    }
}

// ---- Tool ----

TEST(ToolMenu, LabelsFindTheirRows) {
    WorkspaceRig rig;
    for (std::size_t i = 0; i < rig.ws.tool_table.size(); ++i)
        EXPECT_EQ(tool_row_labelled(rig.ws, rig.ws.tool_table[i].label), static_cast<int>(i));
    // Rows 8 and 9 share an accelerator, not a label.
    EXPECT_EQ(tool_row_labelled(rig.ws, "&Fix Fold Angle \tR"), tool_row(ToolId::fix_fold_angle));
    // A label without a row gives -1, which is not a valid row; choose_tool reports it and changes
    // nothing, as the next test shows.
    EXPECT_EQ(tool_row_labelled(rig.ws, "&Rigidize Edge"), -1);
}

TEST(ToolMenu, ChoosingAToolSetsItAndSaysWhatToAsk) {
    WorkspaceRig rig;
    Model& m = rig.add(*plm::test::degree4_vertex(0));
    Workspace& ws = rig.ws;
    // choose_tool sets the tool and returns what the caller still has to ask the user; it asks
    // nothing itself.
    EXPECT_EQ(choose_tool(ws, tool_row(ToolId::select)), ToolQuestion::select_kind);
    EXPECT_EQ(ws.tool, tool_row(ToolId::select));
    EXPECT_EQ(choose_tool(ws, tool_row(ToolId::assign_mv)), ToolQuestion::crease_type);
    EXPECT_EQ(choose_tool(ws, tool_row(ToolId::move)), ToolQuestion::none);
    EXPECT_EQ(ws.tool, tool_row(ToolId::move));

    // Move keeps the selection; Stitch Vertices, Orient start from none.
    for (ToolId tool : {ToolId::move, ToolId::stitch_vertices, ToolId::orient}) {
        const int row = tool_row(tool);
        // Selected anew in each pass, because the tool chosen in the pass before may have cleared
        // the selection.
        select_all(ws);
        choose_tool(ws, row);
        const bool kept = tool == ToolId::move;
        EXPECT_EQ(m.selected_verts.empty(), !kept) << row;
        EXPECT_EQ(m.vertlist.front().selected != 0, kept) << row;
    }

    // Has to exist before the call that fails the assertion. The text follows the condition as
    // written in the code under test, so rewording that condition means changing it here.
    plm::test::ExpectAssert missing("iter != tool_table.end()");
    EXPECT_EQ(choose_tool(ws, -1), ToolQuestion::none);
    // The refused row leaves the tool as it was, which is the last one chosen in the loop above.
    EXPECT_EQ(ws.tool, tool_row(ToolId::orient));
}

TEST(ToolMenu, ASelectKindOutsideTheChoicesMeansVertices) {
    WorkspaceRig rig;
    Workspace& ws = rig.ws;
    struct Case {
        int answer, kind;
    };
    // Answers 1 to 4 are taken as they are. Values just below the range, far above it and negative
    // all fall back to 1.
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 4}, Case{0, 1}, Case{5101, 1}, Case{-1, 1}}) {
        set_select_kind(ws, c.answer);
        EXPECT_EQ(ws.select_kind, c.kind) << c.answer;
    }
}

// ---- View ----

TEST(ViewMenu, AProjectionChangeIsOneNewViewOnTheFoldedAndForceCanvases) {
    WorkspaceRig rig;
    Workspace& ws = rig.ws;
    RecordingCanvases canvases;
    ViewMenu menu;  // perspective, as the Workspace starts
    menu.draw_facets = false;
    menu.shade_cp = true;
    apply_view_menu(ws, menu, canvases);
    // Neither switch concerns the projection, so the canvases must not be called at all, for
    // centring or anything else.
    EXPECT_EQ(canvases.calls(), 0);
    EXPECT_FALSE(ws.draw_facets);
    EXPECT_TRUE(ws.shade_cp);

    // The projection is held in two separate flags, so a change has to set both.
    menu.perspective = false;
    menu.orthogonal = true;
    apply_view_menu(ws, menu, canvases);
    EXPECT_EQ(canvases.pushed[Canvas::folded], 1);
    EXPECT_EQ(canvases.pushed[Canvas::force], 1);
    // With the two checks above this shows that no third canvas received a new view.
    EXPECT_EQ(canvases.pushed.size(), 2u);
    // The pair is perspective first, then orthogonal.
    EXPECT_EQ(canvases.projection[Canvas::folded], std::make_pair(false, true));
    EXPECT_EQ(canvases.projection[Canvas::force], std::make_pair(false, true));
    EXPECT_TRUE(ws.orthogonal);
    EXPECT_FALSE(ws.perspective);

    // Draw switches alone push nothing more.
    menu.draw_multi = false;
    // The menu still says orthogonal, which now matches the Workspace, so there is no change of
    // projection and the count stays at 1.
    apply_view_menu(ws, menu, canvases);
    EXPECT_EQ(canvases.pushed[Canvas::folded], 1);
    EXPECT_FALSE(ws.draw_multi);
}

}  // namespace
