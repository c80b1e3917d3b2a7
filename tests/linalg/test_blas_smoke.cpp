// Catches a 32/64-bit integer mix between the headers and the linked BLAS and
// LAPACK: with a mismatch these calls read sizes, strides and pivots wrongly.
#include <gtest/gtest.h>

#include "linalg/blas.h"
#include "linalg/dense.h"

using namespace plm;

TEST(BlasSmoke, DdotOnKnownValues) {
    const double x[] = {1, 2, 3, 4, 5};
    const double y[] = {5, 4, 3, 2, 1};
    EXPECT_EQ(cblas_ddot(5, x, 1, y, 1), 35.0);
    // Strided: 1*5 + 3*3 + 5*1.
    EXPECT_EQ(cblas_ddot(3, x, 2, y, 2), 19.0);
}

TEST(BlasSmoke, DgesvSolvesRegular3x3) {
    // Columns of A; the solution is (1, 2, 3).
    double a[] = {2, 1, 1, 1, 3, 0, 1, 2, 0};
    double b[] = {2 * 1 + 1 * 2 + 1 * 3, 1 * 1 + 3 * 2 + 2 * 3, 1 * 1};
    int64_t ipiv[3] = {0, 0, 0};
    const int64_t n = 3, nrhs = 1;
    int64_t info = -99;
    dgesv_(&n, &nrhs, a, &n, ipiv, b, &n, &info);
    EXPECT_EQ(info, 0);
    EXPECT_NEAR(b[0], 1.0, 1e-14);
    EXPECT_NEAR(b[1], 2.0, 1e-14);
    EXPECT_NEAR(b[2], 3.0, 1e-14);
    for (int64_t p : ipiv) {
        EXPECT_GE(p, 1);
        EXPECT_LE(p, 3);
    }
}

TEST(BlasSmoke, DgesvReportsSingular2x2AtSecondPivot) {
    double a[] = {1, 2, 2, 4};
    double b[] = {1, 1};
    int64_t ipiv[2];
    const int64_t n = 2, nrhs = 1;
    int64_t info = -99;
    dgesv_(&n, &nrhs, a, &n, ipiv, b, &n, &info);
    EXPECT_EQ(info, 2);
}

TEST(BlasSmoke, GetrfGetriInvert2x2) {
    Matrix m(2, 2, {4, 2, 7, 6});
    ASSERT_EQ(m.invert(), 0);
    EXPECT_NEAR(m(0, 0), 0.6, 1e-15);
    EXPECT_NEAR(m(1, 0), -0.2, 1e-15);
    EXPECT_NEAR(m(0, 1), -0.7, 1e-15);
    EXPECT_NEAR(m(1, 1), 0.4, 1e-15);
}
