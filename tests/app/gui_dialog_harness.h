// Dialogs answered in tests. No modal dialog is ever shown for real: a
// dialog that no wxTEST_DIALOG expectation answers fails the test and is
// cancelled, so a wrong dialog cannot hang the run. Needs a display: run
// under xvfb-run (tests/app/gui_dialog_app.cpp starts a bare application).
//
// Expectations for the dialogs of the commands: each answers one dialog and
// records what it saw in a Seen record that outlives the wxTEST_DIALOG scope.
#pragma once

#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textdlg.h>

#include <string>
#include <vector>

#include "tests/support/wx_test_support.h"

namespace plm::test {

// Children of a dialog of one class, in creation order.
template <class T>
std::vector<T*> children_of(wxWindow* dialog) {
    std::vector<T*> out;
    for (wxWindow* w : dialog->GetChildren())
        if (auto* t = dynamic_cast<T*>(w)) out.push_back(t);
    return out;
}

// From now on a dialog that no expectation answers fails the test and is
// cancelled. Call before any wxTEST_DIALOG; calling again does nothing.
void refuse_unanswered_dialogs();

// What an expectation found in its dialog.
struct Seen {
    std::string title;
    std::string value;             // text prompts: the default shown; message boxes: the message
    std::vector<int> sliders;      // slider dialogs: the values shown
    std::vector<std::string> choices;  // combo boxes: the choices offered
    std::vector<std::string> buttons;  // button dialogs: the labels, in order
    std::vector<std::string> labels;   // form and button dialogs: the static texts, in order
    int count = 0;                 // how often the expectation ran
};

// A wxDialog with sliders: records them, sets `values` (when not empty) and
// ends with `result`.
class AnswerSliders : public wxExpectModalBase<wxDialog> {
public:
    AnswerSliders(Seen& seen, std::vector<int> values, int result)
        : seen_(&seen), values_(std::move(values)), result_(result) {}

protected:
    int OnInvoked(wxDialog* dialog) const override;

private:
    Seen* seen_;
    std::vector<int> values_;
    int result_;
};

// wxGetTextFromUser's dialog: records the default, types `answer` and ends
// with OK, or ends with Cancel when `cancel`.
class AnswerText : public wxExpectModalBase<wxTextEntryDialog> {
public:
    AnswerText(Seen& seen, std::string answer, bool cancel = false)
        : seen_(&seen), answer_(std::move(answer)), cancel_(cancel) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override;

private:
    Seen* seen_;
    std::string answer_;
    bool cancel_;
};

// A message box, acknowledged.
class AnswerMessage : public wxExpectModalBase<wxMessageDialog> {
public:
    explicit AnswerMessage(Seen& seen) : seen_(&seen) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override;

private:
    Seen* seen_;
};

// A wxDialog with text fields, check boxes or a combo box: `texts` go into
// the text fields (or the combo box) in order, `checks` into the check
// boxes; ends with `result`.
class AnswerForm : public wxExpectModalBase<wxDialog> {
public:
    AnswerForm(Seen& seen, std::vector<std::string> texts, std::vector<bool> checks, int result)
        : seen_(&seen), texts_(std::move(texts)), checks_(std::move(checks)), result_(result) {}

protected:
    int OnInvoked(wxDialog* dialog) const override;

private:
    Seen* seen_;
    std::vector<std::string> texts_;
    std::vector<bool> checks_;
    int result_;
};

// A dialog of buttons: records their labels and sliders, sets the first
// slider to `slider` (when not negative) and ends with the id of the button
// labelled `press`, or with `press_id` when no label is given (the close box
// ends with the cancel id).
class AnswerButtons : public wxExpectModalBase<wxDialog> {
public:
    AnswerButtons(Seen& seen, std::string press, int press_id = wxID_CANCEL, int slider = -1)
        : seen_(&seen), press_(std::move(press)), press_id_(press_id), slider_(slider) {}

protected:
    int OnInvoked(wxDialog* dialog) const override;

private:
    Seen* seen_;
    std::string press_;
    int press_id_;
    int slider_;
};

}  // namespace plm::test
