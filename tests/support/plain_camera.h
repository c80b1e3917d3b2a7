// Camera matrices for tests of code that takes plain column-major matrices
// (element (row i, column j) at i + 4 j), built from their textbook forms.
#pragma once

#include <cmath>

#include "core/constants.h"
#include "files/projection.h"

namespace plm::test {

inline double& at(ColumnMajor4& a, int i, int j) { return a[static_cast<std::size_t>(i + 4 * j)]; }

inline ColumnMajor4 times(const ColumnMajor4& a, const ColumnMajor4& b) {
    ColumnMajor4 c{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                c[static_cast<std::size_t>(i + 4 * j)] +=
                    a[static_cast<std::size_t>(i + 4 * k)] * b[static_cast<std::size_t>(k + 4 * j)];
    return c;
}

// Right-handed rotation by `degrees` about `axis`.
inline ColumnMajor4 rotation(double degrees, vector3dT<double> axis) {
    axis = axis / axis.abs();
    const double t = degrees * pi / 180, c = std::cos(t), s = std::sin(t), k = 1 - c;
    ColumnMajor4 a = identity4();
    at(a, 0, 0) = axis.x * axis.x * k + c;
    at(a, 0, 1) = axis.x * axis.y * k - axis.z * s;
    at(a, 0, 2) = axis.x * axis.z * k + axis.y * s;
    at(a, 1, 0) = axis.y * axis.x * k + axis.z * s;
    at(a, 1, 1) = axis.y * axis.y * k + c;
    at(a, 1, 2) = axis.y * axis.z * k - axis.x * s;
    at(a, 2, 0) = axis.z * axis.x * k - axis.y * s;
    at(a, 2, 1) = axis.z * axis.y * k + axis.x * s;
    at(a, 2, 2) = axis.z * axis.z * k + c;
    return a;
}

inline ColumnMajor4 translation(const vector3dT<double>& t) {
    ColumnMajor4 a = identity4();
    at(a, 0, 3) = t.x;
    at(a, 1, 3) = t.y;
    at(a, 2, 3) = t.z;
    return a;
}

struct PlainCamera {
    ColumnMajor4 projection, modelview;
};

// Looks down -z at `target` from `distance`, the model first turned by
// `azimuth` about z and then tilted by `tilt` about -x; a 30 degree
// perspective frustum of square aspect.
inline PlainCamera oblique_camera(double tilt, double azimuth, double distance,
                                  const vector3dT<double>& target = {0, 0, 0}) {
    const double f = 1 / std::tan(15 * pi / 180), n = 0.2 * distance, far = 3 * distance;
    ColumnMajor4 p{};
    at(p, 0, 0) = f;
    at(p, 1, 1) = f;
    at(p, 2, 2) = (far + n) / (n - far);
    at(p, 3, 2) = -1;
    at(p, 2, 3) = 2 * far * n / (n - far);
    const ColumnMajor4 view = times(translation({0, 0, -distance}),
                                    times(rotation(tilt, {-1, 0, 0}), rotation(azimuth, {0, 0, 1})));
    return {p, times(view, translation(-target))};
}

}  // namespace plm::test
