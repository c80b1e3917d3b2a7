// The parameter commands without their dialogs: slider values, the answers
// of the text prompts, target angles and lengths, reference points, tags,
// stitches and pins, and the mountain/valley reassignment.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/parameter_commands.h"
#include "model/numbering.h"
#include "model/selection.h"
#include "tests/app/workspace_fakes.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using plm::test::WorkspaceRig;

namespace {

// ---- sliders ----

TEST(SliderValues, ShownAsNearestDegreeOrTruncatedPermilWithinTheRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double radians;
        int lo, hi, degrees;
    };
    // Degrees are rounded to the nearest and then held between lo and hi; a value that is not a
    // number ends at the bottom. The pair around 0.0087 sits on either side of half a degree.
    for (const Case& c : {Case{0.5, 0, 30, 29},       // 28.6 degrees
                          Case{pi / 4, 0, 90, 45},    // 45 exactly
                          Case{0.0087, 0, 90, 0},     // 0.498 degrees
                          Case{0.00873, 0, 90, 1},    // 0.5002 degrees
                          Case{2.0, 0, 90, 90},       // above: the top
                          Case{-0.3, 0, 30, 0},       // below: the bottom
                          Case{nan, 0, 30, 0},
                          Case{1e300, 0, 30, 30}}) {
        EXPECT_EQ(slider_degrees(c.radians, c.lo, c.hi), c.degrees) << c.radians;
    }
    struct PermilCase {
        double value;
        int permil;
    };
    // Permil values are cut off, not rounded: 0.9999 times 1000 is 999.9 and shows as 999. Values
    // beyond the ends are held at 0 and 1000.
    for (const PermilCase& c : {PermilCase{0.9999, 999}, PermilCase{1.0, 1000}, PermilCase{0.25, 250},
                                PermilCase{1.7, 1000}, PermilCase{-0.5, 0}}) {
        EXPECT_EQ(slider_permil(c.value, 0, 1000), c.permil) << c.value;
    }
    // Whole degrees back to radians within an ulp of degrees * pi / 180.
    for (int d = 0; d <= 90; ++d) EXPECT_DOUBLE_EQ(slider_radians(d), d * pi / 180) << d;
}

TEST(SliderValues, OkWritesTheSliderValuesIntoTheModelAndEveryHalfEdge) {
    auto m = plm::test::flat_square_with_diagonal();
    m->thin_limit = 0.5;
    m->valley_limit = 0.1;
    m->mountain_limit = 3.0;
    m->force_density_ratio = 0.9999;
    m->triangulation_flexibility = 0.5;

    // Unmoved sliders: what was shown is what is written.
    for (SliderCommand command : {SliderCommand::thin_limit, SliderCommand::flat_limit,
                                  SliderCommand::force_density, SliderCommand::triangulation_flexibility}) {
        // Each form is read from the model and its values are handed straight back, as when a
        // dialog is confirmed untouched. The stored numbers may still change, because the form
        // holds whole degrees or permil.
        const SliderForm form = slider_form(command, *m);
        std::vector<int> values;
        for (const Slider& s : form.sliders) values.push_back(s.value);
        apply_slider_values(command, *m, values);
    }
    // 0.5 radians is 28.65 degrees, shown as 29, so 29 degrees is stored: about 0.50615 radians.
    EXPECT_DOUBLE_EQ(m->thin_limit, 29 * pi / 180);
    EXPECT_NEAR(m->thin_limit, 0.5061454830783556, 1e-16);
    // 0.1 radians is 5.73 degrees and rounds to 6.
    EXPECT_DOUBLE_EQ(m->valley_limit, 6 * pi / 180);
    EXPECT_DOUBLE_EQ(m->mountain_limit, 90 * pi / 180);  // 172 degrees held at 90
    // 0.9999 was cut to 999 permil and comes back as 999 / 1000.
    EXPECT_EQ(m->force_density_ratio, 0.999);
    EXPECT_EQ(m->triangulation_flexibility, 0.5);
    // Every half-edge carries its own copy of these settings, so writing only the model's fields
    // would leave the two out of step.
    for (const Edge& e : m->edgelist) {
        EXPECT_EQ(e.thin_limit, m->thin_limit);
        EXPECT_EQ(e.valley_limit, m->valley_limit);
        EXPECT_EQ(e.mountain_limit, m->mountain_limit);
        EXPECT_EQ(e.force_density_ratio, 0.999);
        EXPECT_EQ(e.flexibility, 0.5);
    }
}

