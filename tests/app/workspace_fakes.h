// Keys, clocks and console capture for the headless Workspace tests.
#pragma once

#include <chrono>
#include <iterator>
#include <memory>
#include <string>

#include "app/clock.h"
#include "app/key_state.h"
#include "app/workspace.h"
#include "core/messages.h"

namespace plm::test {

struct FakeKeys : KeyState {
    bool tab = false;
    bool ctrl = false;
    bool tab_down() const override { return tab; }
    bool ctrl_down() const override { return ctrl; }
};

struct FakeClock : Clock {
    std::chrono::steady_clock::time_point steady{};
    std::chrono::system_clock::time_point wall{};
    std::chrono::steady_clock::time_point steady_now() const override { return steady; }
    std::chrono::system_clock::time_point wall_now() const override { return wall; }
};

// Collects console output while alive.
class CaptureMessages {
public:
    CaptureMessages()
        : old_(set_message_sink([this](const std::string& t) { text += t; })) {}
    ~CaptureMessages() { set_message_sink(old_); }
    CaptureMessages(const CaptureMessages&) = delete;
    CaptureMessages& operator=(const CaptureMessages&) = delete;
    std::string text;

private:
    MessageSink old_;
};

// A Workspace and its list of models, with the model appended as the only
// snapshot and made current.
struct WorkspaceModels {
    Workspace ws;

    Model& add(const Model& m) {
        ws.polyhedra.emplace_back(m);
        ws.poly_current = std::prev(ws.polyhedra.end());
        return ws.polyhedra.back();
    }
    Model& current() { return *ws.poly_current; }
    int index_of_current() const {
        return static_cast<int>(std::distance(ws.polyhedra.begin(),
                                              std::list<Model>::const_iterator(ws.poly_current)));
    }
};

// The same with fake keys and clock.
struct WorkspaceRig : WorkspaceModels {
    std::shared_ptr<FakeKeys> keys = std::make_shared<FakeKeys>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();

    WorkspaceRig() {
        ws.keys = keys;
        ws.clock = clock;
    }
};

}  // namespace plm::test
