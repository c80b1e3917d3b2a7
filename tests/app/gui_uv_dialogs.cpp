// The dialogs of the UV commands answered by wxTEST_DIALOG: what each shows
// (titles, labels, ranges, starting values, the button row), the answers it
// gives after OK and none after Cancel. Needs a display: run under xvfb-run.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/radiobox.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <optional>
#include <string>
#include <vector>

#include "app/uv_dialogs.h"
#include "tests/app/gui_dialog_harness.h"

using namespace plm;
using plm::test::children_of;

namespace {

// What a UV dialog showed, and the values to answer with.
struct Shown {
    std::string title;
    // Static texts come first in texts and the radio box label after them, because OnInvoked
    // collects them in that order.
    std::vector<std::string> texts, buttons, choices;
    std::vector<int> slider;   // value, min, max, style bits of ticks and labels
    std::vector<int> spin;     // value, min, max
    // These starting values remain when the dialog has no radio box, just as the slider and spin
    // vectors stay empty without their controls.
    int radio_columns = 0, radio_selection = -1;
    bool ok_has_focus = false;
};

// Records what the dialog shows and only then sets the answers, so Shown holds the starting
// values. An answer of -1 leaves that control as it is, which also means that a negative value
// cannot be given as an answer.
class AnswerUv : public wxExpectModalBase<wxDialog> {
public:
    AnswerUv(Shown& shown, int result, int slider = -1, int radio = -1, int spin = -1)
        : shown_(&shown), result_(result), slider_(slider), radio_(radio), spin_(spin) {}

protected:
    int OnInvoked(wxDialog* dialog) const override {
        Shown& s = *shown_;
        // The same Shown serves several dialogs in a test. Without the reset the labels of the
        // second would be appended to those of the first.
        s = Shown();
        s.title = dialog->GetTitle().utf8_string();
        for (wxStaticText* t : children_of<wxStaticText>(dialog)) s.texts.push_back(t->GetLabel().utf8_string());
        for (wxButton* b : children_of<wxButton>(dialog)) {
            s.buttons.push_back(b->GetLabel().utf8_string());
            if (b->GetId() == wxID_OK) s.ok_has_focus = wxWindow::FindFocus() == b;
        }
        for (wxSlider* sl : children_of<wxSlider>(dialog)) {
            // Assigned, not appended: with several sliders the last would win. The two flags
            // become 1 or 0, so {0, 0, 10, 1, 1} reads as value 0, range 0 to 10, with ticks and
            // labels.
            s.slider = {sl->GetValue(), sl->GetMin(), sl->GetMax(), sl->HasFlag(wxSL_AUTOTICKS),
                        sl->HasFlag(wxSL_LABELS)};
            if (slider_ >= 0) sl->SetValue(slider_);
        }
        for (wxSpinCtrl* sp : children_of<wxSpinCtrl>(dialog)) {
            s.spin = {sp->GetValue(), sp->GetMin(), sp->GetMax()};
            if (spin_ >= 0) sp->SetValue(spin_);
        }
        for (wxRadioBox* r : children_of<wxRadioBox>(dialog)) {
            s.texts.push_back(r->GetLabel().utf8_string());
            for (unsigned k = 0; k < r->GetCount(); ++k) s.choices.push_back(r->GetString(k).utf8_string());
            s.radio_columns = static_cast<int>(r->GetColumnCount());
            s.radio_selection = r->GetSelection();
            if (radio_ >= 0) r->SetSelection(radio_);
        }
        // This becomes the result of ShowModal. No button is pressed, so the dialog code has to
        // read its controls after ShowModal returns, not in a button handler.
        return result_;
    }

private:
    Shown* shown_;
    int result_, slider_, radio_, spin_;
};

const std::vector<std::string> ok_cancel = {"&OK", "&Cancel"};

TEST(UvDialogs, ParameterizeShowsTheBlendAndTheFourBoundaryChoices) {
    Shown shown;
    std::optional<ParameterizeAnswers> answers;
    wxTEST_DIALOG(answers = ask_parameterize(nullptr), AnswerUv(shown, wxID_OK, 5, 2));
    EXPECT_EQ(shown.title, "Parameterize");
    // The first entry is the static text beside the slider, the second the label of the radio box.
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"DAP <----> DCP", "Boundary Position"}));
    EXPECT_EQ(shown.slider, (std::vector<int>{0, 0, 10, 1, 1}));
    // GTK hands the labels back without their mnemonics.
    EXPECT_EQ(shown.choices, (std::vector<std::string>{"Original", "XY projection", "Circle", "Square"}));
    EXPECT_EQ(shown.radio_columns, 4);
    EXPECT_EQ(shown.radio_selection, 0);
    EXPECT_EQ(shown.buttons, ok_cancel);
    EXPECT_TRUE(shown.ok_has_focus);
    ASSERT_TRUE(answers.has_value());
    EXPECT_EQ(answers->blend_slider, 5);
    EXPECT_EQ(answers->boundary_choice, 2);
    // The choice is an index into the labels above: 2 is the third, "Circle".
    EXPECT_EQ(boundary_mode_of_choice(answers->boundary_choice), boundary_circle);

    // The controls are moved to 7 and 3 before the cancel, and answers still holds the values of
    // the first dialog. An empty result therefore shows that Cancel drops both.
    wxTEST_DIALOG(answers = ask_parameterize(nullptr), AnswerUv(shown, wxID_CANCEL, 7, 3));
    EXPECT_FALSE(answers.has_value());
}

