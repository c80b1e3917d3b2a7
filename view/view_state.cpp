/*
 * Limits the current and the base tilt to one range.
 */
#include "view/view_state.h"

#include <algorithm>

namespace plm {

void ViewState::clamp_tilt() {
    tilt = std::clamp(tilt, min_tilt, max_tilt);
    tilt_base = std::clamp(tilt_base, min_tilt, max_tilt);
}

}  // namespace plm
