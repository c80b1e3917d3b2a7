#include "app/dialog_modal.h"

namespace plm {

DialogModal::DialogModal(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog") {
    // Button events rise to the dialog, so this also takes the buttons the
    // caller adds later.
    Bind(wxEVT_BUTTON, &DialogModal::on_button, this);
}

DialogModal::~DialogModal() = default;

void DialogModal::on_button(wxCommandEvent& event) { EndModal(event.GetId()); }

}  // namespace plm
