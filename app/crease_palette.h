// The crease palette: the line crease_type_question above six buttons, one
// per crease kind; the dialog's result is the EdgeType the assign tool then
// writes.
#pragma once

#include <wx/dialog.h>

class wxBoxSizer;
class wxButton;

namespace plm {

inline constexpr const char* crease_type_question = "Choose the crease type the Assign MV tool gives:";

class DialogPalette : public wxDialog {
public:
    wxBoxSizer* main_sizer = nullptr;
    wxBoxSizer* row_main = nullptr;
    wxBoxSizer* row_supplementary = nullptr;
    wxButton* mount = nullptr;
    wxButton* valley = nullptr;
    wxButton* crease = nullptr;
    wxButton* triang = nullptr;
    wxButton* mount_supplementary = nullptr;
    wxButton* valley_supplementary = nullptr;

    // The keyboard focus starts on "&Crease", so Space picks an unassigned crease.
    DialogPalette(wxWindow* parent, const wxString& title, const wxString& name);
    ~DialogPalette() override;

    // Ends the dialog with the EdgeType of the button; 5 for any other.
    void on_button(wxCommandEvent& event);
};

// The crease type after the palette closed with `result`: a crease code, or
// the previous type when the dialog was closed without one (the close box
// gives the cancel id, which is no crease code).
int crease_type_after_palette(int result, int previous);

}  // namespace plm
