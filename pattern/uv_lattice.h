// The frame the UV-fitted patterns are laid in: the box of a source's UV
// map, as the UV view shows it (turned by the model's uv_rotation), and the
// lattice points of the Voss and Miura-ori patterns in it.
#pragma once

#include <string>

#include "linalg/vector3d.h"
#include "model/model.h"

namespace plm {

// The box of the map in the view's frame and the turn back to UV.
struct UvFrame {
    double x0 = 0, y0 = 0;  // the box's low corner
    double W = 0, H = 0;    // its width and height, both > 0
    double cos_b = 1, sin_b = 0;

    // (u, v) of a point (x, y) of the box's frame.
    double u(double x, double y) const { return x * cos_b - y * sin_b; }
    double v(double x, double y) const { return x * sin_b + y * cos_b; }
};

// The frame of m's UV box (bbox_uv as last computed). Empty `why` when the
// box has a finite, positive width and height; otherwise why not, and the
// frame is not to be used.
UvFrame uv_frame(const Model& m, std::string* why);

// Lattice point (i, j) of the Voss corrugation: (x0 + (i + shift) dx,
// y0 + (j + shift) dy) in the box frame, turned to UV by m's uv_rotation, at
// height ((i mod 2) + (j mod 2)) depth. Returns (u, v, height).
vector3dT<double> voss_lattice_point(double i, double j, double dx, double dy, double depth, double shift,
                                     double x0, double y0, const Model& m);

// Lattice point (i, j) of the Miura-ori: x0 + (i + shift) dx + (j mod 2)
// offset, y0 + (j + shift) dy, height -((i + j) mod 2) depth, turned to UV
// as above. Returns (u, v, height).
vector3dT<double> miura_lattice_point(double i, double j, double dx, double dy, double depth, double offset,
                                      double shift, double x0, double y0, const Model& m);

}  // namespace plm
