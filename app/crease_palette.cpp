/*
 * Builds two rows of buttons and ends the modal dialog with the edge code of the button that was
 * pressed. The caller passes that result through crease_type_after_palette, which keeps the
 * earlier type when no button was used. The dialog, as parent, owns the buttons; the member
 * pointers serve to recognise them in on_button.
 */
#include "app/crease_palette.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "model/elements.h"

namespace plm {

DialogPalette::DialogPalette(wxWindow* parent, const wxString& title, const wxString& name)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, name) {
    main_sizer = new wxBoxSizer(wxVERTICAL);
    row_main = new wxBoxSizer(wxHORIZONTAL);
    row_supplementary = new wxBoxSizer(wxHORIZONTAL);
    auto button = [this](wxBoxSizer* row, const char* label) {
        auto* b = new wxButton(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                               "button");
        row->Add(b, 0, 0, 0);
        return b;
    };
    mount = button(row_main, "&Mount");
    valley = button(row_main, "&Valley");
    crease = button(row_main, "&Crease");
    triang = button(row_main, "&Triang");
    mount_supplementary = button(row_supplementary, "M&ount Supplementary");
    valley_supplementary = button(row_supplementary, "V&alley Supplementary");
    // A window manager may not show the title: the dialog says what it asks.
    main_sizer->Add(new wxStaticText(this, wxID_ANY, crease_type_question), 0, wxALL, 5);
    main_sizer->Add(row_main, 0, 0, 0);
    main_sizer->Add(row_supplementary, 0, 0, 0);
    // Command events rise from a button to its parent, so one binding on the dialog serves all
    // six.
    Bind(wxEVT_BUTTON, &DialogPalette::on_button, this);
    crease->SetFocus();
    SetSizer(main_sizer);
    main_sizer->Fit(this);
}

DialogPalette::~DialogPalette() = default;

void DialogPalette::on_button(wxCommandEvent& event) {
    const wxObject* source = event.GetEventObject();
    // This starting value is also the answer for "&Crease", which has no branch below.
    int code = edge_unassigned;
    if (source == mount) code = edge_mountain;
    else if (source == valley) code = edge_valley;
    else if (source == mount_supplementary) code = edge_supp_mountain;
    else if (source == valley_supplementary) code = edge_supp_valley;
    else if (source == triang) code = edge_flat;
    EndModal(code);
}

int crease_type_after_palette(int result, int previous) {
    // The test takes one unbroken span of codes, so a code the palette returns must lie inside it
    // or the choice is dropped.
    return result >= edge_mountain && result <= edge_unassigned ? result : previous;
}

}  // namespace plm
