// The key state read from the keyboard (wxGetKeyState). Under X11 Tab is read
// through the server's key map, so this needs an X display.
#pragma once

#include "app/key_state.h"

namespace plm {

class WxKeyState : public KeyState {
public:
    bool tab_down() const override;
    bool ctrl_down() const override;
};

}  // namespace plm
