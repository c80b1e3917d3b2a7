// The modelview factors of the repeated copies of a tessellated form.
#pragma once

#include <cstddef>
#include <vector>

#include "model/model.h"
#include "view/mat4.h"

namespace plm {

// Copies grow as 5^frames; frames past this many are not repeated.
inline constexpr std::size_t max_repeat_frames = 3;

// One matrix per combination of steps -2..+2 of every frame, the first frame's
// step varying fastest. Frames naming a missing vertex are left out. Empty
// when there is no usable frame.
std::vector<Mat4> repeat_copy_matrices(const Model& model);

}  // namespace plm
