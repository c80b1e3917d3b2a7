/*
 * Builds the UV commands' dialogs and turns what the user enters into plain answer records. The
 * add functions fill an empty dialog and return pointers to its input controls. The ask functions
 * create the dialog on the stack, run it modally and read those controls only after OK. The
 * controls belong to the dialog, so their pointers are good only while it exists.
 */
#include "app/uv_dialogs.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

namespace plm {

namespace {

// The dialog as parent deletes the text, so the bare new needs no matching delete.
wxStaticText* label(wxDialog& dialog, const char* text) { return new wxStaticText(&dialog, wxID_ANY, text); }

// The "&OK" / "&Cancel" row below the controls; the sizer sizes the dialog
// and OK takes the focus.
void finish(wxDialog& dialog, wxBoxSizer* sizer) {
    // The stock ids wxID_OK and wxID_CANCEL let wxDialog end the modal loop by itself, so no
    // handlers are bound here.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(&dialog, wxID_OK, "&OK");
    row->Add(ok, 0, wxALL, 5);
    row->Add(new wxButton(&dialog, wxID_CANCEL, "&Cancel"), 0, wxALL, 5);
    sizer->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // The fit measures what the sizer holds at this moment, so finish has to come after the last
    // control is added. The dialog owns the sizer from here on.
    dialog.SetSizerAndFit(sizer);
    ok->SetFocus();
}

}  // namespace

std::string generator_title(UvPatternKind kind) {
    switch (kind) {
    case UvPatternKind::voss: return "Generate Voss Corrugation";
    case UvPatternKind::miura: return "Generate Miura-Ori";
    case UvPatternKind::waterbomb: return "Generate Waterbomb Pattern";
    case UvPatternKind::resch: return "Generate Ron Resch Pattern";
    }
    // Reached only with a value outside the four enumerators; the title is then empty.
    return {};
}

ParameterizeControls add_parameterize_controls(wxDialog& dialog) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    ParameterizeControls c;
    sizer->Add(label(dialog, "DAP <----> DCP"), 0, wxALIGN_CENTER_HORIZONTAL);
    // Whole steps from 0 to 10, starting at 0; position 7 stands for a blend of 0.7.
    c.blend = new wxSlider(&dialog, wxID_ANY, 0, 0, 10, wxDefaultPosition, wxDefaultSize,
                           wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_LABELS);
    sizer->Add(c.blend, 0, wxALIGN_CENTER_HORIZONTAL);
    // The selected index goes out as boundary_choice, so this order must match
    // boundary_mode_of_choice: "&Circle" is index 2 and means mode 1.
    const wxString choices[kBoundaryChoices] = {"&Original", "&XY projection", "&Circle", "&Square"};
    c.boundary = new wxRadioBox(&dialog, wxID_ANY, "Boundary Position", wxDefaultPosition, wxDefaultSize,
                                kBoundaryChoices, choices, kBoundaryChoices, wxRA_SPECIFY_COLS);
    sizer->Add(c.boundary, 0, wxALIGN_CENTER_HORIZONTAL);
    finish(dialog, sizer);
    return c;
}

GeneratorControls add_generator_controls(wxDialog& dialog, UvPatternKind kind) {
    const GeneratorAnswers start = generator_defaults(kind);
    const bool stretched = kind == UvPatternKind::voss || kind == UvPatternKind::miura;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    GeneratorControls c;
    sizer->Add(label(dialog, stretched ? "Number of Grids" : "Number of Grids?"), 0, wxALIGN_CENTER_HORIZONTAL);
    // The range 4 to 128 keeps the answer above the grid counts that the generators refuse.
    c.grids = new wxSpinCtrl(&dialog, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 4,
                             128, start.grids);
    sizer->Add(c.grids, 0, wxALIGN_CENTER_HORIZONTAL);
    if (stretched) {
        sizer->Add(label(dialog, "Stretch Scale in %"), 0, wxALIGN_CENTER_HORIZONTAL);
        // Percent, from 100 to 500; the control exists only for the two stretched patterns,
        // otherwise c.stretch stays null.
        c.stretch = new wxSlider(&dialog, wxID_ANY, start.stretch_slider, 100, 500, wxDefaultPosition, wxDefaultSize,
                                 wxSL_HORIZONTAL | wxSL_LABELS);
        sizer->Add(c.stretch, 0, wxALIGN_CENTER_HORIZONTAL);
    }
    finish(dialog, sizer);
    return c;
}

std::optional<ParameterizeAnswers> ask_parameterize(wxWindow* parent) {
    wxDialog dialog(parent, wxID_ANY, "Parameterize");
    const ParameterizeControls c = add_parameterize_controls(dialog);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return ParameterizeAnswers{c.blend->GetValue(), c.boundary->GetSelection()};
}

std::optional<GeneratorAnswers> ask_generator(wxWindow* parent, UvPatternKind kind) {
    wxDialog dialog(parent, wxID_ANY, wxString::FromUTF8(generator_title(kind)));
    const GeneratorControls c = add_generator_controls(dialog, kind);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    // Starting from the defaults gives stretch_slider a value even for waterbomb and Ron Resch,
    // whose dialogs have no such slider.
    GeneratorAnswers a = generator_defaults(kind);
    a.grids = c.grids->GetValue();
    if (c.stretch) a.stretch_slider = c.stretch->GetValue();
    return a;
}

}  // namespace plm
