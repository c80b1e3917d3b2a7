#include "app/question_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/slider.h>

namespace plm {

QuestionDialog::QuestionDialog(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog"),
      row_(new wxBoxSizer(wxHORIZONTAL)) {
    // Every button ends the dialog with its own id, whatever that id is.
    Bind(wxEVT_BUTTON, &QuestionDialog::on_button, this);
}

wxButton* QuestionDialog::add_button(int id, const wxString& label) {
    auto* b = new wxButton(this, id, label);
    row_->Add(b);
    return b;
}

void QuestionDialog::finish() { SetSizerAndFit(row_); }

void QuestionDialog::on_button(wxCommandEvent& event) { EndModal(event.GetId()); }

WeldOptions ask_weld(wxWindow* parent) {
    QuestionDialog d(parent, "Weld coincident vertices?");
    wxButton* no = d.add_button(wxID_NO, "&No thanks");
    d.add_button(wxID_YES, "&Yes: Precision->");
    auto* digits = new wxSlider(&d, wxID_ANY, 7, 2, 21, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL | wxSL_LABELS);
    d.row()->Add(digits);
    d.finish();
    no->SetFocus();
    const int answer = d.ShowModal();
    return {answer == wxID_YES, digits->GetValue()};
}

bool ask_facet_border(wxWindow* parent) {
    QuestionDialog d(parent, "Duplicate Facet Border?");
    wxButton* no = d.add_button(wxID_NO, "&No");
    d.add_button(wxID_YES, "&Yes");
    d.finish();
    no->SetFocus();
    return d.ShowModal() == wxID_YES;
}

RenderMode ask_render_mode(wxWindow* parent) {
    QuestionDialog d(parent, "Chose Render Mode");
    wxButton* view = d.add_button(render_view_only, "&View Only");
    d.add_button(render_with_orthographic_views, "&View + Authographic");
    d.finish();
    view->SetFocus();
    switch (d.ShowModal()) {
    case render_view_only:
        return RenderMode::view_only;
    case render_with_orthographic_views:
        return RenderMode::with_orthographic_views;
    default:
        return RenderMode::cancelled;
    }
}

}  // namespace plm
