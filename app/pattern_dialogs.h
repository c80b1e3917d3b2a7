// The dialogs of Plicatize ("Choose Patterns") and Tensegritize ("Equal
// Tension Constraints"): their controls, and what their answers mean. Each is
// ended by one of its buttons; any other end (the close box) is no answer.
#pragma once

#include <optional>

#include "app/pattern_commands.h"

class wxCheckBox;
class wxDialog;
class wxSlider;
class wxWindow;

namespace plm {

// The controls of "Choose Patterns" beside its motif buttons.
struct PatternControls {
    wxCheckBox* stitch = nullptr;
    wxCheckBox* stitch_bottom = nullptr;
    wxCheckBox* clockwise = nullptr;
    wxCheckBox* nega = nullptr;
    wxSlider* scale = nullptr;
};
// The buttons "&Star", "&Curly Star", "T&wist" (focused) and "&Truncated",
// the check boxes "stitch", "stitch bottom", "clockwise" and "nega"
// (unchecked) and a slider from 1 to 40 at 32, in one row.
PatternControls add_pattern_controls(wxDialog& dialog);
// The answer of the dialog ended with `id`: none unless a motif button ended it.
std::optional<PlicatizeChoice> plicatize_choice(const PatternControls& controls, int id);
// "Choose Patterns" shown over `parent` and answered.
std::optional<PlicatizeChoice> ask_plicatize(wxWindow* parent);

// The buttons "&None" (focused), "&Edge Based", "&Face Based" and "&Star Loop", in one row.
void add_tension_buttons(wxDialog& dialog);
// The rule of the button with `id`; none for any other end.
std::optional<EqualTensionMode> tension_mode_of_button(int id);
// "Equal Tension Constraints" shown over `parent` and answered.
std::optional<EqualTensionMode> ask_tensegritize(wxWindow* parent);

}  // namespace plm
