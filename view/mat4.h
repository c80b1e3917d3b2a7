// 4x4 matrices in OpenGL's layout, and the matrices of the fixed-function
// calls the views use, so the camera can be computed without a GL context
// (the SVG export reads the same numbers).
#pragma once

#include <array>

#include "linalg/dense.h"
#include "linalg/vector3d.h"

namespace plm {

// Column-major: element (row i, column j) at i + 4 j, as glLoadMatrixd takes it.
struct Mat4 {
    std::array<double, 16> m{};

    static Mat4 identity();
    double& operator()(int i, int j) { return m[static_cast<std::size_t>(i + 4 * j)]; }
    double operator()(int i, int j) const { return m[static_cast<std::size_t>(i + 4 * j)]; }
    const double* data() const { return m.data(); }
    Mat4 transposed() const;
};

Mat4 operator*(const Mat4& a, const Mat4& b);

// (x, y, z, 1) mapped and divided by w (w = 0 leaves the quotient undivided).
vector3dT<double> transform_point(const Mat4& a, const vector3dT<double>& p);
// (x, y, z, 0) mapped.
vector3dT<double> transform_direction(const Mat4& a, const vector3dT<double>& d);

// glScaled.
Mat4 scale_matrix(double x, double y, double z);
// glTranslated.
Mat4 translation_matrix(const vector3dT<double>& t);
// glRotated: `angle` degrees about `axis`, right-handed; a zero axis gives the identity.
Mat4 rotation_matrix(double angle, const vector3dT<double>& axis);
// gluPerspective; the identity for a zero depth range, angle or aspect.
Mat4 perspective_matrix(double fovy, double aspect, double z_near, double z_far);
// glOrtho; the identity for an empty box.
Mat4 ortho_matrix(double left, double right, double bottom, double top, double z_near, double z_far);
// gluLookAt; a zero view or side direction stays zero, as GLU leaves it.
Mat4 look_at_matrix(const vector3dT<double>& eye, const vector3dT<double>& center,
                    const vector3dT<double>& up);
// A 4x4 dense matrix of the model (repeat transforms).
Mat4 to_mat4(const Matrix& a);

}  // namespace plm
