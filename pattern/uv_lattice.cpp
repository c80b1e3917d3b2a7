#include "pattern/uv_lattice.h"

#include <cmath>

#include "pattern/miura_ori.h"

namespace plm {

namespace {

// The turn from the view's frame back to UV: minus the view's rotation.
void turn_back(const Model& m, double& c, double& s) {
    const double b = std::atan2(-m.uv_rotation.second, m.uv_rotation.first);
    c = std::cos(b);
    s = std::sin(b);
}

vector3dT<double> in_uv(const Model& m, double x, double y, double height) {
    double c = 1, s = 0;
    turn_back(m, c, s);
    return {x * c - y * s, x * s + y * c, height};
}

}  // namespace

UvFrame uv_frame(const Model& m, std::string* why) {
    UvFrame f;
    f.W = m.bbox_uv.max.x - m.bbox_uv.min.x;
    f.H = m.bbox_uv.max.y - m.bbox_uv.min.y;
    f.x0 = m.bbox_uv.min.x;
    f.y0 = m.bbox_uv.min.y;
    turn_back(m, f.cos_b, f.sin_b);
    // An empty box (never computed) has minus infinity for its size; a map
    // of one point or one line has none.
    const bool sound = std::isfinite(f.W) && std::isfinite(f.H) && f.W > 0 && f.H > 0 && std::isfinite(f.x0) &&
                       std::isfinite(f.y0);
    if (why) *why = sound ? std::string() : "the UV map has no area to lay a pattern on";
    return f;
}

vector3dT<double> voss_lattice_point(double i, double j, double dx, double dy, double depth, double shift,
                                     double x0, double y0, const Model& m) {
    return in_uv(m, x0 + (i + shift) * dx, y0 + (j + shift) * dy, (mod2(i) + mod2(j)) * depth);
}

vector3dT<double> miura_lattice_point(double i, double j, double dx, double dy, double depth, double offset,
                                      double shift, double x0, double y0, const Model& m) {
    // The folded Miura-ori sheet read with rows and columns exchanged, every
    // odd row shifted back by one column: its zigzag offset is dx + offset
    // and its odd rows lie at -depth.
    const MiuraSpacing sheet{dy, dx, dx + offset, -depth};
    const vector3dT<double> p = miura_ori_node(sheet, j, i - mod2(j));
    return in_uv(m, x0 + shift * dx + p.y, y0 + shift * dy + p.x, p.z);
}

}  // namespace plm
