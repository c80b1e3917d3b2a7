/*
 * Asks each question of the file commands with a short modal dialog and maps the id that ended it
 * to a plain value. Each function builds a dialog on the stack, lets lay_out fill and size it, and
 * compares the id from ShowModal. Closing the box matches no button and so counts as a no or as
 * cancelled.
 */
#include "app/question_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/slider.h>

#include <initializer_list>
#include <utility>

#include "app/dialog_modal.h"

namespace plm {

namespace {

// The dialog's buttons in one row, the first one focused; `extra` follows them.
void lay_out(DialogModal& d, std::initializer_list<std::pair<int, const char*>> buttons, wxWindow* extra = nullptr) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    wxButton* first = nullptr;
    for (const auto& [id, label] : buttons) {
        auto* b = new wxButton(&d, id, label);
        if (!first) first = b;
        row->Add(b);
    }
    if (extra) row->Add(extra);
    d.SetSizerAndFit(row);
    // Focus is set explicitly because an extra control such as the weld slider is created before
    // the buttons.
    if (first) first->SetFocus();
}

}  // namespace

WeldOptions ask_weld(wxWindow* parent) {
    DialogModal d(parent, "Weld coincident vertices?");
    auto* digits = new wxSlider(&d, wxID_ANY, 7, 2, 21, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL | wxSL_LABELS);
    lay_out(d, {{wxID_NO, "&No thanks"}, {wxID_YES, "&Yes: Precision->"}}, digits);
    const int answer = d.ShowModal();
    // The slider value is returned even when the answer is no, so the flag has to be tested first.
    return {answer == wxID_YES, digits->GetValue()};
}

bool ask_facet_border(wxWindow* parent) {
    DialogModal d(parent, "Duplicate Facet Border?");
    lay_out(d, {{wxID_NO, "&No"}, {wxID_YES, "&Yes"}});
    return d.ShowModal() == wxID_YES;
}

RenderMode ask_render_mode(wxWindow* parent) {
    DialogModal d(parent, "Chose Render Mode");
    lay_out(d, {{render_view_only, "&View Only"}, {render_with_orthographic_views, "&View + Authographic"}});
    // Both button ids lie above wxID_HIGHEST, so wxID_CANCEL falls through to the default.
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
