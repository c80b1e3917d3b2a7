// The discretisation commands' dialogs and prompts, answered by wxTEST_DIALOG.
// Needs a display: run under xvfb-run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/discretize_dialogs.h"
#include "tests/app/gui_dialog_harness.h"
#include "tests/app/gui_discretize_answers.h"

using namespace plm;
using plm::test::AnswerDiscretizeForm;
using plm::test::AnswerMessage;
using plm::test::DiscretizeForm;
using plm::test::AnswerText;
using plm::test::Seen;

namespace {

TEST(DiscretizeDialogs, DiscretizeAngleOffersDivisionsThreeToThirtyTwoFromEight) {
    WxDiscretizeQuestions ask(nullptr);
    DiscretizeForm form;
    std::optional<int> division;
    // The slider opens at 8, is recorded, then is moved to 5: the form holds 8 while the returned
    // division is 5.
    wxTEST_DIALOG(division = ask.angle_division(), AnswerDiscretizeForm(form, wxID_OK, 5));
    EXPECT_EQ(division, 5);
    EXPECT_EQ(form.title, "Discretize Angle");
    EXPECT_EQ(form.name, "dialog");
    EXPECT_EQ(form.labels, std::vector<std::string>{"division"});
    EXPECT_EQ(form.slider, 8);
    EXPECT_EQ(form.slider_min, 3);
    EXPECT_EQ(form.slider_max, 32);
    EXPECT_TRUE(form.slider_labels);

    // The slider is moved to 20 before the cancel, so the empty result shows that a changed value
    // is dropped too.
    DiscretizeForm cancelled;
    wxTEST_DIALOG(division = ask.angle_division(), AnswerDiscretizeForm(cancelled, wxID_CANCEL, 20));
    EXPECT_EQ(division, std::nullopt);
}

TEST(DiscretizeDialogs, KdLatticeStartsWithNoLatticeChosen) {
    WxDiscretizeQuestions ask(nullptr);
    DiscretizeForm form;
    std::optional<LatticeChoice> choice;
    // Nothing is set here, so the 8 grids checked below are the spin control's own opening value.
    wxTEST_DIALOG(choice = ask.lattice(), AnswerDiscretizeForm(form, wxID_OK));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->grids, 8);
    EXPECT_EQ(choice->name, "");  // the coordinate axes
    EXPECT_EQ(form.title, "kD-lattice");
    EXPECT_EQ(form.name, "dialog");
    EXPECT_EQ(form.labels, (std::vector<std::string>{"Number of Grids", "Dimension"}));
    EXPECT_EQ(form.spin_min, 4);
    EXPECT_EQ(form.spin_max, 128);
    EXPECT_EQ(form.choices, (std::vector<std::string>{"Tetra(4D)", "Octa(6D)", "Dodeca(6D)", "Icosa(10D)"}));
    EXPECT_EQ(form.selection, wxNOT_FOUND);

    DiscretizeForm chosen;
    // The three numbers are slider, spin and choice: -1 leaves the slider out, 20 goes to the
    // spin, and index 2, counted from 0, picks "Dodeca(6D)".
    wxTEST_DIALOG(choice = ask.lattice(), AnswerDiscretizeForm(chosen, wxID_OK, -1, 20, 2));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->grids, 20);
    EXPECT_EQ(choice->name, "Dodeca(6D)");

    DiscretizeForm cancelled;
    // Both controls hold a valid answer when the dialog is cancelled, so nullopt can come only
    // from the cancel.
    wxTEST_DIALOG(choice = ask.lattice(), AnswerDiscretizeForm(cancelled, wxID_CANCEL, -1, 20, 1));
    EXPECT_EQ(choice, std::nullopt);
}

TEST(DiscretizeDialogs, PromptsGiveTheTextOrNothingWhenCancelled) {
    WxDiscretizeQuestions ask(nullptr);
    Seen seen;
    std::string answer;
    wxTEST_DIALOG(answer = ask.prompt("Specify Unit Length", "Length", "1.000000"), AnswerText(seen, "2.5"));
    EXPECT_EQ(answer, "2.5");
    EXPECT_EQ(seen.title, "Length");
    EXPECT_EQ(seen.value, "1.000000");
    // The last argument cancels the prompt. The answer still holds "2.5" from the call before, so
    // the empty string checked next must be a newly returned one, with the offered "7" dropped.
    wxTEST_DIALOG(answer = ask.prompt("Specify number of singularities", "Num:", "4"), AnswerText(seen, "7", true));
    EXPECT_EQ(answer, "");

    Seen box;
    // The call hands nothing back to compare, so the test rests on the caption and text that the
    // box showed.
    wxTEST_DIALOG(ask.explain("Discretize Length", "The unit length must be greater than 0."), AnswerMessage(box));
    EXPECT_EQ(box.title, "Discretize Length");
    EXPECT_EQ(box.value, "The unit length must be greater than 0.");
}

}  // namespace