TEST(SliderValues, FormsCarryTitlesLabelsAndRanges) {
    // A default-built model without any mesh is enough, as the forms read settings only.
    const Model m;
    const SliderForm flat = slider_form(SliderCommand::flat_limit, m);
    EXPECT_EQ(flat.title, "Flat Limit");
    ASSERT_EQ(flat.sliders.size(), 2u);
    EXPECT_EQ(flat.sliders[0].label, "valley angle");
    EXPECT_EQ(flat.sliders[1].label, "mount angle");
    EXPECT_EQ(flat.sliders[1].max, 90);
    const SliderForm precision = slider_form(SliderCommand::precision, m);
    ASSERT_EQ(precision.sliders.size(), 2u);
    // A new model's settings.
    EXPECT_EQ(precision.sliders[0].value, 25);
    EXPECT_EQ(precision.sliders[1].value, 1000);
    EXPECT_EQ(slider_form(SliderCommand::thin_limit, m).title, "Thin Limit");
    EXPECT_EQ(slider_form(SliderCommand::force_density, m).sliders[0].label, "min:max permil");
    EXPECT_EQ(slider_form(SliderCommand::triangulation_flexibility, m).title, "Triangulation Flexibility");
}

TEST(SliderValues, PrecisionGoesToTheModelAndItsSolver) {
    auto m = plm::test::flat_square_with_diagonal();
    // The values come in the order of the form's sliders: digits first, then the iteration limit,
    // which must also reach the solver's own copy.
    apply_slider_values(SliderCommand::precision, *m, {4, 37});
    EXPECT_EQ(m->precision_digit, 4);
    EXPECT_EQ(m->max_num_iteration, 37);
    EXPECT_EQ(m->solver.max_iteration, 37);
    // 0.1 to the 4th, as the power gives it (not the literal 0.0001).
    EXPECT_EQ(m->solver.precision, std::pow(0.1, 4));
    EXPECT_NEAR(m->solver.precision, 1e-4, 1e-19);

    // Values outside the sliders' ranges cannot arrive; if they do, the ends.
    apply_slider_values(SliderCommand::precision, *m, {40, 0});
    // 40 digits are held at 25, and 0 iterations are raised to 1.
    EXPECT_EQ(m->precision_digit, 25);
    EXPECT_EQ(m->max_num_iteration, 1);
}

// ---- text answers ----

