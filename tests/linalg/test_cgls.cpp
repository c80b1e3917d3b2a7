// Both least-squares solvers run every case: they share one implementation
// but reach it through different products.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/assert_recorder.h"
#include "linalg/dense.h"
#include "linalg/sparse_matrix.h"
#include "tests/support/linalg_test_util.h"
#include "linalg/cgls.h"

using namespace plm;

using plm::test::Lcg;
using plm::test::random_vector;
using plm::test::ThreadCount;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One solver's outcome. The solver name only labels failure messages, since every case loops over
// both results.
struct Result {
    const char* solver;
    Vector x;
    std::size_t iterations;
};

// The sparse twin of a dense matrix; zeros are stored too, so an all-zero
// matrix has entries but nothing to pack.
SparseMatrix sparse_of(const Matrix& A) {
    SparseMatrix S(A.row, A.col);
    for (std::size_t i = 0; i < A.row; ++i)
        for (std::size_t j = 0; j < A.col; ++j) S.at(i, j) = A(i, j);
    return S;
}

// Each solver gets its own copy of x0. They update x in place, so a shared vector would start the
// sparse solve from the dense answer.
std::vector<Result> solve_both(const Matrix& A, const Vector& b, const Vector& x0, double tol, std::size_t kmax) {
    std::vector<Result> out;
    Vector xd = x0;
    const std::size_t kd = solve_cgls(xd, A, b, tol, kmax);
    out.push_back({"dense", xd, kd});
    SparseMatrix S = sparse_of(A);
    Vector xs = x0;
    const std::size_t ks = solve_cgls_sparse(xs, S, b, tol, kmax);
    out.push_back({"sparse", xs, ks});
    return out;
}

// A tol of 0.0 demands equal values, as EXPECT_NEAR accepts a difference up to tol. The size check
// protects got(i) from a short vector, but ASSERT_EQ leaves only this helper and the calling test
// goes on.
void expect_vector_near(const Vector& got, const std::vector<double>& want, double tol, const char* solver) {
    ASSERT_EQ(got.row, want.size()) << solver;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got(i), want[i], tol) << solver << " at " << i;
}

bool all_finite(const Vector& v) {
    for (double e : v.data)
        if (!std::isfinite(e)) return false;
    return true;
}

// The fixed seed makes the matrix the same on each run. Values are drawn in storage order, column
// by column.
Matrix random_matrix(std::size_t r, std::size_t c, uint64_t seed) {
    Lcg rng(seed);
    Matrix M(r, c);
    for (double& e : M.data) e = rng.next();
    return M;
}

}  // namespace

TEST(Cgls, ConsistentSquareSystemInTwoIterations) {
    const Matrix A(2, 2, {4, 1, 1, 3});
    // A squared residual cannot be below a tol of 0.0, so the bound min(2, 2, 10) = 2 ends the
    // run. The answer checks by hand: 4/11 + 7/11 = 1 and 1/11 + 21/11 = 2.
    for (const Result& r : solve_both(A, Vector(2, {1, 2}), Vector(2), 0.0, 10)) {
        expect_vector_near(r.x, {1.0 / 11, 7.0 / 11}, 1e-12, r.solver);
        EXPECT_EQ(r.iterations, 2u) << r.solver;  // min(rows, cols, kmax)
    }
}

TEST(Cgls, UnderdeterminedSystemGivesSolutionNearestTheStart) {
    const Matrix A(1, 2, {1, 1});
    for (const Result& r : solve_both(A, Vector(1, {2}), Vector(2), 1e-20, 10))
        expect_vector_near(r.x, {1, 1}, 1e-14, r.solver);
    // (2, 0) already solves x1 + x2 = 2, so the squared residual starts at 0, below 1e-20, and no
    // step is made. From (0, 0) the nearest solution was (1, 1).
    for (const Result& r : solve_both(A, Vector(1, {2}), Vector(2, {2, 0}), 1e-20, 10)) {
        expect_vector_near(r.x, {2, 0}, 0.0, r.solver);
        EXPECT_EQ(r.iterations, 0u) << r.solver;
    }
}

