// 3-vector value type and axis-aligned bounding box.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/assert.h"
#include "core/messages.h"

namespace plm {

template <typename T>
struct vector3dT {
    T x{}, y{}, z{};

    constexpr vector3dT() = default;
    constexpr vector3dT(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

    T& operator()(int i) {
        if (!PLM_ASSERT_MSG(i >= 0 && i < 3, "xyz<3")) return scratch();
        return i == 0 ? x : (i == 1 ? y : z);
    }
    T operator()(int i) const {
        if (!PLM_ASSERT_MSG(i >= 0 && i < 3, "xyz<3")) return T{};
        return i == 0 ? x : (i == 1 ? y : z);
    }
    T& operator[](int i) { return (*this)(i); }
    T operator[](int i) const { return (*this)(i); }

    static vector3dT axis(int i) {
        switch (i) {
            case 0: return {1, 0, 0};
            case 1: return {0, 1, 0};
            case 2: return {0, 0, 1};
            default:
                message("out of range\n");
                return {0, 0, 0};
        }
    }

    vector3dT operator-(const vector3dT& b) const { return {x - b.x, y - b.y, z - b.z}; }
    vector3dT operator+(const vector3dT& b) const { return {x + b.x, y + b.y, z + b.z}; }
    vector3dT operator-() const { return {-x, -y, -z}; }
    vector3dT& operator+=(const vector3dT& b) { x += b.x; y += b.y; z += b.z; return *this; }
    vector3dT& operator-=(const vector3dT& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
    vector3dT& operator*=(T s) { x *= s; y *= s; z *= s; return *this; }
    vector3dT& operator/=(T s) { x /= s; y /= s; z /= s; return *this; }
    vector3dT operator*(T s) const { return {x * s, y * s, z * s}; }
    vector3dT operator/(T s) const { return {x / s, y / s, z / s}; }
    friend vector3dT operator*(T s, const vector3dT& v) { return v * s; }

    // Exact component-wise equality; a NaN component makes it false.
    bool operator==(const vector3dT& b) const { return x == b.x && y == b.y && z == b.z; }
    bool operator!=(const vector3dT& b) const { return !(*this == b); }

    T dot(const vector3dT& b) const { return x * b.x + y * b.y + z * b.z; }
    vector3dT cross(const vector3dT& b) const {
        return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
    }
    T abs2() const { return x * x + y * y + z * z; }
    T abs() const { return std::sqrt(abs2()); }

    // Scales to unit length in place. A vector whose length is zero or not
    // finite (including one whose squared length underflows) is reported and
    // left unchanged, so no NaN leaves this function. Returns whether the
    // vector was normalised.
    bool normalize() {
        const T len = abs();
        if (!(len > 0) || !std::isfinite(len)) {
            PLM_ASSERT_MSG(false, "!std::isnan((*this)(i))");
            return false;
        }
        x /= len; y /= len; z /= len;
        for (int i = 0; i < 3; ++i) {
            PLM_ASSERT(!std::isinf((*this)(i)));
            PLM_ASSERT(!std::isnan((*this)(i)));
        }
        return true;
    }
    vector3dT normalized() const { vector3dT v = *this; v.normalize(); return v; }

    // Rotates in place about `axis` by `angle` degrees (right-handed). A zero
    // axis is reported and leaves the vector unchanged.
    void rotate(const vector3dT& axis, T angle_deg) {
        if (!PLM_ASSERT(axis.abs2() != 0.0)) return;
        const T t = angle_deg * T(3.141592653589793) / T(180);
        vector3dT n = axis / axis.abs();
        if (!std::isfinite(axis.abs())) {
            // |axis| overflowed: scale it down first, or n would come out zero.
            const T m = std::max({std::abs(axis.x), std::abs(axis.y), std::abs(axis.z)});
            n = axis / m;
            n = n / n.abs();
        }
        if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) return;
        const vector3dT p = n * dot(n);
        const vector3dT nxv = n.cross(*this);
        *this = (*this - p) * std::cos(t) + p + nxv * std::sin(t);
    }

private:
    static T& scratch() {
        thread_local T s;
        s = T{};
        return s;
    }
};

template <typename T>
inline T dot(const vector3dT<T>& a, const vector3dT<T>& b) { return a.dot(b); }
template <typename T>
inline vector3dT<T> cross(const vector3dT<T>& a, const vector3dT<T>& b) { return a.cross(b); }

using vec3 = vector3dT<double>;

struct BoundingBox {
    vector3dT<double> min{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::max()};
    vector3dT<double> max{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                          -std::numeric_limits<double>::max()};

    bool empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
};

// Widens the box to hold p. Plain comparisons, so a NaN component leaves that
// axis of the box alone.
inline void expand_bbox(BoundingBox& box, const vector3dT<double>& p) {
    for (int i = 0; i < 3; ++i) {
        if (box.min(i) > p(i)) box.min(i) = p(i);
        if (p(i) > box.max(i)) box.max(i) = p(i);
    }
}

}  // namespace plm
