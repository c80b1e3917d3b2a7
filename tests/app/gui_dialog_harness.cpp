/*
 * Answers modal dialogs through wxWidgets' modal hooks, so that no test waits for a user. An
 * expectation's OnInvoked receives the dialog before it is shown, copies its contents into the
 * test's Seen record, fills in the controls and returns the id that ShowModal() then gives to the
 * command. The controls must be set before returning, because the command reads them afterwards.
 * In a reused record count keeps growing, while fields that an expectation does not handle keep
 * their former values.
 */
#include "tests/app/gui_dialog_harness.h"
#include "tests/support/wx_test_support.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/modalhook.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace plm::test {

namespace {

// Registered before any wxTEST_DIALOG, so it is asked last: whatever no
// expectation answered is cancelled instead of waiting for a user.
class NoRealDialogs : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        // ADD_FAILURE marks the test as failed but does not leave it, so the command goes on with
        // the cancel below.
        ADD_FAILURE() << "dialog \"" << dialog->GetTitle().utf8_string() << "\" shown without an answer";
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

}  // namespace

void refuse_unanswered_dialogs() {
    // Function statics are initialised once, so later calls register nothing, and the hook lives
    // until the program ends.
    static NoRealDialogs guard;
    static const bool registered = (guard.Register(), true);
    (void)registered;
}

int AnswerSliders::OnInvoked(wxDialog* dialog) const {
    seen_->title = dialog->GetTitle().utf8_string();
    ++seen_->count;
    seen_->sliders.clear();
    const std::vector<wxSlider*> sliders = children_of<wxSlider>(dialog);
    // Read before the new values are set, so the record holds what the dialog first showed.
    for (wxSlider* s : sliders) seen_->sliders.push_back(s->GetValue());
    if (!values_.empty()) {
        EXPECT_EQ(values_.size(), sliders.size());
        // Bounded by both lists: one value for two sliders fails the check above but still sets
        // the first slider and leaves the second alone.
        for (std::size_t i = 0; i < values_.size() && i < sliders.size(); ++i) sliders[i]->SetValue(values_[i]);
    }
    return result_;
}

int AnswerText::OnInvoked(wxTextEntryDialog* dialog) const {
    seen_->title = dialog->GetTitle().utf8_string();
    seen_->value = dialog->GetValue().utf8_string();
    ++seen_->count;
    // Leaves before the answer is typed, so a cancelled prompt keeps its default text.
    if (cancel_) return wxID_CANCEL;
    dialog->SetValue(wxString::FromUTF8(answer_));
    return wxID_OK;
}

int AnswerMessage::OnInvoked(wxMessageDialog* dialog) const {
    seen_->title = dialog->GetTitle().utf8_string();
    seen_->value = dialog->GetMessage().utf8_string();
    ++seen_->count;
    return wxID_OK;
}

namespace {

// The static texts of a dialog, in creation order.
std::vector<std::string> labels_of(wxWindow* dialog) {
    std::vector<std::string> out;
    for (wxStaticText* t : children_of<wxStaticText>(dialog)) out.push_back(t->GetLabel().utf8_string());
    return out;
}

}  // namespace

int AnswerForm::OnInvoked(wxDialog* dialog) const {
    seen_->title = dialog->GetTitle().utf8_string();
    seen_->labels = labels_of(dialog);
    ++seen_->count;
    // Shared by the text fields and the combo boxes: with texts {"a", "b"}, one field and one
    // combo box, the field gets "a" and the combo box "b". Controls beyond the last text stay as
    // they are.
    std::size_t next = 0;
    for (wxTextCtrl* field : children_of<wxTextCtrl>(dialog))
        if (next < texts_.size()) field->SetValue(wxString::FromUTF8(texts_[next++]));
    for (wxComboBox* combo : children_of<wxComboBox>(dialog)) {
        seen_->choices.clear();
        for (const wxString& c : combo->GetStrings()) seen_->choices.push_back(c.utf8_string());
        if (next < texts_.size()) combo->SetValue(wxString::FromUTF8(texts_[next++]));
    }
    std::size_t k = 0;
    for (wxCheckBox* box : children_of<wxCheckBox>(dialog))
        if (k < checks_.size()) box->SetValue(checks_[k++]);
    return result_;
}

int AnswerButtons::OnInvoked(wxDialog* dialog) const {
    seen_->title = dialog->GetTitle().utf8_string();
    seen_->labels = labels_of(dialog);
    ++seen_->count;
    seen_->buttons.clear();
    // Stays in force when no button carries the wanted label. Labels are compared with their "&"
    // included.
    int id = press_id_;
    for (wxButton* b : children_of<wxButton>(dialog)) {
        seen_->buttons.push_back(b->GetLabel().utf8_string());
        if (!press_.empty() && b->GetLabel().utf8_string() == press_) id = b->GetId();
    }
    seen_->sliders.clear();
    for (wxSlider* s : children_of<wxSlider>(dialog)) {
        seen_->sliders.push_back(s->GetValue());
        // Zero is a value to set, so a negative number stands for leaving the slider alone.
        if (slider_ >= 0) s->SetValue(slider_);
    }
    return id;
}

}  // namespace plm::test
