// The questions of the file commands: modal dialogs of one row of buttons,
// whichever button is pressed ends them (the close box gives wxID_CANCEL).
#pragma once

#include <wx/defs.h>

#include "app/file_commands_ui.h"
#include "app/file_types.h"

class wxWindow;

namespace plm {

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
