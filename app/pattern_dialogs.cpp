/*
 * Builds the two pattern dialogs and turns the button that ended each one into a typed answer.
 * Button tables pair a label with a letter, and a button's id is its table index added to a base,
 * so the id ShowModal returns leads back to the row and its letter. The controls are laid out
 * first, the dialog runs, and only then are the check boxes and the slider read, while the dialog
 * object still exists. An id outside the table's range gives no answer.
 */
#include "app/pattern_dialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/slider.h>

#include <iterator>

#include "app/dialog_modal.h"

namespace plm {

namespace {

// Ids of their own: the toolkit gives the close box the meaning of a button
// with the OK or the cancel id.
constexpr int motif_id_base = wxID_HIGHEST + 300;
// Must stay clear of the motif ids: four motif buttons take offsets 300 to 303 above wxID_HIGHEST,
// and these take 320 to 323.
constexpr int tension_id_base = wxID_HIGHEST + 320;

// The letter is cast straight to the enum the dialog answers with, so it has to equal that
// enumerator's value.
struct Labelled {
    const char* label;
    char letter;
};
constexpr Labelled motif_buttons[] = {{"&Star", 'v'}, {"&Curly Star", 'c'}, {"T&wist", 't'}, {"&Truncated", 's'}};
constexpr Labelled tension_buttons[] = {{"&None", 'n'}, {"&Edge Based", 'e'}, {"&Face Based", 'f'}, {"&Star Loop", 's'}};

// A row of buttons numbered from `base` in one horizontal sizer inside a
// vertical one; the button `focus` gets the keyboard focus.
template <size_t N>
wxBoxSizer* button_row(wxDialog& dialog, const Labelled (&buttons)[N], int base, size_t focus) {
    // The row is not attached to the dialog yet; fit_row does that once everything has been added.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (size_t k = 0; k < N; ++k) {
        auto* b = new wxButton(&dialog, base + int(k), buttons[k].label, wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "button");
        row->Add(b);
        if (k == focus) b->SetFocus();
    }
    return row;
}

// Call it last: the dialog is sized to what the row holds at this moment, so a control added later
// would not be counted.
void fit_row(wxDialog& dialog, wxBoxSizer* row) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row);
    dialog.SetSizerAndFit(column);
}

wxCheckBox* check_box(wxDialog& dialog, wxBoxSizer* row, const char* label) {
    auto* box = new wxCheckBox(&dialog, wxID_ANY, label);
    row->Add(box, 0, wxALIGN_CENTER_VERTICAL);
    return box;
}

}  // namespace

PatternControls add_pattern_controls(wxDialog& dialog) {
    dialog.SetSize(256, 128);
    // Index 2 is "T&wist", the same motif PlicatizeChoice starts with.
    wxBoxSizer* row = button_row(dialog, motif_buttons, motif_id_base, 2);
    PatternControls c;
    c.stitch = check_box(dialog, row, "stitch");
    c.stitch_bottom = check_box(dialog, row, "stitch bottom");
    c.clockwise = check_box(dialog, row, "clockwise");
    c.nega = check_box(dialog, row, "nega");
    c.scale = new wxSlider(&dialog, wxID_ANY, 32, 1, 40);
    row->Add(c.scale, 0, wxALIGN_CENTER_VERTICAL);
    fit_row(dialog, row);
    return c;
}

std::optional<PlicatizeChoice> plicatize_choice(const PatternControls& controls, int id) {
    // With id = motif_id_base + 2, k is 2 and the letter is 't'. wxID_CANCEL lies below the base,
    // so k is negative and there is no answer.
    const int k = id - motif_id_base;
    if (k < 0 || k >= int(std::size(motif_buttons))) return std::nullopt;
    PlicatizeChoice c;
    c.kind = VertexPatternKind(motif_buttons[k].letter);
    c.stitch = controls.stitch->GetValue();
    c.stitch_bottom = controls.stitch_bottom->GetValue();
    c.clockwise = controls.clockwise->GetValue();
    c.nega = controls.nega->GetValue();
    c.slider = controls.scale->GetValue();
    return c;
}

std::optional<PlicatizeChoice> ask_plicatize(wxWindow* parent) {
    DialogModal dialog(parent, "Choose Patterns");
    const PatternControls controls = add_pattern_controls(dialog);
    // The dialog owns the controls, so their values are read here, before it goes out of scope.
    return plicatize_choice(controls, dialog.ShowModal());
}

void add_tension_buttons(wxDialog& dialog) { fit_row(dialog, button_row(dialog, tension_buttons, tension_id_base, 0)); }

std::optional<EqualTensionMode> tension_mode_of_button(int id) {
    const int k = id - tension_id_base;
    if (k < 0 || k >= int(std::size(tension_buttons))) return std::nullopt;
    return EqualTensionMode(tension_buttons[k].letter);
}

std::optional<EqualTensionMode> ask_tensegritize(wxWindow* parent) {
    DialogModal dialog(parent, "Equal Tension Constraints");
    add_tension_buttons(dialog);
    return tension_mode_of_button(dialog.ShowModal());
}

}  // namespace plm
