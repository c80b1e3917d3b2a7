/*
 * Multiplies points and directions by column-major 4x4 matrices; ndc_point adds the perspective
 * division to what clip_coords gives.
 */
#include "files/projection.h"

namespace plm {

namespace {

std::array<double, 4> multiply(const ColumnMajor4& a, const std::array<double, 4>& v) {
    std::array<double, 4> r{};
    // Row i takes every fourth element from i on: row 1 is a[1], a[5], a[9], a[13].
    for (int i = 0; i < 4; ++i) r[i] = a[i] * v[0] + a[i + 4] * v[1] + a[i + 8] * v[2] + a[i + 12] * v[3];
    return r;
}

}  // namespace

ColumnMajor4 identity4() {
    ColumnMajor4 a{};
    a[0] = a[5] = a[10] = a[15] = 1;
    return a;
}

std::array<double, 4> clip_coords(const ColumnMajor4& projection, const ColumnMajor4& modelview,
                                  const vector3dT<double>& p, double w) {
    return multiply(projection, multiply(modelview, {p.x, p.y, p.z, w}));
}

vector3dT<double> ndc_point(const ColumnMajor4& projection, const ColumnMajor4& modelview,
                            const vector3dT<double>& p) {
    // w = 1 lets the translation column of the modelview act on the point.
    const std::array<double, 4> c = clip_coords(projection, modelview, p, 1);
    return {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
}

}  // namespace plm
