// What the discretisation commands do: Discretize Angle, k-D lattice,
// Discretize Length and Developablize (their operations are in pattern/).
//
// Each command asks through DiscretizeQuestions, which the main window
// answers with its dialogs (app/discretize_dialogs.h) and the tests with
// scripts, then applies from a plain record of the answers. Without a
// current model a command returns at once and asks nothing. Every command
// that changes the model is one undo step; answers that give no usable
// values are asked again (or the command stops) with the model and the
// history untouched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_canvases.h"
#include "app/menu_commands.h"
#include "app/workspace.h"

namespace plm {

// The "kD-lattice" dialog's answers: the grid count and the name of the
// chosen lattice, "" when none was chosen (the coordinate axes).
struct LatticeChoice {
    int grids = 8;
    std::string name;
};

// The two answers of Discretize Length.
struct LengthSteps {
    double unit = 1;
    int division = 2;  // steps per doubling
};

class DiscretizeQuestions {
public:
    virtual ~DiscretizeQuestions() = default;
    // "Discretize Angle": the slider's division after OK.
    virtual std::optional<int> angle_division() = 0;
    // "kD-lattice": after OK.
    virtual std::optional<LatticeChoice> lattice() = 0;
    // A one-line prompt: the text typed, "" when cancelled.
    virtual std::string prompt(const std::string& message, const std::string& caption,
                               const std::string& default_text) = 0;
    // Why the prompts come again.
    virtual void explain(const std::string& caption, const std::string& text) = 0;
};

// ---- answers ----

// Discretize Length's answers: an empty unit stops; a unit that is a finite
// number above 0 with a division that is a number of at least 1 (truncated
// toward zero, within int) is taken; anything else asks both again, with a
// reason when the numbers parse but give no lengths.
struct LengthVerdict {
    enum Action { stop, ask_again, accept } action = stop;
    LengthSteps steps;
    std::string why;
};
LengthVerdict judge_length_steps(std::string_view unit, std::string_view division);

// Developablize's count: a whole number in base 10 (blanks around allowed).
struct CountVerdict {
    enum Action { stop, ask_again, accept } action = stop;
    std::int64_t count = 0;
};
CountVerdict judge_singularity_count(std::string_view answer);

// ---- applied from the answers ----

// A snapshot; in the copy every facet's corner targets in steps of
// pi/division; then the Constraints menu's switches as `menu` shows them
// with "Fix Intrinsic Angle" on, without a snapshot of their own, so one
// undo takes back targets and switch. False (nothing done) without a model
// or for a division below 3.
bool discretize_angle(Workspace& ws, int division, ConstraintMenu menu, CommandCanvases& canvases);

// The geometry brought up to date, a snapshot, the copy snapped to the
// lattice, the switches into it and its rows rebuilt. False, before any
// snapshot, when the model has no extent to divide.
bool kd_lattice(Workspace& ws, const LatticeChoice& choice);

// The geometry brought up to date, a snapshot, and the copy's rest lengths
// discretised. False (nothing done) for steps that give no lengths.
bool discretize_length(Workspace& ws, const LengthSteps& steps);

// On the current model (the command took its snapshot already): design mode
// at once (as the next key poll would make it), developability and the
// attractors on, the switches into the model, and the singular vertices
// reduced to `keep` (a negative count keeps them all).
void developablize(Workspace& ws, std::int64_t keep);

// ---- the commands, asking first ----
// Each returns whether it changed the model.

bool discretize_angle_command(Workspace& ws, DiscretizeQuestions& ask, const ConstraintMenu& menu,
                              CommandCanvases& canvases);
bool kd_lattice_command(Workspace& ws, DiscretizeQuestions& ask);
// Both prompts, again until the answers are usable or the first is empty.
bool discretize_length_command(Workspace& ws, DiscretizeQuestions& ask);
// The snapshot first, then the prompt until a whole number or an empty
// answer (which ends the command and leaves the snapshot).
bool developablize_command(Workspace& ws, DiscretizeQuestions& ask);

}  // namespace plm