TEST(UvDialogs, EachGeneratorAsksItsGridsAndTheVossAndMiuraAlsoTheStretch) {
    struct Row {
        UvPatternKind kind;
        const char* title;
        const char* grids_text;
        int grids;
        bool stretch;
    };
    // Resch and waterbomb differ from the other two in three ways: a question mark in the label, 8
    // grids to start with instead of 16, and no stretch slider.
    for (const Row& row : {Row{UvPatternKind::voss, "Generate Voss Corrugation", "Number of Grids", 16, true},
                           Row{UvPatternKind::miura, "Generate Miura-Ori", "Number of Grids", 16, true},
                           Row{UvPatternKind::waterbomb, "Generate Waterbomb Pattern", "Number of Grids?", 8, false},
                           Row{UvPatternKind::resch, "Generate Ron Resch Pattern", "Number of Grids?", 8, false}}) {
        SCOPED_TRACE(row.title);
        Shown shown;
        std::optional<GeneratorAnswers> answers;
        // 250 and 40 lie inside the ranges and differ from the starting values 141, 16 and 8, so
        // getting them back proves that the controls were read. For the kinds without a slider the
        // 250 goes unused, since the slider loop finds nothing to set.
        wxTEST_DIALOG(answers = ask_generator(nullptr, row.kind), AnswerUv(shown, wxID_OK, 250, -1, 40));
        EXPECT_EQ(shown.title, row.title);
        EXPECT_EQ(shown.spin, (std::vector<int>{row.grids, 4, 128}));
        EXPECT_EQ(shown.buttons, ok_cancel);
        EXPECT_TRUE(shown.ok_has_focus);
        ASSERT_TRUE(answers.has_value());
        EXPECT_EQ(answers->grids, 40);
        if (row.stretch) {
            EXPECT_EQ(shown.texts, (std::vector<std::string>{row.grids_text, "Stretch Scale in %"}));
            // The stretch slider starts at 141 in a range of 100 to 500, with labels but no ticks.
            EXPECT_EQ(shown.slider, (std::vector<int>{141, 100, 500, 0, 1}));
            EXPECT_EQ(answers->stretch_slider, 250);
        } else {
            EXPECT_EQ(shown.texts, (std::vector<std::string>{row.grids_text}));
            EXPECT_TRUE(shown.slider.empty());
        }
        // No answers are passed here, so the controls keep their starting values and only the
        // result code differs from the run before.
        wxTEST_DIALOG(answers = ask_generator(nullptr, row.kind), AnswerUv(shown, wxID_CANCEL));
        EXPECT_FALSE(answers.has_value());
    }
}

}  // namespace
