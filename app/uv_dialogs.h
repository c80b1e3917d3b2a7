// The dialogs of the UV commands: "Parameterize" and the four "Generate ..."
// dialogs, each giving its answers after OK (nothing after Cancel, Escape or
// the close box). The commands themselves are in app/uv_commands.h.
#pragma once

#include <optional>
#include <string>

#include "app/uv_commands.h"

class wxDialog;
class wxRadioBox;
class wxSlider;
class wxSpinCtrl;
class wxWindow;

namespace plm {

// The dialog titles: "Generate Voss Corrugation", "Generate Miura-Ori",
// "Generate Waterbomb Pattern", "Generate Ron Resch Pattern".
std::string generator_title(UvPatternKind kind);

// The controls of each dialog, added to an empty dialog and laid out with
// its "&OK" and "&Cancel" row (OK has the focus): for the layout tests.
struct ParameterizeControls {
    wxSlider* blend = nullptr;
    wxRadioBox* boundary = nullptr;
};
ParameterizeControls add_parameterize_controls(wxDialog& dialog);
struct GeneratorControls {
    wxSpinCtrl* grids = nullptr;
    wxSlider* stretch = nullptr;  // Voss and Miura-ori only
};
GeneratorControls add_generator_controls(wxDialog& dialog, UvPatternKind kind);

std::optional<ParameterizeAnswers> ask_parameterize(wxWindow* parent);
std::optional<GeneratorAnswers> ask_generator(wxWindow* parent, UvPatternKind kind);

}  // namespace plm
