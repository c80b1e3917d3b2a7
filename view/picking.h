// Picking with the mouse: the canvas's diagram drawn again in GL selection
// mode inside a small window region, and the hits turned into the selection.
#pragma once

#include <optional>

#include "linalg/vector2d.h"
#include "model/model.h"
#include "model/selection.h"
#include "view/view_switches.h"

namespace plm {

class pliGLCanvas;

// The selection as it was before a tool's picks, for the undo step of an
// edit: taken by the first pick that changes the selection, or, when none
// did, at the snapshot. A pick that changes nothing (a toggling pick that
// hits nothing) so takes no record: that is a walk over every element.
// The record is of the selection as the pick reads it, its bytes made to
// follow the lists (apply_selection).
class SelectionBefore {
public:
    void keep(const Model& m) {
        if (!record_) record_ = record_selection(m);
    }
    bool kept() const { return record_.has_value(); }
    const SelectionRecord& of(const Model& m) {
        keep(m);
        return *record_;
    }

private:
    std::optional<SelectionRecord> record_;
};

// Picks elements of `kind` in the rectangle p0-p1 (window pixels, y down) of
// the canvas's diagram of `model`, which must be the canvas's current model.
// nearest: only the nearest hit; enclosed: what lies wholly inside; neither:
// whatever is crossed. toggle flips the picked elements, otherwise they
// replace the selection (a miss clears it). Returns whether anything of the
// kind was picked. What is not drawn cannot be picked. The model is numbered
// first when its connectivity moved since the canvas last numbered it.
// `before`, when given, keeps the selection just before the pick changes it.
bool pick(pliGLCanvas& canvas, Model& model, const vector2dT& p0, const vector2dT& p1, PickKind kind,
          bool toggle, bool nearest, bool enclosed, SelectionBefore* before = nullptr);

// The nearest element of `kind` in a square around the point (pick_half_size).
bool pick_at(pliGLCanvas& canvas, Model& model, const vector2dT& point, PickKind kind, bool toggle,
             SelectionBefore* before = nullptr);

}  // namespace plm
