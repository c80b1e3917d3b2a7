// Length scale shared by the condition rows.
#pragma once

#include "model/geometry.h"
#include "model/model.h"

namespace plm {

// 1/hm: rows scaled by it read the same on a sheet of any size. hm is floored so
// that a model with a zero-length edge (hm 0) or no edges (0/0) still gets finite
// rows; a real sheet's harmonic mean is far above the floor.
inline double inverse_length_scale(const Model& model) {
    constexpr double min_length = 1e-10;
    const double hm = get_harmonic_mean_length(model);
    return 1.0 / (hm > min_length ? hm : min_length);
}

}  // namespace plm
