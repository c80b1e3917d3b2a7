/*
 * Builds and combines 4x4 double matrices on the CPU, in a layout GL can load directly. The
 * builders start from the identity and overwrite the entries that differ; where a divisor would be
 * zero, the rotation and projection builders return the identity instead. Matrices act on column
 * vectors, so in a product the right factor is applied first, which look_at_matrix relies on.
 * Nothing is kept between calls.
 */
#include "view/mat4.h"

#include <cmath>

#include "core/constants.h"

namespace plm {

Mat4 Mat4::identity() {
    Mat4 a;
    for (int i = 0; i < 4; ++i) a(i, i) = 1;
    return a;
}

Mat4 Mat4::transposed() const {
    Mat4 t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) t(i, j) = (*this)(j, i);
    return t;
}

// The sums go into a fresh matrix, so assigning the product back to one of the operands is fine.
Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 c;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a(i, k) * b(k, j);
            c(i, j) = s;
        }
    return c;
}

vector3dT<double> transform_point(const Mat4& a, const vector3dT<double>& p) {
    double r[4];
    for (int i = 0; i < 4; ++i) r[i] = a(i, 0) * p.x + a(i, 1) * p.y + a(i, 2) * p.z + a(i, 3);
    // For affine matrices w is 1 and the division changes nothing; after perspective_matrix w is
    // the distance in front of the eye.
    if (r[3] != 0) return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
    return {r[0], r[1], r[2]};
}

vector3dT<double> transform_direction(const Mat4& a, const vector3dT<double>& d) {
    return {a(0, 0) * d.x + a(0, 1) * d.y + a(0, 2) * d.z,
            a(1, 0) * d.x + a(1, 1) * d.y + a(1, 2) * d.z,
            a(2, 0) * d.x + a(2, 1) * d.y + a(2, 2) * d.z};
}

Mat4 scale_matrix(double x, double y, double z) {
    Mat4 a = Mat4::identity();
    a(0, 0) = x;
    a(1, 1) = y;
    a(2, 2) = z;
    return a;
}

Mat4 translation_matrix(const vector3dT<double>& t) {
    Mat4 a = Mat4::identity();
    a(0, 3) = t.x;
    a(1, 3) = t.y;
    a(2, 3) = t.z;
    return a;
}

Mat4 rotation_matrix(double angle, const vector3dT<double>& axis) {
    const double len = axis.abs();
    // Written as a negated comparison so that a NaN length is caught as well as zero.
    if (!(len > 0) || !std::isfinite(len)) return Mat4::identity();
    const vector3dT<double> n = axis / len;
    const double t = angle * pi / 180;
    const double c = std::cos(t), s = std::sin(t), k = 1 - c;
    Mat4 a = Mat4::identity();
    // Rotation about the unit axis n. For 90 degrees about z, c = 0, s = 1 and k = 1, so a(0, 1) =
    // -1 and a(1, 0) = 1: the x axis goes to y.
    a(0, 0) = n.x * n.x * k + c;
    a(0, 1) = n.x * n.y * k - n.z * s;
    a(0, 2) = n.x * n.z * k + n.y * s;
    a(1, 0) = n.y * n.x * k + n.z * s;
    a(1, 1) = n.y * n.y * k + c;
    a(1, 2) = n.y * n.z * k - n.x * s;
    a(2, 0) = n.z * n.x * k - n.y * s;
    a(2, 1) = n.z * n.y * k + n.x * s;
    a(2, 2) = n.z * n.z * k + c;
    return a;
}

Mat4 perspective_matrix(double fovy, double aspect, double z_near, double z_far) {
    const double half = fovy / 2 * pi / 180;
    const double depth = z_far - z_near;
    const double sine = std::sin(half);
    if (depth == 0 || sine == 0 || aspect == 0) return Mat4::identity();
    const double cotangent = std::cos(half) / sine;
    Mat4 a = Mat4::identity();
    a(0, 0) = cotangent / aspect;
    a(1, 1) = cotangent;
    // Maps the near plane to -1 and the far plane to 1 after the divide. With near 1 and far 3 the
    // entries are -2 and -3: z = -1 gives -1 over w = 1, z = -3 gives 3 over w = 3.
    a(2, 2) = -(z_far + z_near) / depth;
    a(3, 2) = -1;
    a(2, 3) = -2 * z_near * z_far / depth;
    // The identity's 1 must go, or w would be 1 - z instead of -z.
    a(3, 3) = 0;
    return a;
}

Mat4 ortho_matrix(double left, double right, double bottom, double top, double z_near, double z_far) {
    if (left == right || bottom == top || z_near == z_far) return Mat4::identity();
    Mat4 a = Mat4::identity();
    a(0, 0) = 2 / (right - left);
    a(1, 1) = 2 / (top - bottom);
    a(2, 2) = -2 / (z_far - z_near);
    a(0, 3) = -(right + left) / (right - left);
    a(1, 3) = -(top + bottom) / (top - bottom);
    a(2, 3) = -(z_far + z_near) / (z_far - z_near);
    return a;
}

namespace {
// GLU's normalisation: a zero vector is left as it is.
vector3dT<double> unit_or_zero(const vector3dT<double>& v) {
    const double len = v.abs();
    return len > 0 ? v / len : v;
}
}  // namespace

Mat4 look_at_matrix(const vector3dT<double>& eye, const vector3dT<double>& center,
                    const vector3dT<double>& up) {
    const vector3dT<double> forward = unit_or_zero(center - eye);
    const vector3dT<double> side = unit_or_zero(forward.cross(up));
    // Already of unit length when side and forward are, since they are perpendicular.
    const vector3dT<double> upward = side.cross(forward);
    Mat4 a = Mat4::identity();
    for (int j = 0; j < 3; ++j) {
        a(0, j) = side(j);
        a(1, j) = upward(j);
        a(2, j) = -forward(j);
    }
    // The eye is moved to the origin first, then the axes are turned.
    return a * translation_matrix(-eye);
}

Mat4 to_mat4(const Matrix& a) {
    Mat4 r = Mat4::identity();
    if (!PLM_ASSERT(a.row == 4 && a.col == 4)) return r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r(i, j) = a(static_cast<std::size_t>(i), static_cast<std::size_t>(j));
    return r;
}

}  // namespace plm
