/*
 * Shows the dialogs of the parameter commands and passes their answers on to the model. The ask_
 * functions know nothing of the Workspace: they return the answer, or no value when the user backs
 * out. The command functions check for a model, gather the defaults, call an ask_ function and
 * apply the answer through the functions of app/parameter_commands.h. The dialogs are modal, so a
 * command does not go on until its dialog has closed.
 */
#include "app/parameter_dialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <array>

#include "core/messages.h"

namespace plm {

namespace {

// The "&OK" / "&Cancel" row of the dialogs; OK is returned for the focus.
wxButton* add_ok_cancel(wxDialog& dialog, wxSizer& sizer) {
    // The dialog owns its child windows and the outer sizer owns this row, so nothing made with
    // new is deleted by hand. The standard ids let wxDialog close itself and return them from
    // ShowModal.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(&dialog, wxID_OK, "&OK");
    row->Add(ok, 0, wxALL, 5);
    row->Add(new wxButton(&dialog, wxID_CANCEL, "&Cancel"), 0, wxALL, 5);
    sizer.Add(row, 0, wxALIGN_CENTER | wxALL, 5);
    return ok;
}

// Names the encoding outright, because building a wxString straight from a std::string would go
// through the current locale. Answers travel back the same way with utf8_string.
wxString text(const std::string& s) { return wxString::FromUTF8(s); }

}  // namespace

// ---- the dialogs alone ----

std::optional<std::vector<int>> ask_slider_values(wxWindow* parent, const SliderForm& form) {
    wxDialog dialog(parent, wxID_ANY, text(form.title));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    std::vector<wxSlider*> sliders;
    for (const Slider& s : form.sliders) {
        sizer->Add(new wxStaticText(&dialog, wxID_ANY, text(s.label)), 0, wxALIGN_CENTER_HORIZONTAL);
        // Held within the range here: the toolkit keeps a value below it.
        const int value = std::clamp(s.value, s.min, s.max);
        auto* slider = new wxSlider(&dialog, wxID_ANY, value, s.min, s.max, wxDefaultPosition, wxSize(260, -1),
                                    wxSL_HORIZONTAL | wxSL_LABELS);
        sizer->Add(slider, 0, wxALIGN_CENTER_HORIZONTAL);
        // Kept in the form's order, as apply_slider_values reads the values by position.
        sliders.push_back(slider);
    }
    wxButton* ok = add_ok_cancel(dialog, *sizer);
    dialog.SetSizerAndFit(sizer);
    ok->SetFocus();
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    std::vector<int> values;
    // The dialog is a local object that destroys its sliders on return, so the values are copied
    // out while it still exists.
    for (wxSlider* s : sliders) values.push_back(s->GetValue());
    return values;
}

std::optional<std::vector<std::string>> ask_coordinates(wxWindow* parent) {
    wxDialog dialog(parent, wxID_ANY, "Input Coordinate xyz");
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    std::array<wxTextCtrl*, 3> fields{};
    const char* names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        sizer->Add(new wxStaticText(&dialog, wxID_ANY, names[i]), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
        fields[i] = new wxTextCtrl(&dialog, wxID_ANY);
        sizer->Add(fields[i], 0, wxALIGN_CENTER_VERTICAL);
    }
    add_ok_cancel(dialog, *sizer);
    dialog.SetSizerAndFit(sizer);
    fields[0]->SetFocus();
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    std::vector<std::string> texts;
    // The texts are returned unchecked, and there are always three of them after OK, which
    // add_ref_point_command relies on when it indexes them.
    for (wxTextCtrl* field : fields) texts.push_back(field->GetValue().utf8_string());
    return texts;
}

std::optional<double> ask_number(const std::string& message, const std::string& caption,
                                 const std::string& default_text, Verdict (*judge)(std::string_view)) {
    for (;;) {
        // wxGetTextFromUser returns an empty string on Cancel, the same as for an empty answer.
        // The judge must therefore stop on empty text, or Cancel could not leave this loop. Each
        // round starts from the default text again, not from the refused answer.
        const wxString answer = wxGetTextFromUser(text(message), text(caption), text(default_text), nullptr,
                                                  wxDefaultCoord, wxDefaultCoord, true);
        const Verdict verdict = judge(answer.utf8_string());
        switch (verdict.action) {
        case Verdict::stop: return std::nullopt;
        case Verdict::accept: return verdict.value;
        case Verdict::ask_again:
            if (!verdict.why.empty()) wxMessageBox(text(verdict.why), text(caption), wxOK | wxICON_WARNING);
            // Leaves only the switch, so the loop asks again.
            break;
        }
    }
}

std::optional<std::string> ask_tag(wxWindow* parent, const std::vector<std::string>& names) {
    wxDialog dialog(parent, wxID_ANY, "Set Tags");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(&dialog, wxID_ANY, "Tags"), 0, wxALIGN_CENTER_HORIZONTAL);
    wxArrayString choices;
    for (const std::string& n : names) choices.Add(text(n));
    // The box is not read-only, so a new name can be typed as well as an existing one chosen.
    auto* combo = new wxComboBox(&dialog, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, choices,
                                 wxCB_DROPDOWN);
    sizer->Add(combo, 0, wxEXPAND);
    wxButton* ok = add_ok_cancel(dialog, *sizer);
    dialog.SetSizerAndFit(sizer);
    ok->SetFocus();
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    // OK with nothing typed gives an empty string, not a missing value; tag_selection refuses it.
    return combo->GetValue().utf8_string();
}

