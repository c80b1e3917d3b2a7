// The keys the solve loop polls, behind an interface so that the Workspace
// never calls window code.
#pragma once

namespace plm {

class KeyState {
public:
    virtual ~KeyState() = default;
    virtual bool tab_down() const = 0;
    virtual bool ctrl_down() const = 0;
};

// No keyboard at all: every key is up.
class NoKeys : public KeyState {
public:
    bool tab_down() const override { return false; }
    bool ctrl_down() const override { return false; }
};

}  // namespace plm
