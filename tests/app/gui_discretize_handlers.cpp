// The discretisation commands through the main frame's withdrawn items, their
// dialogs answered by wxTEST_DIALOG: nothing is asked without a model, and
// each answered command changes the current model as one undo step.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

#include "app/command_handlers.h"
#include "app/main_frame.h"
#include "app/workspace.h"
#include "tests/app/gui_dialog_harness.h"
#include "tests/app/gui_discretize_answers.h"
#include "tests/app/gui_harness.h"
#include "tests/app/workspace_fakes.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using plm::test::AnswerDiscretizeForm;
using plm::test::AnswerText;
using plm::test::DiscretizeForm;
using plm::test::frame;
using plm::test::model;
using plm::test::run;
using plm::test::ws;
using plm::test::Seen;
using Opt = ConstraintOptions;

namespace {

// The frame with the real commands and dialogs and, as the only snapshot, a
// flat 3 by 3 Miura-ori sheet; the switches as at start-up.
class DiscretizeHandlers : public ::testing::Test {
protected:
    void SetUp() override {
        plm::test::refuse_unanswered_dialogs();
        frame().menu_commands = std::make_unique<FrameCommands>(frame());
        Workspace& w = ws();
        w.polyhedra.clear();
        w.polyhedra.emplace_back(*plm::test::miura_ori(3, 3, 0.0));
        w.poly_current = std::prev(w.polyhedra.end());
        w.constraint = default_condition_switches();
        w.apply_startup_settings();
        w.apply_constraints();
        frame().sync_menus();
    }

};

TEST_F(DiscretizeHandlers, WithoutAModelNoDialogOpens) {
    ws().clear_history();
    // A dialog would fail the test: none is answered here.
    for (const char* label : {"Developablize", "k-D lattice", "Discretize Angle", "Discretize Length"}) run(label);
    EXPECT_TRUE(ws().polyhedra.empty());
}

TEST_F(DiscretizeHandlers, DiscretizeAngleChecksFixIntrinsicAngle) {
    ASSERT_FALSE(frame().menus.is_checked("Fix Intrinsic Angle"));
    DiscretizeForm form;
    wxTEST_DIALOG(run("Discretize Angle"), AnswerDiscretizeForm(form, wxID_OK, 4));
    EXPECT_EQ(form.title, "Discretize Angle");
    EXPECT_EQ(ws().polyhedra.size(), 2u);
    EXPECT_TRUE(ws().constraint[Opt::fix_intrinsic_angle]);
    EXPECT_TRUE(frame().menus.is_checked("Fix Intrinsic Angle"));
    // Every corner target is a whole number of quarter turns of pi / 4.
    for (const Edge& e : model().edgelist) {
        if (!e.face) continue;
        const double steps = e.sector_target / (pi / 4);
        EXPECT_NEAR(steps, std::round(steps), 1e-12);
        EXPECT_GE(steps, 1 - 1e-12);
    }
    run("&Undo\tCtrl-Z");
    EXPECT_FALSE(ws().constraint[Opt::fix_intrinsic_angle]);
    frame().sync_menus();
    EXPECT_FALSE(frame().menus.is_checked("Fix Intrinsic Angle"));
}

TEST_F(DiscretizeHandlers, KdLatticeSnapsACopy) {
    DiscretizeForm form;
    wxTEST_DIALOG(run("k-D lattice"), AnswerDiscretizeForm(form, wxID_OK, -1, 10, 1));
    EXPECT_EQ(form.title, "kD-lattice");
    EXPECT_EQ(ws().polyhedra.size(), 2u);
    for (const Edge& e : model().edgelist) EXPECT_DOUBLE_EQ(e.rest_length, e.length);
}

TEST_F(DiscretizeHandlers, DiscretizeLengthAsksBothPromptsThenMakesEveryEdgeRigid) {
    plm::test::CaptureMessages console;
    Seen unit, division;
    wxTEST_DIALOG(run("Discretize Length"), AnswerText(unit, "1"), AnswerText(division, "1"));
    EXPECT_EQ(unit.title, "Length");
    EXPECT_EQ(unit.value, "1.000000");
    EXPECT_EQ(division.title, "Division");
    EXPECT_EQ(division.value, "2");
    EXPECT_EQ(ws().polyhedra.size(), 2u);
    for (const Edge& e : model().edgelist) EXPECT_TRUE(e.rigid);
}

TEST_F(DiscretizeHandlers, DevelopablizeShowsDevelopabilityInTheMenus) {
    plm::test::CaptureMessages console;
    Seen count;
    wxTEST_DIALOG(run("Developablize"), AnswerText(count, "0"));
    EXPECT_EQ(count.title, "Num:");
    EXPECT_EQ(count.value, "4");
    EXPECT_EQ(ws().polyhedra.size(), 2u);
    EXPECT_TRUE(frame().menus.is_checked("&Developable"));
    EXPECT_FALSE(frame().menus.is_checked("&Simulation Mode"));
    for (const Vert& v : model().vertlist) EXPECT_FALSE(v.non_dev);
}

}  // namespace