std::optional<MvOptions> ask_mv_options(wxWindow* parent) {
    wxDialog dialog(parent, wxID_ANY, "Option for MV Reassignment");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* anneal = new wxCheckBox(&dialog, wxID_ANY, "Anneal: Set Current as Target");
    auto* planarize = new wxCheckBox(&dialog, wxID_ANY, "Planarize: Merge coplanar faces into one.");
    sizer->Add(anneal, 0, wxALL, 5);
    sizer->Add(planarize, 0, wxALL, 5);
    wxButton* ok = add_ok_cancel(dialog, *sizer);
    dialog.SetSizerAndFit(sizer);
    ok->SetFocus();
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    // The order must match the fields of MvOptions: two bools swapped here would still compile.
    return MvOptions{anneal->GetValue(), planarize->GetValue()};
}

// ---- the commands ----

void slider_command(wxWindow* parent, Workspace& ws, SliderCommand command) {
    if (!ws.has_model()) return;
    const std::optional<std::vector<int>> values = ask_slider_values(parent, slider_form(command, *ws.poly_current));
    // The values go straight into the current model; Cancel gives no value and leaves it
    // untouched.
    if (values) apply_slider_values(command, *ws.poly_current, *values);
}

void add_ref_point_command(wxWindow* parent, Workspace& ws) {
    if (!ws.has_model()) return;
    ws.push_snapshot();
    const std::optional<std::vector<std::string>> texts = ask_coordinates(parent);
    if (!texts) return;
    const std::vector<std::string>& t = *texts;
    // The model is looked up after the snapshot, not before, so the point goes to the one now
    // current. Fields that hold no number count as 0: "1", "" and "abc" give the point (1, 0, 0).
    add_reference_point(*ws.poly_current,
                        {coordinate_value(t[0]), coordinate_value(t[1]), coordinate_value(t[2])});
}

void set_target_angle_command(Workspace& ws) {
    if (!ws.has_model()) return;
    // The default is the mean of the selection, so OK without typing evens the angles out: edges
    // at 10 and 20 degrees show "15.000000" and both become 15.
    const std::string shown = prompt_default(mean_target_angle_degrees(*ws.poly_current));
    const std::optional<double> degrees =
        ask_number("Specify Target Angle of Selected Edges", "Set Angle", shown, judge_angle);
    if (degrees) set_target_angle(*ws.poly_current, *degrees);
}

void set_length_command(Workspace& ws) {
    if (!ws.has_model()) return;
    // With no edges selected the mean is 0, and judge_length refuses that default if it is
    // confirmed unchanged.
    const std::string shown = prompt_default(mean_rest_length(*ws.poly_current));
    const std::optional<double> length =
        ask_number("Specify Length of Selected Edges", "Set Length", shown, judge_length);
    // A length typed here also makes the edges rigid, unlike the one from select_tag_command.
    if (length) set_rest_length(*ws.poly_current, *length, true);
}

void set_tag_command(wxWindow* parent, Workspace& ws) {
    if (!ws.has_model()) return;
    const std::optional<std::string> name = ask_tag(parent, tag_names(*ws.poly_current));
    if (name) tag_selection(*ws.poly_current, *name);
}

void select_tag_command(Workspace& ws) {
    if (!ws.has_model()) return;
    const wxString answer = wxGetTextFromUser("input names", "Input Text", prompt_default(0), nullptr,
                                              wxDefaultCoord, wxDefaultCoord, true);
    // Only a length the rows can divide by; anything else changes nothing.
    const Verdict verdict = judge_length(answer.utf8_string());
    // Asks just once and shows no reason for a refusal. The default "0.000000" is itself refused,
    // so OK without typing changes nothing.
    if (verdict.action != Verdict::accept) return;
    message("%f, ", verdict.value);
    set_rest_length(*ws.poly_current, verdict.value, false);
}

void auto_assign_mv_command(wxWindow* parent, Workspace& ws) {
    if (!ws.has_model()) return;
    const std::optional<MvOptions> options = ask_mv_options(parent);
    // auto_assign_mv pushes the snapshot itself; another one here would add a second undo step.
    if (options) auto_assign_mv(ws, options->anneal, options->planarize);
}

}  // namespace plm
