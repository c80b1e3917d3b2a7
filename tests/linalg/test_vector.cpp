/*
 * Checks the 2D and 3D vector types and the bounding box built on them against values worked out
 * by hand. Results that are exact in floating point are compared with equality, rounded ones
 * within a small tolerance. Calls given bad input run while an ExpectAssert naming the expected
 * condition is alive, and the operand is then compared with its old value to show that it was left
 * alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/assert_recorder.h"
#include "linalg/vector2d.h"
#include "linalg/vector3d.h"

using namespace plm;

using V3 = vector3dT<double>;

static bool finite(const V3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(Vector3, NormalizeGivesUnitVectors) {
    V3 a(0, 0, 2);
    a.normalize();
    EXPECT_EQ(a, V3(0, 0, 1));
    vector2dT b(3, 4);
    b.normalize();
    EXPECT_NEAR(b.x, 0.6, 1e-15);
    EXPECT_NEAR(b.y, 0.8, 1e-15);
}

TEST(Vector3, NormalizeOfDegenerateVectorsReportsAndLeavesNoNaN) {
    // The second vector is not zero, but its squared length of 1e-400 underflows to 0, so it has
    // to be refused like the first.
    for (V3 v : {V3(0, 0, 0), V3(1e-200, 0, 0)}) {
        const V3 before = v;
        {
            plm::test::ExpectAssert expect("!std::isnan((*this)(i))");
            EXPECT_FALSE(v.normalize());
        }
        EXPECT_TRUE(finite(v));
        EXPECT_EQ(v, before);
    }
    vector2dT z(0, 0);
    plm::test::ExpectAssert expect("!std::isnan((*this)(i))");
    EXPECT_FALSE(z.normalize());
    EXPECT_EQ(z, vector2dT(0, 0));
}

TEST(Vector3, RotateTakesDegreesAndKeepsTheAxisArgument) {
    V3 v(1, 0, 0);
    const V3 axis(0, 0, 5);
    v.rotate(axis, 90);
    EXPECT_NEAR(v.x, 0, 1e-12);
    EXPECT_NEAR(v.y, 1, 1e-12);
    EXPECT_NEAR(v.z, 0, 1e-12);
    // The axis has length 5 and must come back as it was, not scaled to unit length.
    EXPECT_EQ(axis, V3(0, 0, 5));
    // An axis whose squared length overflows still gives a unit direction.
    V3 u(1, 0, 0);
    u.rotate(V3(0, 0, 1e200), 90);
    EXPECT_NEAR(u.x, 0, 1e-12);
    EXPECT_NEAR(u.y, 1, 1e-12);
    // Lengths and the component along the axis are kept for any axis.
    V3 w(0.3, -1.2, 2.0);
    const V3 a(1, 2, 3);
    // Taken before the rotation, because rotate changes w in place.
    const double along = w.dot(a.normalized());
    w.rotate(a, 37);
    EXPECT_NEAR(w.abs(), V3(0.3, -1.2, 2.0).abs(), 1e-12);
    EXPECT_NEAR(w.dot(a.normalized()), along, 1e-12);
}

TEST(Vector3, RotateAboutZeroAxisReportsAndLeavesVector) {
    V3 v(1, 2, 3);
    plm::test::ExpectAssert expect("axis.abs2() != 0.0");
    v.rotate(V3(0, 0, 0), 45);
    EXPECT_EQ(v, V3(1, 2, 3));
}

TEST(Vector2, RotateTakesRadians) {
    vector2dT v(1, 0);
    // Radians here, whereas the 3D rotate takes degrees.
    v.rotate(M_PI / 2);
    EXPECT_NEAR(v.x, 0, 1e-15);
    EXPECT_NEAR(v.y, 1, 1e-15);
}

TEST(Vector3, IndexAccessAndAxis) {
    V3 v(1, 2, 3);
    EXPECT_EQ(v(0), 1);
    EXPECT_EQ(v(2), 3);
    {
        plm::test::ExpectAssert expect("xyz<3");
        v(3) = 42;  // must not write past the object
        // A read out of range yields 0.
        EXPECT_EQ(v(-1), 0.0);
    }
    EXPECT_EQ(v, V3(1, 2, 3));
    vector2dT w(5, 6);
    {
        plm::test::ExpectAssert expect("xy<2");
        w(2) = 1;
    }
    EXPECT_EQ(w, vector2dT(5, 6));

    // axis reports a bad index on standard output, so the text is captured, and the result is the
    // zero vector.
    testing::internal::CaptureStdout();
    const V3 bad = V3::axis(3);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "out of range\n");
    EXPECT_EQ(bad, V3(0, 0, 0));
    EXPECT_EQ(V3::axis(1), V3(0, 1, 0));
}

TEST(Vector2, EqualityIsExactAndFalseForNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    vector2dT a(nan, 0);
    EXPECT_FALSE(a == a);
    EXPECT_TRUE(vector2dT(1, 2) == vector2dT(1, 2));
    // Doubles just above 2 are about 4.4e-16 apart, so adding 1e-15 gives a different number.
    EXPECT_FALSE(vector2dT(1, 2) == vector2dT(1, 2 + 1e-15));
}

TEST(Vector3, CrossAndDotAgainstHandValues) {
    const V3 a(1, 2, 3), b(4, 5, 6);
    // 4 + 10 + 18 = 32.
    EXPECT_EQ(a.dot(b), 32);
    EXPECT_EQ(a.cross(b), V3(-3, 6, -3));
    EXPECT_EQ(a.cross(b).dot(a), 0);
}

TEST(BoundingBox, ExpandsPerComponentAndIgnoresNaN) {
    BoundingBox box;
    EXPECT_TRUE(box.empty());
    // An empty box is inside out, so the first point replaces both bounds.
    EXPECT_EQ(box.min.x, std::numeric_limits<double>::max());
    EXPECT_EQ(box.max.x, -std::numeric_limits<double>::max());
    expand_bbox(box, V3(1, 2, 3));
    EXPECT_EQ(box.min, V3(1, 2, 3));
    EXPECT_EQ(box.max, V3(1, 2, 3));
    expand_bbox(box, V3(0, 5, 3));
    EXPECT_EQ(box.min, V3(0, 2, 3));
    EXPECT_EQ(box.max, V3(1, 5, 3));
    // The NaN leaves the x range at 0 to 1, while y = 9 still raises the maximum from 5.
    expand_bbox(box, V3(std::numeric_limits<double>::quiet_NaN(), 9, 3));
    EXPECT_EQ(box.min, V3(0, 2, 3));
    EXPECT_EQ(box.max, V3(1, 9, 3));
}
