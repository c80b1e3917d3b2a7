// Plicatize and Tensegritize through the main frame: their dialogs answered
// by wxTEST_DIALOG, what reaches the model, the canvases, the menus and the
// status line. Needs a display: run under xvfb-run.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/modalhook.h>
#include <wx/slider.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/command_handlers.h"
#include "app/main_frame.h"
#include "app/wx_key_state.h"
#include "app/workspace.h"
#include "model/consistency.h"
#include "tests/app/gui_dialog_harness.h"
#include "tests/app/gui_harness.h"
#include "tests/app/workspace_fakes.h"
#include "tests/support/fixtures_dir.h"
#include "tests/support/model_checks.h"
#include "tests/support/model_fixtures.h"
#include "tests/support/model_surfaces.h"
#include "view/gl_canvas.h"

using namespace plm;
using plm::test::frame;
using plm::test::model;
using plm::test::run;
using plm::test::status;
using plm::test::ws;
using plm::test::Seen;
using plm::test::children_of;
using Opt = ConstraintOptions;

namespace {

// A button dialog with check boxes and a slider: records them, ticks the
// boxes labelled in `tick`, sets the slider (when not negative) and ends
// with the button labelled `press` (the cancel id, as the close box, when
// none is).
class AnswerPatterns : public wxExpectModalBase<wxDialog> {
public:
    AnswerPatterns(Seen& seen, std::string press, std::vector<std::string> tick = {}, int slider = -1)
        : seen_(&seen), press_(std::move(press)), tick_(std::move(tick)), slider_(slider) {}

protected:
    int OnInvoked(wxDialog* dialog) const override {
        seen_->title = dialog->GetTitle().utf8_string();
        ++seen_->count;
        seen_->buttons.clear();
        seen_->choices.clear();
        seen_->sliders.clear();
        int id = wxID_CANCEL;
        for (wxButton* b : children_of<wxButton>(dialog)) {
            seen_->buttons.push_back(b->GetLabel().utf8_string());
            if (b->GetLabel().utf8_string() == press_) id = b->GetId();
        }
        for (wxCheckBox* c : children_of<wxCheckBox>(dialog)) {
            const std::string label = c->GetLabel().utf8_string();
            seen_->choices.push_back(label + (c->GetValue() ? " on" : " off"));
            for (const std::string& t : tick_)
                if (t == label) c->SetValue(true);
        }
        for (wxSlider* s : children_of<wxSlider>(dialog)) {
            seen_->sliders.push_back(s->GetValue());
            seen_->sliders.push_back(s->GetMin());
            seen_->sliders.push_back(s->GetMax());
            if (slider_ >= 0) s->SetValue(slider_);
        }
        return id;
    }

private:
    Seen* seen_;
    std::string press_;
    std::vector<std::string> tick_;
    int slider_;
};

// The frame with the real commands and, as the only snapshot, a sheet.
class PatternCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        plm::test::refuse_unanswered_dialogs();
        frame().menu_commands = std::make_unique<FrameCommands>(frame());
        use(plm::test::crease_fan_sheet());
    }

    void use(const plm::test::Sheet& sheet) {
        Workspace& w = ws();
        w.polyhedra.clear();
        {
            plm::test::CaptureMessages quiet;
            w.polyhedra.emplace_back(*plm::test::build_model(sheet));
        }
        w.poly_current = std::prev(w.polyhedra.end());
        w.constraint = default_condition_switches();
        w.simulation_off = false;
        w.apply_constraints();
        frame().sync_menus();
    }

};

TEST_F(PatternCommandsTest, ChoosePatternsOffersItsMotifsAndMakesTheChosenOneAsOneUndoStep) {
    const std::size_t pattern_views = frame().canvas_pattern->history.size();
    Seen seen;
    plm::test::CaptureMessages console;
    wxTEST_DIALOG(run("Plicatize"), AnswerPatterns(seen, "&Star"));
    EXPECT_EQ(seen.title, "Choose Patterns");
    EXPECT_EQ(seen.buttons, (std::vector<std::string>{"&Star", "&Curly Star", "T&wist", "&Truncated"}));
    EXPECT_EQ(seen.choices,
              (std::vector<std::string>{"stitch off", "stitch bottom off", "clockwise off", "nega off"}));
    EXPECT_EQ(seen.sliders, (std::vector<int>{32, 1, 40}));

    ASSERT_EQ(ws().polyhedra.size(), 2u);
    EXPECT_EQ(model().vertlist.size(), 17u);
    EXPECT_EQ(model().facelist.size(), 20u);
    EXPECT_TRUE(model().stitchlist.empty());
    EXPECT_TRUE(ws().constraint[Opt::develop]);
    EXPECT_TRUE(ws().simulation_off);
    // The menus show the design mode and the conditions it switched on.
    EXPECT_TRUE(frame().menus.is_checked("Dev+No Overlap"));
    EXPECT_FALSE(frame().menus.is_checked("&Simulation Mode"));
    EXPECT_EQ(frame().canvas_pattern->history.size(), pattern_views + 1);

    run("&Undo\tCtrl-Z");
    EXPECT_EQ(model().vertlist.size(), 5u);
}

TEST_F(PatternCommandsTest, TheBoxesAndTheSliderReachTheMotif) {
    Seen seen;
    plm::test::CaptureMessages console;
    // Both boxes: the star on the reversed orientation, its centre above.
    wxTEST_DIALOG(run("Plicatize"), AnswerPatterns(seen, "&Star", {"stitch", "clockwise", "nega"}, 40));
    Model& m = model();
    EXPECT_EQ(m.stitchlist.size(), 7u);
    // At scale 1 the centre lies below or above by 1 / tan(pi / 4).
    size_t above = 0;
    for (const Vert& v : m.vertlist) above += std::fabs(v.pos.z - 1.0) < 1e-9 && std::hypot(v.pos.x, v.pos.y) < 1e-9;
    EXPECT_EQ(above, 1u);
    plm::test::expect_sound(m);
}