TEST(PromptAnswers, NumbersParseInTheCLocaleWithBlanksAroundOnly) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // The whole text must be one finite number. A decimal comma, a second number, trailing letters
    // or a double sign give no value, and neither does 1e400, which is beyond the range of a
    // double.
    for (const Case& c : {Case{"90", 90.0}, Case{" 1.5", 1.5}, Case{"1.5 ", 1.5}, Case{"\t-2e1\n", -20.0},
                          Case{"+2", 2.0}, Case{".5", 0.5}, Case{"", std::nullopt}, Case{"  ", std::nullopt},
                          Case{"abc", std::nullopt}, Case{"1.5x", std::nullopt}, Case{"1,5", std::nullopt},
                          Case{"1 5", std::nullopt}, Case{"+-1", std::nullopt}, Case{"nan", std::nullopt},
                          Case{"inf", std::nullopt}, Case{"-Infinity", std::nullopt},
                          Case{"1e400", std::nullopt}}) {
        EXPECT_EQ(parse_number(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(PromptAnswers, VerdictsOnAnglesAndLengths) {
    struct Case {
        const char* text;
        Verdict::Action angle, length;
        bool length_explains;  // the length prompt says why it asks again
    };
    const Verdict::Action stop = Verdict::stop, again = Verdict::ask_again, accept = Verdict::accept;
    // Empty text ends the prompt, and unreadable text asks again without a reason. Zero and
    // negative numbers are good angles but not good lengths, so only the length prompt refuses
    // them, and it says why. 1e-300 passes as a length because it is above zero.
    for (const Case& c : {Case{"", stop, stop, false}, Case{"90", accept, accept, false},
                          Case{"abc", again, again, false}, Case{"nan", again, again, true},
                          Case{"inf", again, again, true}, Case{"0", accept, again, true},
                          Case{"-2", accept, again, true}, Case{"1e-300", accept, accept, false}}) {
        EXPECT_EQ(judge_angle(c.text).action, c.angle) << c.text;
        const Verdict length = judge_length(c.text);
        EXPECT_EQ(length.action, c.length) << c.text;
        EXPECT_EQ(!length.why.empty(), c.length_explains) << c.text;
    }
    EXPECT_EQ(judge_angle("-45").value, -45);
    EXPECT_EQ(judge_length(" 2 ").value, 2);
}

TEST(PromptAnswers, DefaultsAreTheMeanOfTheSelectedEdges) {
    auto m = plm::test::folded_square(0.5, edge_valley);
    // With nothing selected the mean is zero, not a division by a count of zero.
    EXPECT_EQ(prompt_default(mean_target_angle_degrees(*m)), "0.000000");
    EXPECT_EQ(prompt_default(mean_rest_length(*m)), "0.000000");

    Edge* diagonal = plm::test::half_edge(*m, 0, 2);
    Edge* side = plm::test::half_edge(*m, 0, 1);
    // Both halves of the diagonal are selected but only one half of the side, so the diagonal
    // weighs twice in each mean.
    m->selected_edges = {diagonal, diagonal->pair, side};
    diagonal->target_fold_angle = diagonal->pair->target_fold_angle = pi;
    side->target_fold_angle = -pi / 2;
    // (180 + 180 - 90) / 3
    EXPECT_EQ(prompt_default(mean_target_angle_degrees(*m)), "90.000000");
    // The lengths give (2 + 2 + 0.5) / 3 = 1.5.
    diagonal->rest_length = diagonal->pair->rest_length = 2;
    side->rest_length = 0.5;
    EXPECT_EQ(prompt_default(mean_rest_length(*m)), "1.500000");
}

TEST(SelectedEdges, TargetAngleInDegreesReachesBothHalves) {
    auto m = plm::test::folded_square(0.5, edge_valley);
    Edge* diagonal = plm::test::half_edge(*m, 0, 2);
    // Only one half is selected; the setter has to carry the angle to the twin as well.
    m->selected_edges = {diagonal};
    set_target_angle(*m, 90);
    EXPECT_EQ(diagonal->target_fold_angle, pi / 2);
    EXPECT_EQ(diagonal->pair->target_fold_angle, pi / 2);
    // An edge outside the selection keeps its target of zero.
    EXPECT_EQ(plm::test::half_edge(*m, 0, 1)->target_fold_angle, 0);
}

TEST(SelectedEdges, RestLengthMakesRigidAndRefusesWhatTheRowsCannotDivideBy) {
    auto m = plm::test::flat_square_with_diagonal();
    Edge* side = plm::test::half_edge(*m, 0, 1);
    m->selected_edges = {side};
    // Both halves start at the length that is set next, so the call changes no length and only the
    // rigid flags can show that it did its work.
    side->rest_length = side->pair->rest_length = 2;

    // The same length again still makes the edge rigid.
    EXPECT_TRUE(set_rest_length(*m, 2, true));
    EXPECT_EQ(side->rest_length, 2);
    EXPECT_TRUE(side->rigid && side->pair->rigid);

    // A refused length returns false and leaves both halves at 2, so a bad value never gets in
    // halfway.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(set_rest_length(*m, bad, true)) << bad;
        EXPECT_EQ(side->rest_length, 2);
        EXPECT_EQ(side->pair->rest_length, 2);
    }

    // Without rigid: only the length.
    Edge* diagonal = plm::test::half_edge(*m, 0, 2);
    m->selected_edges = {diagonal};
    EXPECT_TRUE(set_rest_length(*m, 3, false));
    EXPECT_EQ(diagonal->pair->rest_length, 3);
    // The new length reached the twin too, yet the edge did not become rigid.
    EXPECT_FALSE(diagonal->rigid);
}

// ---- reference points, tags ----

TEST(ReferencePoints, FieldsThatHoldNoFiniteNumberCountAsZero) {
    auto m = plm::test::flat_square_with_diagonal();
    // A field that cannot be read does not reject the point: "x" gives y = 0 while the other two
    // coordinates are kept.
    add_reference_point(*m, {coordinate_value("1.5"), coordinate_value("x"), coordinate_value("-2")});
    add_reference_point(*m, {coordinate_value("nan"), coordinate_value("inf"), coordinate_value(" 3 ")});
    ASSERT_EQ(m->refvertlist.size(), 2u);
    const Vert& a = m->refvertlist.front();
    EXPECT_EQ(a.pos.x, 1.5);
    EXPECT_EQ(a.pos.y, 0);
    EXPECT_EQ(a.pos.z, -2);
    // The target position stays at the origin and does not follow pos.
    EXPECT_EQ(a.target_pos.abs(), 0);
    const Vert& b = m->refvertlist.back();
    EXPECT_EQ(b.pos.x, 0);
    EXPECT_EQ(b.pos.y, 0);
    EXPECT_EQ(b.pos.z, 3);
    // Reference points live in their own list, so the four mesh vertices are not added to.
    EXPECT_EQ(m->vertlist.size(), 4u);
}

TEST(Tags, SelectionTaggedByNameNamesAscending) {
    auto m = plm::test::flat_square_with_diagonal();
    m->selected_verts = {plm::test::vert_at(*m, 2)};
    m->selected_faces = {plm::test::face_at(*m, 0)};
    m->selected_edges = {plm::test::half_edge(*m, 0, 2)};
    // The names are added in descending order so that the ascending result below cannot come from
    // insertion order.
    EXPECT_TRUE(tag_selection(*m, "zeta"));
    EXPECT_TRUE(tag_selection(*m, "alpha"));
    // An empty name is refused and leaves no tag behind, as the list of names shows.
    EXPECT_FALSE(tag_selection(*m, ""));
    EXPECT_EQ(tag_names(*m), (std::vector<std::string>{"alpha", "zeta"}));
    const TagSet& t = m->tags.at("zeta");
    EXPECT_EQ(t.verts.size(), 1u);
    EXPECT_EQ(t.faces.size(), 1u);
    // Checked only for not being empty, so the test does not fix whether the twin of the selected
    // half is tagged as well.
    EXPECT_FALSE(t.edges.empty());
    plm::test::expect_all_pointers_owned(*m);
}

// ---- stitches, pins, mountain and valley ----

TEST(Stitching, OverlappedVerticesOfTwoLooseTrianglesAreStitched) {
    // Two triangles meeting at one point, which each holds as its own vertex.
    auto m = plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {0.5, 0.5, 0}, {0.5, 0.5000001, 0}, {1, 1, 0}, {0, 1, 0}},
                                    {{0, 1, 2}, {3, 4, 5}});
    stitch_overlapped(*m, 7);
    EXPECT_TRUE(m->stitchlist.empty());  // 1e-7 apart: distinct to seven decimals
    // At six decimals both y values become 0.500000, so the two vertices now count as one place.
    stitch_overlapped(*m, 6);
    ASSERT_EQ(m->stitchlist.size(), 1u);
    const Stitch& s = m->stitchlist.front();
    // The vertex with the higher index comes first in the stitch.
    EXPECT_EQ(s.vert0, plm::test::vert_at(*m, 3));
    EXPECT_EQ(s.vert1, plm::test::vert_at(*m, 2));
}

