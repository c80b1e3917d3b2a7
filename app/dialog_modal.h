// A modal dialog that any button ends, with the button's id as the result of
// ShowModal. The caller adds its own buttons and controls after construction.
#pragma once

#include <wx/dialog.h>

namespace plm {

class DialogModal : public wxDialog {
public:
    DialogModal(wxWindow* parent, const wxString& title);
    ~DialogModal() override;

    void on_button(wxCommandEvent& event);
};

}  // namespace plm
