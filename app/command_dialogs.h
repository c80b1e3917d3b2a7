// The button dialogs of the Tool menu and of Stitch Overlapped Verts: what
// they hold, and what their answers mean.
#pragma once

class wxDialog;
class wxSlider;

namespace plm {

// "Elements to Select": the line select_kind_question above the buttons
// "&Vert", "&Edge", "&Face" and "&Aux" in one row, the focus on "&Vert".
inline constexpr const char* select_kind_question = "Choose the kind of element the Select tool picks:";
void add_select_kind_buttons(wxDialog& dialog);
// The Select tool's element kind for the id that ended the dialog: 1 vertex,
// 2 edge, 3 facet, 4 overlay; 1 for any other end (the close box).
int select_kind_of_button(int id);

// "Precision": the button "&Ok: Precision->" beside a slider of decimals
// (0..21, starting at 7), which is returned.
wxSlider* add_stitch_precision_controls(wxDialog& dialog);

}  // namespace plm
