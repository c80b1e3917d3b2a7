// Numeric constants shared by every library.
#pragma once

#include <numbers>

namespace plm {

inline constexpr double pi = std::numbers::pi;
inline constexpr double two_pi = 2 * std::numbers::pi;

}  // namespace plm