TEST(Stitching, PinSelectedAnchorsEachSelectedVertexWhereItIs) {
    WorkspaceRig rig;
    rig.add(*plm::test::folded_square(0.5));
    // The selection is made on the workspace's own model, after it was added; pointers into the
    // fixture would belong to another model.
    rig.current().selected_verts = {plm::test::vert_at(rig.current(), 1), plm::test::vert_at(rig.current(), 3)};
    pin_selected(rig.ws);

    EXPECT_EQ(rig.ws.polyhedra.size(), 2u);
    // Fetched only after the command, because pinning works in a new snapshot that becomes the
    // current model.
    Model& m = rig.current();
    ASSERT_EQ(m.refvertlist.size(), 2u);
    ASSERT_EQ(m.stitchlist.size(), 2u);
    auto anchor = m.refvertlist.begin();
    auto stitch = m.stitchlist.begin();
    // Anchors and stitches are made in the order of the selection, so the two lists can be walked
    // side by side.
    for (int k : {1, 3}) {
        Vert* v = plm::test::vert_at(m, k);
        EXPECT_EQ((anchor->pos - v->pos).abs(), 0);
        EXPECT_EQ(stitch->vert0, v);
        // Compared by address: the stitch points at the anchor kept in the model's own list, not
        // at a copy of it.
        EXPECT_EQ(stitch->vert1, &*anchor);
        EXPECT_EQ(stitch->active, 1);
        EXPECT_EQ(stitch->index, -1);
        EXPECT_FALSE(stitch->welded);
        ++anchor, ++stitch;
    }
    // The snapshot before is untouched.
    EXPECT_TRUE(rig.ws.polyhedra.front().stitchlist.empty());
    plm::test::expect_all_pointers_owned(m);
}

TEST(Stitching, PinBoundaryAnchorsEveryBoundaryVertex) {
    WorkspaceRig rig;
    rig.add(*plm::test::degree4_vertex(0));
    pin_boundary(rig.ws);
    EXPECT_EQ(rig.ws.polyhedra.size(), 2u);
    // The four outer vertices are pinned, one anchor each, and the one in the middle is left out.
    EXPECT_EQ(rig.current().stitchlist.size(), 4u);
    EXPECT_EQ(rig.current().refvertlist.size(), 4u);
}

