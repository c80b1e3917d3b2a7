#include "app/wx_key_state.h"

#include <wx/utils.h>

namespace plm {

bool WxKeyState::tab_down() const { return wxGetKeyState(WXK_TAB); }

bool WxKeyState::ctrl_down() const { return wxGetKeyState(WXK_CONTROL); }

}  // namespace plm