TEST(Cgls, SquaredResidualEqualToTolContinues) {
    const Matrix A(1, 1, {1});
    // r.r starts at 4.
    for (const Result& r : solve_both(A, Vector(1, {2}), Vector(1), 4.0, 5))
        expect_vector_near(r.x, {2}, 1e-15, r.solver);
    // 4 < 4.5 stops before the first step and x stays 0. With tol 4.0 above, 4 < 4 is false, so
    // one step is made and reaches 2.
    for (const Result& r : solve_both(A, Vector(1, {2}), Vector(1), 4.5, 5))
        expect_vector_near(r.x, {0}, 0.0, r.solver);
}

// Three ways to have no step to make: kmax is 0, A has no rows, or A^T r is zero because A is. In
// the last case the squared residual stays well above tol, so the tolerance alone would not end
// the solve.
TEST(Cgls, NothingToIterateLeavesXUnchanged) {
    const Vector x0(2, {0.5, -1});
    for (const Result& r : solve_both(Matrix(2, 2, {4, 1, 1, 3}), Vector(2, {1, 2}), x0, 0.0, 0))
        EXPECT_EQ(r.x.data, x0.data) << "kmax 0, " << r.solver;
    for (const Result& r : solve_both(Matrix(0, 2), Vector(0), x0, 0.0, 10))
        EXPECT_EQ(r.x.data, x0.data) << "empty A, " << r.solver;
    // All-zero A with b != 0 (the sparse one holds stored zeros only).
    for (const Result& r : solve_both(Matrix(2, 2), Vector(2, {1, 1}), x0, 1e-12, 10))
        EXPECT_EQ(r.x.data, x0.data) << "zero A, " << r.solver;
}

TEST(Cgls, VanishingSearchDirectionStopsWithFiniteX) {
    struct Case {
        const char* name;
        Matrix A;
        Vector b;
        std::vector<double> expected;
    };
    // In the first row A^T r = 1 - 1 = 0 at once. In the second, r = (1, 0) gives the direction
    // (1, 1), whose product with A is (2, 2), so the step is 2 / 8 = 0.25. That leaves r = (0.5,
    // -0.5) and A^T r = 0, where another step would divide zero by zero.
    const Case cases[] = {
        // Residual in the null space of A^T from the start.
        {"column (1, 1)", Matrix(2, 1, {1, 1}), Vector(2, {1, -1}), {0}},
        // Inconsistent and rank-deficient: A^T r vanishes after one step.
        {"[[1,1],[1,1]]", Matrix(2, 2, {1, 1, 1, 1}), Vector(2, {1, 0}), {0.25, 0.25}},
        {"zero 2x2", Matrix(2, 2), Vector(2, {1, 1}), {0, 0}},
    };
    for (const Case& c : cases) {
        for (const Result& r : solve_both(c.A, c.b, Vector(c.A.col), 0.0, 10)) {
            EXPECT_TRUE(all_finite(r.x)) << c.name << ", " << r.solver;
            expect_vector_near(r.x, c.expected, 1e-15, r.solver);
        }
    }
}

TEST(Cgls, NaNInTheRightHandSideNeverReachesX) {
    const Vector x0(2, {1, 2});
    // The NaN spreads into the squared residual, and every ordered comparison with NaN is false. A
    // stop test of the form r.r < tol alone would therefore let the solver go on and write NaN
    // into x.
    for (const Result& r : solve_both(Matrix(2, 2, {4, 1, 1, 3}), Vector(2, {1, kNaN}), x0, 1e-12, 10))
        EXPECT_EQ(r.x.data, x0.data) << r.solver;
}