TEST_F(PatternCommandsTest, ClosingChoosePatternsChangesNothingButSyncsTheMenus) {
    const std::size_t pattern_views = frame().canvas_pattern->history.size();
    ws().constraint[Opt::develop] = true;  // not yet in the menus
    Seen seen;
    wxTEST_DIALOG(run("Plicatize"), AnswerPatterns(seen, ""));
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(ws().polyhedra.size(), 1u);
    EXPECT_EQ(model().vertlist.size(), 5u);
    EXPECT_EQ(frame().canvas_pattern->history.size(), pattern_views);
    EXPECT_TRUE(frame().menus.is_checked("&Developable"));
}

TEST_F(PatternCommandsTest, AModelWithoutCreasesIsRefusedOnTheStatusLine) {
    use(plm::test::square_with_diagonal_sheet(0, edge_flat));
    Seen seen;
    plm::test::CaptureMessages console;
    wxTEST_DIALOG(run("Plicatize"), AnswerPatterns(seen, "T&wist"));
    const std::string why =
        "Plicatize: the model has no creases (edges between two facets that are not flat); nothing was changed.";
    EXPECT_EQ(status(), why);
    EXPECT_EQ(console.text, why + "\n");
    EXPECT_EQ(ws().polyhedra.size(), 1u);
}

TEST_F(PatternCommandsTest, TensegritizeIsReachedThroughItsWithdrawnItem) {
    use(plm::test::regular_tetrahedron_sheet());
    ws().constraint[Opt::follow_mv] = true;
    frame().sync_menus();
    const std::size_t force_views = frame().canvas_force->history.size();
    Seen seen;
    plm::test::CaptureMessages console;
    wxTEST_DIALOG(run("Tensegritize"), AnswerPatterns(seen, "&Face Based"));
    EXPECT_EQ(seen.title, "Equal Tension Constraints");
    EXPECT_EQ(seen.buttons, (std::vector<std::string>{"&None", "&Edge Based", "&Face Based", "&Star Loop"}));
    EXPECT_NE(console.text.find("8 eqten groups\n"), std::string::npos);
    EXPECT_EQ(ws().polyhedra.size(), 2u);
    EXPECT_EQ(model().vertlist.size(), 12u);
    EXPECT_TRUE(ws().constraint[Opt::tensegrity]);
    EXPECT_FALSE(ws().constraint[Opt::follow_mv]);
    EXPECT_EQ(frame().canvas_force->history.size(), force_views + 1);

    // The close box: no rule, nothing done.
    wxTEST_DIALOG(run("Tensegritize"), AnswerPatterns(seen, ""));
    EXPECT_EQ(ws().polyhedra.size(), 2u);
}

TEST_F(PatternCommandsTest, WithoutAModelNeitherDialogOpens) {
    ws().polyhedra.clear();
    ws().poly_current = ws().polyhedra.end();
    // An unanswered dialog would fail the test.
    run("Plicatize");
    run("Tensegritize");
    EXPECT_TRUE(ws().polyhedra.empty());
}

// An OBJ surface opened, Plicatize chosen with the focused motif (Twist),
// the idle loop letting the design-mode conditions settle, then Space held
// in the folded view: the motif folds toward its crease targets and the
// model stays sound and finite throughout.
TEST_F(PatternCommandsTest, AnOpenedSurfaceTakesTheMotifAndFoldsWithTheKeys) {
    PLM_REQUIRE_FIXTURES();
    MainFrame& f = frame();
    const std::filesystem::path path = std::filesystem::path(plm::test::fixtures_dir()) / "obj" / "sphere-with-holes.obj";
    {
        plm::test::CaptureMessages quiet;
        ASSERT_TRUE(f.load_file(path.string()));
    }
    const std::size_t surface_vertices = model().vertlist.size();
    Seen seen;
    {
        plm::test::CaptureMessages quiet;
        wxTEST_DIALOG(run("Plicatize"), AnswerPatterns(seen, "T&wist"));
    }
    ASSERT_GT(model().vertlist.size(), surface_vertices);
    EXPECT_TRUE(f.canvas_pattern->IsShown());
    plm::test::expect_sound(model());

    for (int n = 0; n < 40; ++n) {
        wxIdleEvent event;
        f.on_idle(event);
    }
    ASSERT_TRUE(plm::test::positions_finite(model()));
    const std::size_t history = ws().polyhedra.size();
    const double start = plm::test::distance_to_fold_targets(model());

    plm::test::point_at(*f.canvas_folded);
    wxUIActionSimulator keys;
    keys.KeyDown(WXK_SPACE);
    plm::test::settle();
    const bool held = read_held_keys().space && f.folded_has_focus();
    for (int k = 0; held && k < 30; ++k) {
        // A working tick (every eighth rests) and the idle cycle it acts in.
        if (f.key_ticks.tick_count % 8 == 0) ++f.key_ticks.tick_count;
        wxTimerEvent tick(f.key_timer);
        f.on_key_timer(tick);
        f.update_status();
    }
    keys.KeyUp(WXK_SPACE);
    plm::test::settle();
    ASSERT_TRUE(held);

    EXPECT_EQ(ws().polyhedra.size(), history + 1);  // the press is one undo step
    Model& m = model();
    plm::test::expect_sound(m);
    EXPECT_TRUE(plm::test::positions_finite(m));
    EXPECT_LT(plm::test::distance_to_fold_targets(m), 0.9 * start);
}

}  // namespace
