// Plicatize and Tensegritize: the answers of their dialogs as plain records,
// and what the commands do to the Workspace and its current model, without
// a window. The dialogs are in app/pattern_dialogs.h.
//
// Both run only on a model they can work on: one with facets, finite
// positions, a sound mesh and at least one crease. Otherwise they say why
// (console and PatternOutcome::why) and leave the model and the history as
// they were. Each command is one undo step.
#pragma once

#include <string>

#include "app/command_canvases.h"
#include "app/workspace.h"
#include "pattern/equal_tension.h"
#include "pattern/vertex_motifs.h"

namespace plm {

// "Choose Patterns": the motif button pressed and the controls beside it.
struct PlicatizeChoice {
    VertexPatternKind kind = VertexPatternKind::twist;
    bool stitch = false;         // stitch neighbouring sector vertices
    bool stitch_bottom = false;  // shown, and has no effect
    bool clockwise = false;      // the motif on the reversed orientation
    bool nega = false;           // the motif on the mirror image
    int slider = 32;             // 1..40
};

// The motif scale of a slider value: value times 0.025 (1 gives 0.025, 40 gives 1).
double motif_scale(int slider);

// What a pattern command did.
struct PatternOutcome {
    bool applied = false;
    std::string why;  // when not applied with a model there: the reason, as the console printed it
};

// Why a pattern command cannot work on m; empty when it can. Runs the
// consistency check, which reports what it finds.
std::string pattern_input_fault(Model& m);

// Plicatize: the time stamp; the current model's geometry refreshed and its
// forces cleared; a snapshot; the copy cut along its cut path, the switches
// applied; the motif generated (on the reversed orientation with
// "clockwise", on the mirror image with "nega", both undone afterwards);
// design mode with developability, no overlap and overfold avoidance on, the
// switches applied again, the 2D layouts; the crease-pattern canvas
// re-centred. Nothing without a current model.
PatternOutcome plicatize(Workspace& ws, const PlicatizeChoice& choice, CommandCanvases& canvases);

// Tensegritize: the time stamp; the geometry; a snapshot; the copy truncated
// and grouped by `mode`; the tensegrity mode on and mountain/valley following
// off, the numbering, the switches applied; one solve step; the force canvas
// re-centred. Nothing without a current model.
PatternOutcome tensegritize(Workspace& ws, EqualTensionMode mode, CommandCanvases& canvases);

}  // namespace plm
