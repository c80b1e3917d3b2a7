/*
 * Asks the discretisation commands' questions through modal wxWidgets dialogs and turns the
 * answers into plain values. The two form questions build a FormDialog on the stack, add their
 * controls from top to bottom, and read them after show() reports OK, while the dialog still
 * exists. Cancelling a form gives nullopt, whereas the text prompt reports it as an empty string.
 * Text crosses between std::string and wxString as UTF-8.
 */
#include "app/discretize_dialogs.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "pattern/lattice_snap.h"

namespace plm {

namespace {

// Bytes that are not valid UTF-8 give an empty wxString.
wxString text(const std::string& s) { return wxString::FromUTF8(s); }

// A modal dialog of the slider-dialog form; the controls go into `sizer`.
struct FormDialog {
    wxDialog dialog;
    wxBoxSizer* sizer;

    FormDialog(wxWindow* parent, const char* title)
        : dialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog"),
          sizer(new wxBoxSizer(wxVERTICAL)) {}

    void add_label(const char* label) {
        sizer->Add(new wxStaticText(&dialog, wxID_STATIC, label), 0, wxALIGN_CENTER_HORIZONTAL);
    }
    void add(wxWindow* control) { sizer->Add(control, 0, wxALIGN_CENTER_HORIZONTAL); }

    // The "&OK" / "&Cancel" row, the focus on OK; true when it ends with OK.
    bool show() {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* ok = new wxButton(&dialog, wxID_OK, "&OK");
        row->Add(ok, 0, wxALL, 5);
        row->Add(new wxButton(&dialog, wxID_CANCEL, "&Cancel"), 0, wxALL, 5);
        sizer->Add(row, 0, wxALIGN_CENTER | wxALL, 5);
        // The dialog owns the sizer from here on and takes its size from the contents, so every
        // control must have been added before show().
        dialog.SetSizerAndFit(sizer);
        ok->SetFocus();
        return dialog.ShowModal() == wxID_OK;
    }
};

}  // namespace

std::optional<int> WxDiscretizeQuestions::angle_division() {
    FormDialog form(parent_, "Discretize Angle");
    form.add_label("division");
    // Starts at 8, which means steps of pi/8 or 22.5 degrees; the lower end, 3, is the smallest
    // division discretize_angle accepts.
    auto* slider = new wxSlider(&form.dialog, wxID_ANY, 8, 3, 32, wxDefaultPosition, wxSize(260, -1),
                                wxSL_HORIZONTAL | wxSL_LABELS);
    form.add(slider);
    if (!form.show()) return std::nullopt;
    return slider->GetValue();
}

std::optional<LatticeChoice> WxDiscretizeQuestions::lattice() {
    FormDialog form(parent_, "kD-lattice");
    form.add_label("Number of Grids");
    auto* grids = new wxSpinCtrl(&form.dialog, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxSP_ARROW_KEYS, 4, 128, 8);
    form.add(grids);
    form.add_label("Dimension");
    wxArrayString names;
    for (std::string_view name : lattice_names) names.Add(text(std::string(name)));
    // Nothing chosen at first; OK then takes the coordinate axes.
    auto* choice = new wxChoice(&form.dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, names);
    form.add(choice);
    if (!form.show()) return std::nullopt;
    // Without a selection the string is empty, which LatticeChoice reads as the coordinate axes.
    return LatticeChoice{grids->GetValue(), choice->GetStringSelection().utf8_string()};
}

std::string WxDiscretizeQuestions::prompt(const std::string& message, const std::string& caption,
                                          const std::string& default_text) {
    // OK on an empty field also returns "", so callers cannot tell it from Cancel.
    return wxGetTextFromUser(text(message), text(caption), text(default_text), nullptr, wxDefaultCoord,
                             wxDefaultCoord, true)
        .utf8_string();
}

void WxDiscretizeQuestions::explain(const std::string& caption, const std::string& why) {
    wxMessageBox(text(why), text(caption), wxOK | wxICON_WARNING);
}

}  // namespace plm
