// The sparse LU against LAPACK's dense LU of the same matrix, plain and
// transposed, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/assert.h"
#include "linalg/dense.h"
#include "linalg/sparse_lu.h"
#include "linalg/sparse_matrix.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/linalg_test_util.h"

using namespace plm;
using plm::test::Lcg;

namespace {

// A k by k grid with the six neighbours of a triangulated mesh, weights that
// differ in the two directions of an edge (as the blended mesh weights do)
// and the diagonal minus their row sum, plus `ground` on the rows of the
// first grid line so that the matrix is regular.
SparseMatrix mesh_like(int k, double ground, uint64_t seed) {
    Lcg rng(seed);
    const int n = k * k;
    SparseMatrix A(n, n);
    const int steps[6][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}};
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i) {
            const int r = j * k + i;
            double sum = 0;
            for (const auto& s : steps) {
                const int a = i + s[0], b = j + s[1];
                if (a < 0 || b < 0 || a >= k || b >= k) continue;
                // Some weights negative, as cotangents of obtuse corners are.
                const double w = 0.8 + 0.5 * rng.next();
                A.add(r, b * k + a, w);
                sum += w;
            }
            A.add(r, r, -sum - (j == 0 ? ground : 0.0));
        }
    A.pack();
    return A;
}

Matrix dense_of(const SparseMatrix& A) {
    Matrix D(A.get_row(), A.get_col());
    for (std::size_t i = 0; i < A.get_row(); ++i)
        for (std::size_t j = 0; j < A.get_col(); ++j) D(i, j) = A.get(int64_t(i), int64_t(j));
    return D;
}

Matrix random_columns(std::size_t n, std::size_t k, uint64_t seed) {
    Lcg rng(seed);
    Matrix B(n, k);
    for (double& e : B.data) e = rng.next();
    return B;
}

Matrix transposed(const Matrix& M) {
    Matrix T(M.col, M.row);
    for (std::size_t i = 0; i < M.row; ++i)
        for (std::size_t j = 0; j < M.col; ++j) T(j, i) = M(i, j);
    return T;
}

TEST(SparseLU, SolvesAsTheDenseLuDoesPlainAndTransposed) {
    for (int k : {1, 3, 8}) {
        SparseMatrix A = mesh_like(k, 0.5, 7 + k);
        SparseLU lu;
        ASSERT_TRUE(lu.factorise(A.csr())) << lu.error();
        EXPECT_EQ(lu.size(), std::size_t(k * k));
        EXPECT_GT(lu.factor_entries(), 0u);
        const Matrix B = random_columns(k * k, 2, 3);
        for (bool trans : {false, true}) {
            Matrix dense = trans ? transposed(dense_of(A)) : dense_of(A);
            Matrix expected(B.row, B.col);
            ASSERT_EQ(solve(dense, expected, B), 0);
            Matrix X = B;
            if (trans)
                lu.solve_transposed(X);
            else
                lu.solve(X);
            plm::test::expect_matrix_near(X, expected, 1e-12);
        }
    }
}

TEST(SparseLU, RefusesWhatItCannotFactorAndKeepsNoFactor) {
    SparseMatrix rect(2, 3);
    rect.add(0, 0, 1);
    rect.pack();
    // Rows summing to zero: the constant vector is in the kernel.
    SparseMatrix singular = mesh_like(4, 0.0, 1);
    SparseMatrix nan(2, 2);
    nan.add(0, 0, 1);
    nan.add(1, 1, std::numeric_limits<double>::quiet_NaN());
    nan.pack();
    SparseMatrix zero_row(3, 3);
    zero_row.add(0, 0, 1);
    zero_row.add(2, 2, 1);
    zero_row.pack();
    struct Case {
        const SparseMatrix* A;
        const char* why;
    };
    for (const Case& c : {Case{&rect, "the matrix is not square"}, Case{&singular, "the matrix is singular"},
                          Case{&nan, "the matrix holds an entry that is not finite"},
                          Case{&zero_row, "the matrix is singular"}}) {
        SparseLU lu;
        EXPECT_FALSE(lu.factorise(c.A->csr()));
        EXPECT_EQ(lu.error(), c.why);
        EXPECT_FALSE(lu.factorised());
        EXPECT_EQ(lu.size(), 0u);
    }
}

TEST(SparseLU, ASolveWithoutFactorOrOfTheWrongHeightIsReportedAndChangesNothing) {
    plm::test::ExpectAssert expected("factorised_ && X.row == n_");
    SparseLU none;
    Matrix X(2, 1, {1, 2});
    none.solve(X);
    EXPECT_EQ(X.data, (std::vector<double>{1, 2}));
    SparseMatrix A = mesh_like(2, 1.0, 5);
    SparseLU lu;
    ASSERT_TRUE(lu.factorise(A.csr()));
    Matrix Y(3, 1, {1, 2, 3});
    lu.solve_transposed(Y);
    EXPECT_EQ(Y.data, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(expected.hits(), 2);
}

}  // namespace
