// Catches a 32/64-bit integer mix between the headers and the linked BLAS and
// LAPACK: with a mismatch these calls read sizes, strides and pivots wrongly.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <vector>

#include "linalg/blas.h"
#include "linalg/dense.h"
#include "linalg/math_threads.h"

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

// The BLAS is the OpenMP build: its workers are the team our loops use, under
// the one wait policy, instead of threads of its own that spin between calls.
TEST(BlasThreads, WorkersAreTheOpenMPTeam) {
    EXPECT_EQ(openblas_get_parallel(), 2) << openblas_get_config();
    const int before = omp_get_max_threads();
    set_math_threads(3);
    EXPECT_EQ(omp_get_max_threads(), 3);
    EXPECT_EQ(openblas_get_num_threads(), 3);
    set_math_threads(before);
}

// Products large enough to be threaded, made on every thread of a team at
// once (as the factorisation's tasks do) and on the team from outside it:
// integer entries, so every order of summation gives the same exact result.
TEST(BlasThreads, ProductsInsideAndOutsideATeamAgree) {
    const int n = 192;
    std::vector<double> a(std::size_t(n) * n), b(a.size()), expected(a.size());
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            a[std::size_t(i) * n + j] = double((i * 7 + j * 3) % 11) - 5;
            b[std::size_t(i) * n + j] = double((i * 5 + j * 2) % 13) - 6;
        }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double s = 0;
            for (int k = 0; k < n; ++k) s += a[std::size_t(i) * n + k] * b[std::size_t(k) * n + j];
            expected[std::size_t(i) * n + j] = s;
        }
    std::vector<double> c(a.size());
    cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0, a.data(), n, b.data(), n, 0.0, c.data(), n);
    EXPECT_EQ(c, expected);
    const int threads = std::max(2, omp_get_max_threads());
    std::vector<std::vector<double>> each(std::size_t(threads), std::vector<double>(a.size()));
#pragma omp parallel num_threads(threads)
    {
        std::vector<double>& mine = each[std::size_t(omp_get_thread_num())];
        cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0, a.data(), n, b.data(), n, 0.0,
                    mine.data(), n);
    }
    for (const std::vector<double>& mine : each) EXPECT_EQ(mine, expected);
}
