// The parameter commands with their dialogs: each asks, then applies through
// app/parameter_commands.h. A dialog changes nothing unless it ends with OK;
// every command returns at once, with no dialog and no snapshot, when the
// Workspace has no current model.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/parameter_commands.h"
#include "app/workspace.h"

class wxWindow;

namespace plm {

// ---- the dialogs alone ----

// The slider dialog of a form: the values in the form's order after OK.
std::optional<std::vector<int>> ask_slider_values(wxWindow* parent, const SliderForm& form);

// "Input Coordinate xyz": three fields; after OK their texts.
std::optional<std::vector<std::string>> ask_coordinates(wxWindow* parent);

// A one-line prompt (no parent) asked until `judge` accepts the answer or the
// answer is empty; a reason for asking again is shown first.
std::optional<double> ask_number(const std::string& message, const std::string& caption,
                                 const std::string& default_text, Verdict (*judge)(std::string_view));

// "Set Tags": a name typed or chosen from `names`, after OK.
std::optional<std::string> ask_tag(wxWindow* parent, const std::vector<std::string>& names);

struct MvOptions {
    bool anneal = false;
    bool planarize = false;
};
// "Option for MV Reassignment", after OK.
std::optional<MvOptions> ask_mv_options(wxWindow* parent);

// ---- the commands ----

// Thin Limit, Flat Limit, Max Force Density Prop, Triang Weight, Set Precision.
void slider_command(wxWindow* parent, Workspace& ws, SliderCommand command);
// Add Ref Pt: the snapshot comes first, so a cancelled dialog still leaves one.
void add_ref_point_command(wxWindow* parent, Workspace& ws);
void set_target_angle_command(Workspace& ws);
void set_length_command(Workspace& ws);
void set_tag_command(wxWindow* parent, Workspace& ws);
// Select Tag: one answer, taken as the rest length of the selected edges.
void select_tag_command(Workspace& ws);
// Auto Assign MV: the snapshot only after OK.
void auto_assign_mv_command(wxWindow* parent, Workspace& ws);

}  // namespace plm
