// What a canvas needs from the application that owns it: the current model,
// the switches, and four operations the canvas cannot do itself.
#pragma once

#include <array>

#include "model/constraints/constraint.h"
#include "view/view_switches.h"

class wxKeyEvent;

namespace plm {

class Model;

class CanvasHost {
public:
    virtual ~CanvasHost() = default;

    // The model every canvas draws; null when there is none.
    virtual Model* current_model() = 0;
    virtual const ViewSwitches& view_switches() const = 0;
    // The condition switches (lock_lengths, develop, bending, ...).
    virtual const std::array<bool, ConstraintOptions::count>& condition_switches() const = 0;

    // Makes a copy of the current model current, so the next edit can be undone.
    virtual void push_snapshot() = 0;
    // One solve step of the current model; false when it failed.
    virtual bool step() = 0;
    // Redraws every canvas at once.
    virtual void repaint_views() = 0;
    // A key typed in a canvas, for the application's key commands.
    virtual void key_command(wxKeyEvent& event) = 0;
};

}  // namespace plm
