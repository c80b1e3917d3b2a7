// The button dialogs of the Tool menu and of Stitch Overlapped Verts, answered
// by wxTEST_DIALOG. Needs a display: run under xvfb-run.
#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/slider.h>

#include <string>
#include <vector>

#include "app/command_dialogs.h"
#include "tests/app/gui_dialog_harness.h"

using namespace plm;
using plm::test::AnswerButtons;
using plm::test::Seen;

namespace {

// The select-kind dialog in a plain dialog, ended by the answer's id.
int select_kind_answer(Seen& seen, const std::string& press, int press_id = wxID_CANCEL) {
    wxDialog dialog(nullptr, wxID_ANY, "Elements to Select");
    add_select_kind_buttons(dialog);
    int kind = 0;
    wxTEST_DIALOG(kind = select_kind_of_button(dialog.ShowModal()), AnswerButtons(seen, press, press_id));
    return kind;
}

TEST(CommandDialogs, EachSelectButtonGivesItsKindAndTheCloseBoxVertices) {
    Seen seen;
    const std::vector<std::pair<std::string, int>> buttons = {{"&Vert", 1}, {"&Edge", 2}, {"&Face", 3}, {"&Aux", 4}};
    for (const auto& [label, kind] : buttons) EXPECT_EQ(select_kind_answer(seen, label), kind) << label;
    EXPECT_EQ(seen.buttons, (std::vector<std::string>{"&Vert", "&Edge", "&Face", "&Aux"}));
    // What it asks stands in the dialog, in case the title is not shown.
    EXPECT_EQ(seen.labels, std::vector<std::string>{select_kind_question});
    // The close box ends with the cancel id: vertices.
    EXPECT_EQ(select_kind_answer(seen, "", wxID_CANCEL), 1);
    EXPECT_EQ(select_kind_of_button(wxID_OK), 1);
}

TEST(CommandDialogs, StitchPrecisionSliderStartsAtSeven) {
    wxDialog dialog(nullptr, wxID_ANY, "Precision");
    wxSlider* digits = add_stitch_precision_controls(dialog);
    Seen seen;
    wxTEST_DIALOG(dialog.ShowModal(), AnswerButtons(seen, "", wxID_CANCEL, 12));
    EXPECT_EQ(seen.sliders, std::vector<int>{7});
    EXPECT_EQ(seen.buttons, std::vector<std::string>{"&Ok: Precision->"});
    EXPECT_EQ(digits->GetMin(), 0);
    EXPECT_EQ(digits->GetMax(), 21);
    EXPECT_EQ(digits->GetValue(), 12);
}

}  // namespace
