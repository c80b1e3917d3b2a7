// The discretisation dialogs answered in tests: what a form shows, and an
// expectation that records it and sets its controls.
#pragma once

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plm::test {

// Everything a discretisation dialog shows.
struct DiscretizeForm {
    std::string title, name;
    std::vector<std::string> labels;
    // Minus one stays in a field whose control the dialog lacks, so a test can tell a missing
    // slider from one standing at 0.
    int slider = -1, slider_min = -1, slider_max = -1;
    bool slider_labels = false;
    int spin = -1, spin_min = -1, spin_max = -1;
    std::vector<std::string> choices;
    // Starts at -2 because wxNOT_FOUND is -1: a choice with nothing selected then differs from a
    // dialog without a choice.
    int selection = -2;
};

// Records the form, sets the slider, spin and choice when asked (>= 0) and
// ends with `result`.
class AnswerDiscretizeForm : public wxExpectModalBase<wxDialog> {
public:
    // Keeps a pointer to `seen`, so the form must outlive the dialog call.
    AnswerDiscretizeForm(DiscretizeForm& seen, int result, int slider = -1, int spin = -1, int choice = -1)
        : seen_(&seen), result_(result), slider_(slider), spin_(spin), choice_(choice) {}

protected:
    // The method is const, so what it reads leaves through the `seen_` pointer. Labels and choices
    // are appended and never cleared: a form used for two dialogs would hold both lists.
    int OnInvoked(wxDialog* dialog) const override {
        DiscretizeForm& f = *seen_;
        f.title = dialog->GetTitle().utf8_string();
        f.name = dialog->GetName().utf8_string();
        for (wxWindow* w : dialog->GetChildren()) {
            if (auto* t = dynamic_cast<wxStaticText*>(w)) {
                f.labels.push_back(t->GetLabel().utf8_string());
                EXPECT_EQ(t->GetId(), wxID_STATIC);
            } else if (auto* s = dynamic_cast<wxSlider*>(w)) {
                // The value is read before it is set, so the form keeps the opening state and not
                // the answer.
                f.slider = s->GetValue();
                f.slider_min = s->GetMin();
                f.slider_max = s->GetMax();
                f.slider_labels = s->HasFlag(wxSL_LABELS) && s->HasFlag(wxSL_HORIZONTAL);
                if (slider_ >= 0) s->SetValue(slider_);
            } else if (auto* n = dynamic_cast<wxSpinCtrl*>(w)) {
                f.spin = n->GetValue();
                f.spin_min = n->GetMin();
                f.spin_max = n->GetMax();
                if (spin_ >= 0) n->SetValue(spin_);
            } else if (auto* c = dynamic_cast<wxChoice*>(w)) {
                for (const wxString& s : c->GetStrings()) f.choices.push_back(s.utf8_string());
                f.selection = c->GetSelection();
                if (choice_ >= 0) c->SetSelection(choice_);
            }
        }
        // The controls are set whatever the result is, so a cancelled dialog can still hold
        // changed values.
        return result_;
    }

private:
    DiscretizeForm* seen_;
    int result_, slider_, spin_, choice_;
};

}  // namespace plm::test
