/*
 * Computes facet colours as plain arithmetic on RGB values, leaving any clamping to the consumer.
 */
#include "view/shading.h"

#include <algorithm>

#include "core/constants.h"

namespace plm {

Rgb shade_color(const ShadeColors& colors, bool front, double fold_sum, double fold_a, double fold_b,
                const vector3dT<double>& normal, const vector3dT<double>& light) {
    // A full turn gives 1. The back sees the rest of two turns: a sum of 3 pi gives 1.5, capped to
    // 1 in front, but 0.5 behind.
    double x = fold_sum / two_pi;
    if (!front) x = 2 - x;
    x = std::min(x, 1.0);
    const double sign = front ? -1 : 1;
    // A fold of +pi brings this to 0 in front, while behind it is capped at 1.
    const double a = std::min(1 + sign * fold_a / pi, 1.0);
    const double b = std::min(1 + sign * fold_b / pi, 1.0);
    const double w = std::max(std::min(x, (a + b) / 2), 0.1);
    const double l = normal.dot(light);
    // With unit vectors, a normal along the light gives 1 in front and 0 behind.
    const double e = front ? (l + 1) / 2 : (1 - l) / 2;
    return colors.shade_dark + (colors.shade_paper - colors.shade_dark) * w +
           (colors.shade_light - colors.shade_paper) * e;
}

Rgb selected_tint(const Rgb& c) { return {0.5 * c.r + 0.5, 0.5 * c.g, 0.5 * c.b}; }

Rgb face_sign_tint(const Rgb& c, int parity_mv, int parity_supp) {
    if (parity_mv == 0 || parity_supp == 0) return {0, 0, 0};
    Rgb out = c + Rgb{0, 0, parity_mv > 0 ? 0.5 : -0.5};
    // The supplementary parity lowers blue, not green, when negative.
    out = out + (parity_supp > 0 ? Rgb{0, 0.5, 0} : Rgb{0, 0, -0.5});
    return out;
}

}  // namespace plm