TEST(Cgls, OverdeterminedSystemMatchesNormalEquations) {
    const Matrix A = random_matrix(8, 3, 71);
    const Vector b = random_vector(8, 72);
    // Exact least squares: (A^T A) x = A^T b, solved by LU.
    Matrix AtA(3, 3);
    AtA.multiply(A, true, A);
    Vector Atb(3), exact(3);
    multiply_transposed(Atb, A, b);
    // The solve overwrites AtA with its LU factors, so AtA no longer holds the product after this
    // line.
    ASSERT_EQ(solve(AtA, exact, Atb), 0);

    for (const Result& r : solve_both(A, b, Vector(3), 0.0, 100)) {
        expect_vector_near(r.x, exact.data, 1e-10, r.solver);
        // min(8, 3, 100) = 3. In exact arithmetic conjugate gradients need no more steps than
        // there are columns, so three suffice for a match to 1e-10.
        EXPECT_EQ(r.iterations, 3u) << r.solver;
    }
}

TEST(Cgls, UnderdeterminedSystemGivesLeastNormCorrection) {
    const Matrix A = random_matrix(2, 5, 81);
    const Vector b = random_vector(2, 82), x0 = random_vector(5, 83);
    // x0 + A^T (A A^T)^-1 (b - A x0)
    Vector r(2);
    multiply(r, A, x0);
    // r held A x0; this turns it into 1 * b - 1 * r = b - A x0.
    r.axpby(b, 1.0, -1.0);
    // multiply can transpose its left operand only, so A^T is written out here to stand on the
    // right of A A^T.
    Matrix At(5, 2), AAt(2, 2);
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t j = 0; j < 5; ++j) At(j, i) = A(i, j);
    AAt.multiply(A, false, At);
    Vector y(2);
    ASSERT_EQ(solve(AAt, y, r), 0);
    Vector expected = x0;
    // The last 1.0 keeps what expected already holds, so A^T y is added to x0 instead of replacing
    // it.
    multiply_transposed(expected, A, y, 1.0, 1.0);

    for (const Result& res : solve_both(A, b, x0, 0.0, 100))
        expect_vector_near(res.x, expected.data, 1e-10, res.solver);
}

TEST(Cgls, SymmetricFlaggedMatrixUsesItsUpperTriangle) {
    // Values go column by column, so the three 99s lie below the diagonal. Reading one of them
    // would move xs away from the solve with the full matrix.
    Matrix S(3, 3, {4, 99, 99, 1, 5, 99, 0.5, 1, 6});
    S.symmetric = true;
    const Matrix full(3, 3, {4, 1, 0.5, 1, 5, 1, 0.5, 1, 6});
    const Vector b(3, {1, 2, 3});
    Vector xs(3), xf(3);
    solve_cgls(xs, S, b, 0.0, 10);
    solve_cgls(xf, full, b, 0.0, 10);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(xs(i), xf(i), 1e-14);
}

TEST(Cgls, ShapeMismatchIsReportedAndLeavesX) {
    const Matrix A(2, 3);
    SparseMatrix S(2, 3);
    // Two entries against the three columns of A, while b has the right length of 2, so the check
    // on x is the one that fails.
    Vector x(2, {1, 2});
    {
        plm::test::ExpectAssert expect("x.row == A.col");
        EXPECT_EQ(solve_cgls(x, A, Vector(2), 0.0, 10), 0u);
        EXPECT_EQ(solve_cgls_sparse(x, S, Vector(2), 0.0, 10), 0u);
    }
    EXPECT_EQ(x.data, (std::vector<double>{1, 2}));
    // x3 fits the three columns, so the check on b is reached: 5 entries against 2 rows.
    Vector x3(3, {1, 2, 3});
    plm::test::ExpectAssert expect("b.row == A.row");
    solve_cgls_sparse(x3, S, Vector(5), 0.0, 10);
    EXPECT_EQ(x3.data, (std::vector<double>{1, 2, 3}));
}

