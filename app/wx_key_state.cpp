/*
 * Polls wxGetKeyState afresh at each call and keeps nothing between calls, so a key pressed and
 * released between two polls goes unseen.
 */
#include "app/wx_key_state.h"

#include <wx/utils.h>

namespace plm {

bool WxKeyState::tab_down() const { return wxGetKeyState(WXK_TAB); }

bool WxKeyState::ctrl_down() const { return wxGetKeyState(WXK_CONTROL); }

HeldKeys read_held_keys() {
    HeldKeys k;
    k.space = wxGetKeyState(WXK_SPACE);
    k.enter = wxGetKeyState(WXK_RETURN);
    k.backspace = wxGetKeyState(WXK_BACK);
    // Letter keys have no WXK_ name; their code is the upper-case character.
    k.b = wxGetKeyState(wxKeyCode('B'));
    k.n = wxGetKeyState(wxKeyCode('N'));
    k.shift = wxGetKeyState(WXK_SHIFT);
    k.up = wxGetKeyState(WXK_UP);
    k.down = wxGetKeyState(WXK_DOWN);
    return k;
}

}  // namespace plm
