// What the parameter commands do to the current model: the limit, weight and
// precision sliders, reference points, target angles and rest lengths of the
// selected edges, tags, stitching, pinning and the mountain/valley
// reassignment; with the conversions and the answer checks of their dialogs.
//
// The dialogs themselves are in app/parameter_dialogs.h; everything here runs
// without a window. Functions taking the Workspace push their own undo
// snapshot where the command has one and then work on the new current model.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/workspace.h"
#include "linalg/vector3d.h"
#include "model/model.h"

namespace plm {

// ---- sliders ----

// Whole degrees on a slider: the nearest degree, held within [lo, hi].
int slider_degrees(double radians, int lo, int hi);
// Per mille on a slider: truncated toward zero, held within [lo, hi].
int slider_permil(double value, int lo, int hi);
// Radians of a slider's degrees.
double slider_radians(int degrees);

enum class SliderCommand { thin_limit, flat_limit, force_density, triangulation_flexibility, precision };

struct Slider {
    std::string label;
    int min = 0;
    int max = 0;
    int value = 0;
};

struct SliderForm {
    std::string title;
    std::vector<Slider> sliders;  // in the order shown
};

// The dialog of a slider command, with the model's current values.
SliderForm slider_form(SliderCommand command, const Model& m);
// Writes the slider values (in the form's order) into the model: the edge
// parameters reach every half-edge; the precision goes to the solver too.
void apply_slider_values(SliderCommand command, Model& m, const std::vector<int>& values);

// ---- text answers ----

// A number in the C locale with nothing but blanks around it; no value for
// anything else, infinities and NaN included.
std::optional<double> parse_number(std::string_view text);

// What a prompt does with one answer.
struct Verdict {
    enum Action { stop, ask_again, accept } action = stop;
    double value = 0;
    std::string why;  // shown before asking again; empty asks again silently
};
// Target angle in degrees: empty stops, anything but a finite number asks again.
Verdict judge_angle(std::string_view answer);
// Rest length: as the angle, and 0 or less asks again with the reason.
Verdict judge_length(std::string_view answer);

// The "%f" text of a prompt's default.
std::string prompt_default(double value);

// Running mean over the selected half-edges (0 without any).
double mean_target_angle_degrees(const Model& m);
double mean_rest_length(const Model& m);

// The answer in degrees becomes the target fold angle of every selected
// half-edge and its pair.
void set_target_angle(Model& m, double degrees);
// Rest length of every selected half-edge and its pair; with `make_rigid`
// they become rigid too. Lengths that are not finite or not above 0 are
// refused (false, no change): the length rows divide by them.
bool set_rest_length(Model& m, double length, bool make_rigid);

// ---- reference points, tags ----

// A coordinate field: its number, 0 when it does not hold a finite one.
double coordinate_value(std::string_view text);
// Add Ref Pt: one reference vertex at p (snapshot taken before the dialog).
void add_reference_point(Model& m, const vector3dT<double>& p);

// Names of the model's tags, ascending.
std::vector<std::string> tag_names(const Model& m);
// Tags the selected half-edges, facets and vertices with `name`; an empty
// name tags nothing (false).
bool tag_selection(Model& m, const std::string& name);

// ---- stitches, pins, mountain and valley ----

// Stitch Overlapped Verts: stitches between the vertices that agree to
// `digits` decimals (snapshot taken before the dialog).
void stitch_overlapped(Model& m, int digits);
// Snapshot; every boundary vertex pinned to a reference copy.
void pin_boundary(Workspace& ws);
// Snapshot; every selected vertex stitched to a new reference vertex at its
// position.
void pin_selected(Workspace& ws);
// Snapshot; the Fix Stitch switch toggled. Stitches between two mesh
// vertices are welded with it; pins to reference vertices stay stitches.
void toggle_fix_stitch(Workspace& ws);
// Snapshot; crease types and targets from the current fold angles.
void auto_assign_mv(Workspace& ws, bool anneal, bool planarize);
// Snapshot; layer parity, the angle-sum targets and the edge forces anew.
void activate_mv(Workspace& ws);

}  // namespace plm
