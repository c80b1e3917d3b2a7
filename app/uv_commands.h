// What the UV commands do to the Workspace: Parameterize, Optimize UV and the
// four pattern generators (Voss corrugation, Miura-ori, waterbomb, Ron
// Resch), each from a plain record of its dialog's answers. The dialogs are
// in app/uv_dialogs.h; everything here runs without a window.
//
// A command that cannot run on the current model (no facets, no boundary or
// several boundary loops, a map without area, grids below 3) says why on the
// console and in its outcome, and leaves the model and the undo history as
// they were.
#pragma once

#include <string>

#include "app/workspace.h"
#include "pattern/uv_generators.h"

namespace plm {

// The "Boundary Position" choices in the order the dialog shows them:
// "&Original", "&XY projection", "&Circle", "&Square".
inline constexpr int kBoundaryChoices = 4;
// The boundary mode of a choice: 2, 3, 1, 0; the original boundary for any
// other index.
int boundary_mode_of_choice(int choice);

struct ParameterizeAnswers {
    int blend_slider = 0;     // 0..10, "DAP <----> DCP": the blend is a tenth of it
    int boundary_choice = 0;  // index of the radio choice
};

struct GeneratorAnswers {
    int grids = 16;
    int stretch_slider = 141;  // percent (Voss and Miura-ori only)
};
// The dialog's starting answers: 16 grids and 141 % for Voss and Miura-ori,
// 8 grids for waterbomb and Ron Resch.
GeneratorAnswers generator_defaults(UvPatternKind kind);

struct UvCommandOutcome {
    bool done = false;
    std::string refusal;  // why nothing was done, as the console said it
};

// Snapshot; the surface cut along its cut path (the boundary of the region
// flooded from the first facet when it has none) and flattened; the UV
// coordinates written.
UvCommandOutcome apply_parameterize(Workspace& ws, const ParameterizeAnswers& answers);
// The current model's map optimised in place (no snapshot).
UvCommandOutcome apply_optimize_uv(Workspace& ws);
// The current model flattened with its parameteriser's mode and blend (it
// keeps the new map), then a snapshot whose mesh becomes the pattern, and
// the conditions it needs switched on: develop and flat, for Ron Resch
// develop and stitch, with its coincident top vertices stitched.
UvCommandOutcome apply_generate(Workspace& ws, UvPatternKind kind, const GeneratorAnswers& answers);

}  // namespace plm
