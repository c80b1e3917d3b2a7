// Colours and shading of the views: the corner colour of folded facets, the
// selection and face-sign tints, and the fixed-function lighting constants.
#pragma once

#include <array>

#include "linalg/vector3d.h"

namespace plm {

// An RGB colour; channels above 1 are allowed (GL clamps them).
struct Rgb {
    double r = 0, g = 0, b = 0;

    Rgb operator+(const Rgb& o) const { return {r + o.r, g + o.g, b + o.b}; }
    Rgb operator-(const Rgb& o) const { return {r - o.r, g - o.g, b - o.b}; }
    Rgb operator*(double s) const { return {r * s, g * s, b * s}; }
    bool operator==(const Rgb&) const = default;
};

// The three colours a facet corner is blended from.
struct ShadeColors {
    Rgb shade_dark{0.47, 0.45, 0.30};   // tightly folded corners
    Rgb shade_paper{0.9, 0.9, 0.8};     // flat corners
    Rgb shade_light{1, 1, 1};           // where the light term blends to
};

// Colour of one facet corner: blends from shade_dark toward shade_paper by how
// open the corner is (at least 0.1), then toward shade_light by the light
// falling on the side shown. Not clamped.
Rgb shade_color(const ShadeColors& colors, bool front, double fold_sum, double fold_a, double fold_b,
                const vector3dT<double>& normal, const vector3dT<double>& light);

// A selected facet: halfway to red.
Rgb selected_tint(const Rgb& c);

// The layer-parity tint: blue up or down by the mountain-valley parity, and by
// the supplementary parity blue down or green up; black where either parity
// is unassigned.
Rgb face_sign_tint(const Rgb& c, int parity_mv, int parity_supp);

// Fixed-function lighting of facets (and of edges, where no light is on).
struct FacetLighting {
    static constexpr std::array<float, 4> model_ambient{1, 1, 1, 1};
    static constexpr std::array<float, 4> light_ambient{0, 0, 0, 1};
    static constexpr std::array<float, 4> light_diffuse{0, 0, 0, 1};
    // Negative: a broad highlight that darkens.
    static constexpr std::array<float, 4> light_specular{-0.2f, -0.2f, -0.2f, 1};
    static constexpr std::array<float, 4> light_position{0, 0, 1, 0};  // directional
    static constexpr std::array<float, 4> material_specular{1, 1, 1, 1};
    static constexpr std::array<float, 4> material_diffuse{0.75f, 0.75f, 0.75f, 1};
    static constexpr float shininess = 0.2f;
};

// Lighting of the tubes of the tensegrity drawing: light 0 ambient, lights 1
// and 2 from the front and the back.
struct TubeLighting {
    static constexpr std::array<float, 4> model_ambient{1, 1, 1, 1};
    static constexpr std::array<float, 4> light0_ambient{0.8f, 0.8f, 0.8f, 1};
    static constexpr std::array<float, 4> light0_specular{-0.8f, -0.8f, -0.8f, 1};
    static constexpr std::array<float, 4> light1_ambient{0, 0, 0, 1};
    static constexpr std::array<float, 4> light1_diffuse{0.1f, 0.1f, 0.1f, 1};
    static constexpr std::array<float, 4> light1_position{0, 0, 1, 0};
    static constexpr std::array<float, 4> light2_ambient{0, 0, 0, 1};
    static constexpr std::array<float, 4> light2_diffuse{-0.1f, -0.1f, -0.1f, 1};
    static constexpr std::array<float, 4> light2_position{0, 0, -1, 0};
    static constexpr Rgb tube_color{0.5, 0.5, 0.5};
};

}  // namespace plm