TEST(Stitching, FixStitchWeldsMeshPairsLeavesPinsAndTogglesBack) {
    WorkspaceRig rig;
    // Two triangles sharing a corner position; the stitch between the two
    // corners, and a pin on another vertex.
    Model& first = rig.add(*plm::test::build_model(
        {{0, 0, 0}, {1, 0, 0}, {0.5, 0.5, 0}, {0.5, 0.5, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {3, 4, 5}}));
    // This works on the model in place and adds no snapshot. It comes before pinning, so the mesh
    // pair is first in the stitch list and the pin last, as the checks below expect.
    stitch_overlapped(first, 6);
    first.selected_verts = {plm::test::vert_at(first, 0)};
    pin_selected(rig.ws);

    toggle_fix_stitch(rig.ws);
    Model& m = rig.current();
    EXPECT_TRUE(m.fix_stitch);
    ASSERT_EQ(m.stitchlist.size(), 2u);
    const Stitch& mesh_pair = m.stitchlist.front();
    const Stitch& pin = m.stitchlist.back();
    EXPECT_TRUE(mesh_pair.welded);
    EXPECT_FALSE(pin.welded);
    // Welding gives both vertices of the pair the same variable index, so they share their
    // unknowns.
    EXPECT_EQ(mesh_pair.vert0->id_var, mesh_pair.vert1->id_var);
    // After welding no vertex may be left without an index.
    for (const Vert& v : m.vertlist) EXPECT_GE(v.id_var, 0);

    toggle_fix_stitch(rig.ws);
    EXPECT_FALSE(rig.current().fix_stitch);
    for (const Stitch& s : rig.current().stitchlist) EXPECT_FALSE(s.welded);
    // Pin, then one snapshot per Fix Stitch.
    EXPECT_EQ(rig.ws.polyhedra.size(), 4u);
}

TEST(MountainValley, AutoAssignWithAnnealTakesTheCurrentFoldAsTarget) {
    WorkspaceRig rig;
    // The sign of the fold decides the type: +0.3 becomes a valley here and -0.3 a mountain
    // further down.
    rig.add(*plm::test::folded_square(0.3, edge_unassigned));
    auto_assign_mv(rig.ws, true, false);
    EXPECT_EQ(rig.ws.polyhedra.size(), 2u);
    const Edge* diagonal = plm::test::half_edge(rig.current(), 0, 2);
    EXPECT_EQ(diagonal->type, edge_valley);
    EXPECT_EQ(diagonal->pair->type, edge_valley);
    EXPECT_NEAR(diagonal->target_fold_angle, 0.3, 1e-12);
    EXPECT_EQ(diagonal->pair->target_fold_angle, diagonal->target_fold_angle);
    // The snapshot before keeps its assignment.
    EXPECT_EQ(plm::test::half_edge(rig.ws.polyhedra.front(), 0, 2)->type, edge_unassigned);

    // Without anneal the target is the full fold.
    rig.add(*plm::test::folded_square(-0.3, edge_unassigned));
    auto_assign_mv(rig.ws, false, false);
    EXPECT_EQ(plm::test::half_edge(rig.current(), 0, 2)->type, edge_mountain);
    // A full mountain fold is -pi, with the same sign as the fold it came from.
    EXPECT_EQ(plm::test::half_edge(rig.current(), 0, 2)->target_fold_angle, -pi);
}

TEST(MountainValley, ActivateRecomputesTheTargetsInANewSnapshot) {
    WorkspaceRig rig;
    Model& first = rig.add(*plm::test::degree4_vertex(0.4));
    // 99 is a marker that the recomputed targets must replace, and that the snapshot before must
    // still hold.
    for (Vert& v : first.vertlist) v.alt_sum_target = v.defect_target = 99;
    activate_mv(rig.ws);
    EXPECT_EQ(rig.ws.polyhedra.size(), 2u);
    const Vert& centre = rig.current().vertlist.front();
    // An interior vertex's targets: developable (defect 0 or 2pi) and flat-foldable.
    EXPECT_NE(centre.defect_target, 99);
    EXPECT_NE(centre.alt_sum_target, 99);
    EXPECT_EQ(rig.ws.polyhedra.front().vertlist.front().defect_target, 99);
}

TEST(ParameterCommands, DoNothingWithoutAModel) {
    // No model was added, so there is no current one to work on; each command has to notice this
    // before it uses it or takes a snapshot.
    WorkspaceRig rig;
    pin_boundary(rig.ws);
    pin_selected(rig.ws);
    toggle_fix_stitch(rig.ws);
    auto_assign_mv(rig.ws, true, true);
    activate_mv(rig.ws);
    EXPECT_TRUE(rig.ws.polyhedra.empty());
}

}  // namespace
