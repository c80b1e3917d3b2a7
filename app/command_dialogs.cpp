#include "app/command_dialogs.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

namespace plm {

namespace {

// Ids of their own: the toolkit gives the close box the meaning of a button
// with the OK or the cancel id.
int select_kind_button_id(int kind) { return wxID_HIGHEST + 100 + kind; }

}  // namespace

void add_select_kind_buttons(wxDialog& dialog) {
    // A window manager may not show the title: the dialog says what it asks.
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(&dialog, wxID_ANY, select_kind_question), 0, wxALL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    wxButton* first = nullptr;
    int kind = 1;
    for (const char* label : {"&Vert", "&Edge", "&Face", "&Aux"}) {
        auto* button = new wxButton(&dialog, select_kind_button_id(kind++), label, wxDefaultPosition, wxDefaultSize,
                                    0, wxDefaultValidator, "button");
        row->Add(button);
        if (!first) first = button;
    }
    column->Add(row);
    dialog.SetSizerAndFit(column);
    first->SetFocus();
}

int select_kind_of_button(int id) {
    for (int kind = 1; kind <= 4; ++kind)
        if (id == select_kind_button_id(kind)) return kind;
    return 1;
}

wxSlider* add_stitch_precision_controls(wxDialog& dialog) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxButton(&dialog, wxID_ANY, "&Ok: Precision->"), 0, wxALIGN_CENTER_VERTICAL);
    auto* slider = new wxSlider(&dialog, wxID_ANY, 7, 0, 21, wxDefaultPosition, wxSize(260, -1),
                                wxSL_HORIZONTAL | wxSL_LABELS);
    row->Add(slider, 0, wxALIGN_CENTER_VERTICAL);
    dialog.SetSizerAndFit(row);
    return slider;
}

}  // namespace plm