TEST(Cgls, LargeSparseSolveConvergesAndIgnoresThreadCount) {
    // A = [I; R] with small sparse R: well conditioned, large enough for the
    // threaded loops.
    const std::size_t n = 40000;
    Lcg rng(91);
    SparseMatrix A(2 * n, n);
    for (std::size_t i = 0; i < n; ++i) {
        A.add(i, i, 1.0);
        for (int k = 0; k < 6; ++k) A.add(n + i, rng.below(n), 0.05 * rng.next());
    }
    const Vector b = random_vector(2 * n, 92);

    Vector x1(n), x4(n);
    {
        ThreadCount one(1);
        solve_cgls_sparse(x1, A, b, 0.0, 40);
    }
    {
        ThreadCount several(4);
        solve_cgls_sparse(x4, A, b, 0.0, 40);
    }
    // Equal to the last bit. Floating-point addition depends on grouping, so the solver's sums
    // must be split in a way that does not follow the thread count.
    EXPECT_EQ(x1.data, x4.data);

    // Normal-equation residual A^T (b - A x) relative to A^T b.
    Vector r = b, g(n), g0(n);
    // r starts as b and becomes -1 * A x1 + 1 * r, the residual. At a least-squares solution A^T r
    // vanishes although r itself need not.
    multiply(r, A, x1, -1.0, 1.0);
    multiply_transposed(g, A, r);
    multiply_transposed(g0, A, b);
    EXPECT_LT(std::sqrt(g.dot(g) / g0.dot(g0)), 1e-10);
}

TEST(Cgls, TeamSolveMatchesPerProductSolveBitForBit) {
    // Sizes on both sides of the team threshold and of the chunk sizes, and
    // the stopping paths: iteration bound, tolerance, a residual already small.
    struct Case {
        const char* name;
        std::size_t n;
        double tol;  // as a fraction of the starting |b - A x0|^2
        std::size_t kmax;
    };
    const Case cases[] = {
        {"tiny, to the bound", 300, 0.0, 25},
        {"one chunk short of threads", 5000, 0.0, 30},
        {"large, to the bound", 60000, 0.0, 30},
        {"large, stops on tol", 60000, 0.6, 1000},
        {"large, one iteration", 60000, 0.0, 1},
        {"large, tol above the start", 60000, 2.0, 100},
    };
    for (const Case& c : cases) {
        // Reseeded for each case, so the four cases with n = 60000 solve the same system and
        // differ only in tol and kmax.
        Lcg rng(101);
        SparseMatrix A(c.n + c.n / 2, c.n);
        for (std::size_t i = 0; i < c.n; ++i) {
            A.add(i, i, 1.0 + 0.1 * rng.next());
            A.add(i, rng.below(c.n), 0.3 * rng.next());
        }
        for (std::size_t i = c.n; i < c.n + c.n / 2; ++i)
            for (int k = 0; k < 5; ++k) A.add(i, rng.below(c.n), rng.next());
        const Vector b = random_vector(A.get_row(), 102), x0 = random_vector(c.n, 103);
        Vector r0 = b;
        multiply(r0, A, x0, -1.0, 1.0);
        // Scales the fraction by the starting squared residual. A fraction of 2.0 puts tol above
        // the start, so the solve ends before its first step; 0.0 leaves the end to the iteration
        // bound.
        const double tol = c.tol * r0.dot(r0);

        Vector reference = x0;
        std::size_t k_ref;
        {
            ThreadCount one(1);
            k_ref = solve_cgls_sparse_per_product(reference, A, b, tol, c.kmax);
        }
        // Applies to the 0.6 case. Without this check a run that used up kmax would still match
        // the reference, and the tolerance path would go untested.
        if (c.tol > 0 && c.tol < 1) {
            EXPECT_LT(k_ref, c.kmax) << c.name << ": the tolerance must end it";
        }
        // Each count starts again from x0 and has to reproduce the one-thread reference in both
        // the iteration count and every bit of x.
        for (int threads : {1, 3, 4, 8}) {
            ThreadCount count(threads);
            Vector x = x0;
            EXPECT_EQ(solve_cgls_sparse(x, A, b, tol, c.kmax), k_ref) << c.name << ", " << threads;
            EXPECT_EQ(x.data, reference.data) << c.name << ", " << threads << " threads";
        }
    }
}
