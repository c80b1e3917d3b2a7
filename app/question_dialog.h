// A modal dialog of buttons in one row: whichever button is pressed ends it,
// and its id is what ShowModal returns (the close box gives wxID_CANCEL).
// The questions of the file commands are built on it.
#pragma once

#include <wx/dialog.h>

#include "app/file_commands_ui.h"
#include "app/file_types.h"

class wxButton;
class wxSizer;

namespace plm {

class QuestionDialog : public wxDialog {
public:
    QuestionDialog(wxWindow* parent, const wxString& title);

    // A button of the row; ids must be distinct.
    wxButton* add_button(int id, const wxString& label);
    wxSizer* row() const { return row_; }
    // Fits the dialog to the row.
    void finish();

private:
    wxSizer* row_;
    void on_button(wxCommandEvent& event);
};

// Button ids of "Chose Render Mode".
enum RenderModeButton : int {
    render_view_only = wxID_HIGHEST + 1,
    render_with_orthographic_views,
};

// "Weld coincident vertices?": "&No thanks" (wxID_NO, focused),
// "&Yes: Precision->" (wxID_YES) and a precision slider from 2 to 21 at 7.
WeldOptions ask_weld(wxWindow* parent);
// "Duplicate Facet Border?": "&No" (wxID_NO, focused) or "&Yes" (wxID_YES).
bool ask_facet_border(wxWindow* parent);
// "Chose Render Mode": "&View Only" (focused) or "&View + Authographic".
RenderMode ask_render_mode(wxWindow* parent);

}  // namespace plm
