// What drives the continuous solve, without any window: which idle events
// work, which model may be stepped, and the key timer that folds, unfolds,
// smooths, nudges and pushes while a key is held.
#pragma once

#include <functional>

#include "view/topology_stamp.h"

namespace plm {

class Workspace;

// Three of every four idle events work and ask for more. The fourth rests:
// it asks for the next one at once while the model is being stepped (work
// is pending), and otherwise lets the event loop wait, so that the program
// does not keep a core busy when there is nothing to step.
class IdleCounter {
public:
    int count = 0;
    bool stepped = false;  // the last working event stepped a model
    // Counts one idle event; true when it is one that works.
    bool next() { return count++ % 4 != 0; }
    // Whether the event just counted asks for another at once.
    bool more(bool worked) const { return worked || stepped; }
};

// The current model when it can be stepped: it has vertices and passes the
// consistency check. The check runs again only when the model or its
// connectivity changed, so a broken model is reported once, not on every
// idle event.
class ModelGate {
public:
    Model* workable(Workspace& ws);

private:
    TopologyStamp checked_;
    bool ok_ = false;
};

// The model's part of one working idle cycle: the geometry refreshed if it
// is stale, one solve step, then the 2D layouts when something shows them
// and they are stale. False (nothing done) without a workable model.
bool run_cycle(Workspace& ws, ModelGate& gate, bool layout_shown);

// The keys as held at the moment of a tick.
struct HeldKeys {
    bool space = false;
    bool enter = false;
    bool backspace = false;
    bool b = false;
    bool n = false;
    bool shift = false;
    bool up = false;
    bool down = false;

    bool folding() const { return space || enter; }
    bool unfolding() const { return b || backspace; }
};

// The 50 ms key timer. One press of a fold, unfold or nudge key is one undo
// step, and its step factor grows while the key stays down.
class KeyTimer {
public:
    int tick_count = 0;
    double key_acceleration = 1.0;  // 1 between presses; +0.25 per tick that acted
    // Uniform integers in 0..32767. The C library's rand is masked to that
    // range: its own range is far wider on most systems.
    std::function<int()> random15;
    // Re-centres the force diagram; called while `shaky` folds.
    std::function<void()> center_force_view;

    KeyTimer();

    // One tick. Every eighth tick rests and returns false (the timer event is
    // then passed on); the others act on the current model when the folded
    // view has the keyboard focus, each acting key group ending in its own
    // solve step.
    bool tick(Workspace& ws, ModelGate& gate, const HeldKeys& keys, bool folded_has_focus);

private:
    // The start of a fold or unfold tick: keys polled, a snapshot on the
    // first tick of a press, forces cleared.
    Model& begin_press(Workspace& ws);
    // A random direction inside the unit ball, from 15-bit draws.
    void random_direction(double u[3]);
};

}  // namespace plm
