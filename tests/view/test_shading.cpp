// Corner shading and tints, from the blend formula worked by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "core/constants.h"
#include "view/shading.h"

using namespace plm;

namespace {

void expect_rgb(const Rgb& a, const Rgb& b, double eps = 1e-12) {
    EXPECT_NEAR(a.r, b.r, eps);
    EXPECT_NEAR(a.g, b.g, eps);
    EXPECT_NEAR(a.b, b.b, eps);
}

TEST(ShadeColor, DefaultColoursTable) {
    const vector3dT<double> light = vector3dT<double>(-1, 2, 5).normalized();
    const vector3dT<double> across = light.cross({1, 0, 0}).normalized();
    struct Case {
        bool front;
        double fold;
        vector3dT<double> normal;
        Rgb colour;
    };
    const Case cases[] = {
        {true, 0, light, {1, 1, 1}},
        {true, 0, across, {0.95, 0.95, 0.9}},
        {true, 0.99 * pi, across, {0.563, 0.545, 0.45}},  // w clamps to 0.1
        {false, 0, light, {0.9, 0.9, 0.8}},
        {false, 0, -light, {1, 1, 1}},
        {false, -0.99 * pi, across, {0.563, 0.545, 0.45}},  // a mountain closes the back
    };
    for (const Case& c : cases) {
        expect_rgb(shade_color(ShadeColors{}, c.front, two_pi, c.fold, c.fold, c.normal, light), c.colour);
    }
}

TEST(ShadeColor, AngleSumBelowFlatDarkensAndOpenCornersStayPaper) {
    const ShadeColors k;
    const vector3dT<double> n{0, 0, 1};
    // A cone point with half the flat angle sum: w = 0.5 on the front.
    const Rgb half = shade_color(k, true, pi, 0, 0, n, {1, 0, 0});
    expect_rgb(half, k.shade_dark + (k.shade_paper - k.shade_dark) * 0.5 + (k.shade_light - k.shade_paper) * 0.5);
    // A valley opens the back (a > 1 is clamped): the back shows paper.
    const Rgb back = shade_color(k, false, two_pi, 0.5 * pi, 0.5 * pi, n, n);
    expect_rgb(back, k.shade_paper);
}

TEST(Tints, SelectedAndFaceSign) {
    expect_rgb(selected_tint({0.2, 0.4, 0.6}), {0.6, 0.2, 0.3});
    const Rgb c{0.5, 0.5, 0.5};
    struct Case {
        int mv, supp;
        Rgb colour;
    };
    const Case cases[] = {
        {1, 1, {0.5, 1.0, 1.0}},
        {1, -1, {0.5, 0.5, 0.5}},   // the second term lowers blue again
        {-1, -1, {0.5, 0.5, -0.5}},
        {-1, 1, {0.5, 1.0, 0.0}},
        {0, 1, {0, 0, 0}},
        {1, 0, {0, 0, 0}},
    };
    for (const Case& t : cases) expect_rgb(face_sign_tint(c, t.mv, t.supp), t.colour);
}

}  // namespace
