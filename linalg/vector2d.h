// 2-vector value type for crease-pattern and screen coordinates.
#pragma once

#include <cmath>

#include "core/assert.h"

namespace plm {

// A pair of doubles with arithmetic by value, indexed access that checks its range, and in-place
// normalisation and rotation. Both subscript forms go through `operator()`, so a bad index is
// handled in one place: a read yields 0.0, a write lands in a per-thread scratch value.
struct vector2dT {
    double x = 0, y = 0;

    constexpr vector2dT() = default;
    constexpr vector2dT(double x_, double y_) : x(x_), y(y_) {}

    double& operator()(int i) {
        if (!PLM_ASSERT_MSG(i >= 0 && i < 2, "xy<2")) return scratch();
        return i == 0 ? x : y;
    }
    double operator()(int i) const {
        if (!PLM_ASSERT_MSG(i >= 0 && i < 2, "xy<2")) return 0.0;
        return i == 0 ? x : y;
    }
    double& operator[](int i) { return (*this)(i); }
    double operator[](int i) const { return (*this)(i); }

    vector2dT operator-(const vector2dT& b) const { return {x - b.x, y - b.y}; }
    vector2dT operator+(const vector2dT& b) const { return {x + b.x, y + b.y}; }
    vector2dT operator-() const { return {-x, -y}; }
    vector2dT& operator+=(const vector2dT& b) { x += b.x; y += b.y; return *this; }
    vector2dT& operator-=(const vector2dT& b) { x -= b.x; y -= b.y; return *this; }
    vector2dT& operator*=(double s) { x *= s; y *= s; return *this; }
    vector2dT operator*(double s) const { return {x * s, y * s}; }
    vector2dT operator/(double s) const { return {x / s, y / s}; }
    friend vector2dT operator*(double s, const vector2dT& v) { return v * s; }

    // Exact: no tolerance, a NaN component makes it false.
    bool operator==(const vector2dT& b) const { return x == b.x && y == b.y; }
    bool operator!=(const vector2dT& b) const { return !(*this == b); }

    double dot(const vector2dT& b) const { return x * b.x + y * b.y; }
    // z component of the 3D cross product.
    double cross(const vector2dT& b) const { return x * b.y - y * b.x; }
    // Squares overflow and underflow long before the components do: for (1e200, 0) this is
    // infinite and for (1e-200, 0) it is zero, so `normalize` refuses both vectors.
    double abs2() const { return x * x + y * y; }
    double abs() const { return std::sqrt(abs2()); }

    // As vector3dT::normalize: a zero or non-finite length is reported and the
    // vector left unchanged.
    bool normalize() {
        const double len = abs();
        // Written as a negation so that a NaN length, for which every comparison is false, is
        // refused too.
        if (!(len > 0) || !std::isfinite(len)) {
            PLM_ASSERT_MSG(false, "!std::isnan((*this)(i))");
            return false;
        }
        x /= len; y /= len;
        for (int i = 0; i < 2; ++i) {
            PLM_ASSERT(!std::isinf((*this)(i)));
            PLM_ASSERT(!std::isnan((*this)(i)));
        }
        return true;
    }

    // Counter-clockwise by `angle` radians.
    void rotate(double angle) {
        const double c = std::cos(angle), s = std::sin(angle);
        // The new x waits in a local because the line for y still needs the old one. A quarter
        // turn takes (1, 0) to about (0, 1).
        const double nx = x * c - y * s;
        y = x * s + y * c;
        x = nx;
    }

private:
    static double& scratch() {
        thread_local double s;
        // Zeroed on each call, so a value stored through an earlier bad index is not read back by
        // the next one.
        s = 0.0;
        return s;
    }
};

}  // namespace plm
