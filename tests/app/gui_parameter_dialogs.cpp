// The parameter commands with their dialogs answered by wxTEST_DIALOG: what
// each dialog shows, that only OK applies, the prompts asked again, and the
// undo snapshots each command leaves. Needs a display: run under xvfb-run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/parameter_dialogs.h"
#include "tests/app/gui_dialog_harness.h"
#include "tests/app/workspace_fakes.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using plm::test::AnswerForm;
using plm::test::AnswerMessage;
using plm::test::AnswerSliders;
using plm::test::AnswerText;
using plm::test::Seen;
using plm::test::WorkspaceRig;

namespace {

// A square folded along its valley diagonal, its diagonal selected (one half).
struct SquareRig : WorkspaceRig {
    // The selection is made after add(), because the selected pointer has to belong to the model
    // stored in the workspace, where diagonal() looks it up, and not to the fixture.
    SquareRig() {
        Model& m = add(*plm::test::folded_square(0.3, edge_valley));
        m.selected_edges = {diagonal()};
    }
    // Searches the current model at each call, so the half-edge from vertex 0 to vertex 2 is the
    // right one even after a command has pushed a snapshot.
    Edge* diagonal() { return plm::test::half_edge(current(), 0, 2); }
};

// ---- sliders ----

TEST(SliderDialogs, OpenAtTheModelsValuesAndWriteOnlyOnOk) {
    // One Model reference serves the whole test because these commands push no snapshot; the count
    // at the end confirms it.
    SquareRig rig;
    Model& m = rig.current();
    m.thin_limit = 0.5;

    Seen seen;
    wxTEST_DIALOG(slider_command(nullptr, rig.ws, SliderCommand::thin_limit),
                  AnswerSliders(seen, {}, wxID_CANCEL));
    EXPECT_EQ(seen.title, "Thin Limit");
    // 0.5 radians is 28.65 degrees, shown rounded to the nearest whole degree.
    EXPECT_EQ(seen.sliders, std::vector<int>{29});
    EXPECT_EQ(m.thin_limit, 0.5);

    // With no slider moved, OK still writes the shown position, so the limit goes from 0.5 to 29
    // degrees, about 0.5061 radians.
    wxTEST_DIALOG(slider_command(nullptr, rig.ws, SliderCommand::thin_limit), AnswerSliders(seen, {}, wxID_OK));
    EXPECT_DOUBLE_EQ(m.thin_limit, 29 * pi / 180);
    // The limit is held by the model and by each edge, and the command has to keep the two equal.
    for (const Edge& e : m.edgelist) EXPECT_EQ(e.thin_limit, m.thin_limit);

    m.valley_limit = 0.2;
    m.mountain_limit = -1;  // below the range: shown at its lower end
    wxTEST_DIALOG(slider_command(nullptr, rig.ws, SliderCommand::flat_limit),
                  AnswerSliders(seen, {10, 20}, wxID_OK));
    EXPECT_EQ(seen.title, "Flat Limit");
    // Seen holds the positions at opening, before the answer moves them: 0.2 radians is 11.46
    // degrees, shown as 11, and -1 is raised to 0. The valley slider comes first.
    EXPECT_EQ(seen.sliders, (std::vector<int>{11, 0}));
    EXPECT_DOUBLE_EQ(m.valley_limit, 10 * pi / 180);
    EXPECT_DOUBLE_EQ(m.mountain_limit, 20 * pi / 180);

    m.force_density_ratio = 0.9999;
    wxTEST_DIALOG(slider_command(nullptr, rig.ws, SliderCommand::force_density), AnswerSliders(seen, {}, wxID_OK));
    // The slider counts thousandths. 0.9999 would be 999.9, yet it shows 999 and not 1000, and OK
    // then stores 0.999.
    EXPECT_EQ(seen.sliders, std::vector<int>{999});
    EXPECT_EQ(m.force_density_ratio, 0.999);

    wxTEST_DIALOG(slider_command(nullptr, rig.ws, SliderCommand::triangulation_flexibility),
                  AnswerSliders(seen, {250}, wxID_OK));
    EXPECT_EQ(seen.title, "Triangulation Flexibility");
    EXPECT_EQ(m.triangulation_flexibility, 0.25);
    // None of them is an undo step of its own.
    EXPECT_EQ(rig.ws.polyhedra.size(), 1u);
}

TEST(SliderDialogs, PrecisionReachesTheSolverAndCancelKeepsBoth) {
    SquareRig rig;
    Model& m = rig.current();
    const double precision = m.solver.precision;
    Seen seen;
    // The sliders are moved before the cancel, so this shows that new positions are dropped, not
    // merely that unchanged ones are kept.
    wxTEST_DIALOG(slider_command(nullptr, rig.ws, SliderCommand::precision), AnswerSliders(seen, {4, 50}, wxID_CANCEL));
    EXPECT_EQ(seen.sliders, (std::vector<int>{25, 1000}));
    EXPECT_EQ(m.precision_digit, 25);
    EXPECT_EQ(m.solver.precision, precision);

    wxTEST_DIALOG(slider_command(nullptr, rig.ws, SliderCommand::precision), AnswerSliders(seen, {4, 50}, wxID_OK));
    EXPECT_EQ(m.precision_digit, 4);
    EXPECT_EQ(m.max_num_iteration, 50);
    EXPECT_EQ(m.solver.max_iteration, 50);
    // Four digits give a precision of 0.1 to the fourth power. The comparison is exact, so it
    // repeats the power; a literal 1e-4 could differ in the last bit.
    EXPECT_EQ(m.solver.precision, std::pow(0.1, 4));
}

// ---- prompts ----

TEST(Prompts, TargetAngleAsksAgainWithTheSameDefaultUntilANumber) {
    SquareRig rig;
    rig.current().selected_edges.clear();
    Seen first, second, third, why;
    // No selection: the default is 0; "abc" is asked again silently, "nan"
    // with a reason.
    wxTEST_DIALOG(set_target_angle_command(rig.ws), AnswerText(first, "abc"), AnswerText(second, "nan"),
                  AnswerMessage(why), AnswerText(third, "90"));
    EXPECT_EQ(first.title, "Set Angle");
    EXPECT_EQ(first.value, "0.000000");
    EXPECT_EQ(second.value, "0.000000");
    EXPECT_EQ(third.value, "0.000000");
    EXPECT_EQ(why.count, 1);

    rig.current().selected_edges = {rig.diagonal()};
    // Kept to show further down that the command changed the angle, and that it did not start at
    // pi / 2.
    const double before = rig.diagonal()->target_fold_angle;
    wxTEST_DIALOG(set_target_angle_command(rig.ws), AnswerText(first, "90"));
    EXPECT_EQ(first.value, "180.000000");  // the valley's target, pi
    EXPECT_EQ(rig.diagonal()->target_fold_angle, pi / 2);
    // Only one half of the diagonal is selected, yet both halves have to carry the same target.
    EXPECT_EQ(rig.diagonal()->pair->target_fold_angle, pi / 2);
    EXPECT_NE(before, pi / 2);

    // Empty and cancelled answers change nothing.
    wxTEST_DIALOG(set_target_angle_command(rig.ws), AnswerText(first, ""));
    // The last argument cancels the prompt with 45 typed in, so an answer that was wrongly applied
    // would show as pi / 4.
    wxTEST_DIALOG(set_target_angle_command(rig.ws), AnswerText(first, "45", true));
    EXPECT_EQ(rig.diagonal()->target_fold_angle, pi / 2);
    EXPECT_EQ(rig.ws.polyhedra.size(), 1u);
}

TEST(Prompts, LengthAsksAgainForZeroAndMakesTheEdgesRigid) {
    SquareRig rig;
    Edge* d = rig.diagonal();
    // Both halves get a length that differs from every answer below, so the default and the
    // written value can be told apart.
    d->rest_length = d->pair->rest_length = 1.5;
    Seen first, second, third, why;
    // The answers are used in the order in which the dialogs appear: zero and the negative length
    // are each followed by a message and a new prompt, and 2 ends the command.
    wxTEST_DIALOG(set_length_command(rig.ws), AnswerText(first, "0"), AnswerMessage(why), AnswerText(second, "-3"),
                  AnswerMessage(why), AnswerText(third, "2"));
    EXPECT_EQ(first.title, "Set Length");
    EXPECT_EQ(first.value, "1.500000");
    EXPECT_EQ(third.value, "1.500000");
    EXPECT_EQ(why.count, 2);
    EXPECT_FALSE(why.value.empty());
    EXPECT_EQ(d->rest_length, 2);
    EXPECT_EQ(d->pair->rest_length, 2);
    // Setting a length also marks both halves rigid, which select_tag_command does not do.
    EXPECT_TRUE(d->rigid && d->pair->rigid);
    EXPECT_EQ(rig.ws.polyhedra.size(), 1u);
}

TEST(Prompts, SelectTagTakesOnlyALengthTheRowsCanUse) {
    SquareRig rig;
    Edge* d = rig.diagonal();
    d->rest_length = d->pair->rest_length = 1.5;
    // Opened before the refused answers, so the text checked at the end also shows that they
    // printed nothing.
    plm::test::CaptureMessages console;
    Seen seen;
    for (const char* answer : {"abc", "0", "inf", ""}) {
        // A single answer is supplied for each run: a bad length ends this command and does not
        // bring the prompt back, unlike set_length_command.
        wxTEST_DIALOG(select_tag_command(rig.ws), AnswerText(seen, answer));
        EXPECT_EQ(d->rest_length, 1.5) << answer;
    }
    wxTEST_DIALOG(select_tag_command(rig.ws), AnswerText(seen, "abc", true));
    EXPECT_EQ(d->rest_length, 1.5);
    EXPECT_EQ(seen.title, "Input Text");
    // The prompt opens at zero although the selected edge has length 1.5; it does not offer the
    // present length.
    EXPECT_EQ(seen.value, "0.000000");

    wxTEST_DIALOG(select_tag_command(rig.ws), AnswerText(seen, "2.5"));
    EXPECT_EQ(d->rest_length, 2.5);
    EXPECT_EQ(d->pair->rest_length, 2.5);
    EXPECT_FALSE(d->rigid);
    // One entry for the edge, although both of its halves were written.
    EXPECT_EQ(console.text, "2.500000, ");
}

// ---- reference point, tags, reassignment ----

TEST(FormDialogs, AddRefPointTakesItsSnapshotBeforeTheDialog) {
    SquareRig rig;
    Seen seen;
    wxTEST_DIALOG(add_ref_point_command(nullptr, rig.ws), AnswerForm(seen, {"1", "2", "3"}, {}, wxID_CANCEL));
    EXPECT_EQ(seen.title, "Input Coordinate xyz");
    // Each box is labelled.
    EXPECT_EQ(seen.labels, (std::vector<std::string>{"x", "y", "z"}));
    // The cancelled dialog still leaves its snapshot, so the count is 2 here and 3 after the next
    // run.
    EXPECT_EQ(rig.ws.polyhedra.size(), 2u);
    EXPECT_TRUE(rig.current().refvertlist.empty());

    wxTEST_DIALOG(add_ref_point_command(nullptr, rig.ws), AnswerForm(seen, {"1.5", "x", "-2"}, {}, wxID_OK));
    EXPECT_EQ(rig.ws.polyhedra.size(), 3u);
    ASSERT_EQ(rig.current().refvertlist.size(), 1u);
    const Vert& p = rig.current().refvertlist.front();
    EXPECT_EQ(p.pos.x, 1.5);
    // The "x" typed in the second box is not a number, and that coordinate becomes 0 while the
    // other two are kept.
    EXPECT_EQ(p.pos.y, 0);
    EXPECT_EQ(p.pos.z, -2);
    // The earlier snapshots hold no reference point.
    for (const Model& m : rig.ws.polyhedra) {
        // Snapshots are told apart by address, since only the current model may hold the new
        // point.
        if (&m == &rig.current()) continue;
        EXPECT_TRUE(m.refvertlist.empty());
    }
}

TEST(FormDialogs, SetTagOffersTheNamesAndTagsOnOk) {
    SquareRig rig;
    Model& m = rig.current();
    m.selected_verts = {plm::test::vert_at(m, 0)};
    tag_selection(m, "ridge");
    tag_selection(m, "base");
    Seen seen;
    wxTEST_DIALOG(set_tag_command(nullptr, rig.ws), AnswerForm(seen, {"crest"}, {}, wxID_CANCEL));
    EXPECT_EQ(seen.title, "Set Tags");
    // The tags were added as ridge, then base; the dialog lists them by name.
    EXPECT_EQ(seen.choices, (std::vector<std::string>{"base", "ridge"}));
    EXPECT_EQ(m.tags.count("crest"), 0u);

    wxTEST_DIALOG(set_tag_command(nullptr, rig.ws), AnswerForm(seen, {"crest"}, {}, wxID_OK));
    ASSERT_EQ(m.tags.count("crest"), 1u);
    // The new tag takes in the selection, which is the one vertex chosen above.
    EXPECT_EQ(m.tags.at("crest").verts.size(), 1u);
    EXPECT_EQ(rig.ws.polyhedra.size(), 1u);
}

TEST(FormDialogs, AutoAssignPushesItsSnapshotOnlyOnOk) {
    WorkspaceRig rig;
    rig.add(*plm::test::folded_square(0.3, edge_unassigned));
    Seen seen;
    wxTEST_DIALOG(auto_assign_mv_command(nullptr, rig.ws), AnswerForm(seen, {}, {true, false}, wxID_CANCEL));
    EXPECT_EQ(seen.title, "Option for MV Reassignment");
    EXPECT_EQ(rig.ws.polyhedra.size(), 1u);
    EXPECT_EQ(plm::test::half_edge(rig.current(), 0, 2)->type, edge_unassigned);

    wxTEST_DIALOG(auto_assign_mv_command(nullptr, rig.ws), AnswerForm(seen, {}, {true, false}, wxID_OK));
    EXPECT_EQ(rig.ws.polyhedra.size(), 2u);
    // Looked up again because OK pushed a snapshot, and the edge has to come from the model that
    // is now current.
    const Edge* d = plm::test::half_edge(rig.current(), 0, 2);
    EXPECT_EQ(d->type, edge_valley);
    // The target is the angle at which the square is folded, 0.3, and not the pi of a fully folded
    // valley. The tolerance leaves room for rounding.
    EXPECT_NEAR(d->target_fold_angle, 0.3, 1e-12);
    EXPECT_EQ(d->pair->target_fold_angle, d->target_fold_angle);
}

TEST(FormDialogs, NoDialogWithoutAModel) {
    WorkspaceRig rig;
    // Any dialog here would be unanswered, and fail the test.
    for (SliderCommand c : {SliderCommand::thin_limit, SliderCommand::flat_limit, SliderCommand::force_density,
                            SliderCommand::triangulation_flexibility, SliderCommand::precision})
        slider_command(nullptr, rig.ws, c);
    add_ref_point_command(nullptr, rig.ws);
    set_target_angle_command(rig.ws);
    set_length_command(rig.ws);
    set_tag_command(nullptr, rig.ws);
    select_tag_command(rig.ws);
    auto_assign_mv_command(nullptr, rig.ws);
    // A command that pushes its snapshot before its dialog, such as add_ref_point_command, has to
    // test for a model before doing either.
    EXPECT_TRUE(rig.ws.polyhedra.empty());
}

}  // namespace
