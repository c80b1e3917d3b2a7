/*
 * Answers two yes/no questions from the mode and the condition switches alone, keeping no state;
 * in the first, a mode without a condition of its own falls through to true.
 */
#include "view/render_gates.h"

namespace plm {

using Opt = ConstraintOptions;

bool diagram_drawn(DiagramMode mode, const ConditionArray& c) {
    switch (mode) {
        case DiagramMode::crease_pattern: return c[Opt::develop] || c[Opt::develop_robust];
        case DiagramMode::flat_layout: return c[Opt::flat];
        case DiagramMode::force_diagram:
            return c[Opt::tensegrity] || c[Opt::shaky] || c[Opt::bending] || c[Opt::gravity];
        case DiagramMode::folded_form:
        case DiagramMode::uv_view: break;
    }
    return true;
}

bool uses_locked_background(DiagramMode mode, const ConditionArray& c) {
    // The folded form and the UV view give false here even while lengths are locked.
    return c[Opt::lock_lengths] && (mode == DiagramMode::crease_pattern || mode == DiagramMode::flat_layout ||
                                     mode == DiagramMode::force_diagram);
}

}  // namespace plm
