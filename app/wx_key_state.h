// The key state read from the keyboard (wxGetKeyState). Under X11 Tab is read
// through the server's key map, so this needs an X display.
#pragma once

#include "app/idle_loop.h"
#include "app/key_state.h"

namespace plm {

class WxKeyState : public KeyState {
public:
    bool tab_down() const override;
    bool ctrl_down() const override;
};

// The keys the key timer acts on, as held now.
HeldKeys read_held_keys();

}  // namespace plm
