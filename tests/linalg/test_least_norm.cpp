// The least-norm correction against dense references and its defining
// properties: the linearised residual vanishes, and the correction is
// orthogonal to the null space of J (the nearest solution to the start).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "linalg/cgls.h"
#include "linalg/dense.h"
#include "linalg/least_norm.h"
#include "linalg/sparse_matrix.h"
#include "tests/support/linalg_test_util.h"
#include "tests/support/assert_recorder.h"

using namespace plm;

using plm::test::Lcg;
using plm::test::random_vector;
using plm::test::ThreadCount;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A random r by c matrix with about `fill` of its entries non-zero and a
// non-zero diagonal (so that r <= c rows are independent in practice).
Matrix random_sparse(std::size_t r, std::size_t c, double fill, uint64_t seed) {
    Lcg rng(seed);
    Matrix M(r, c);
    for (std::size_t i = 0; i < r; ++i)
        for (std::size_t j = 0; j < c; ++j)
            if (i == j || std::abs(rng.next()) < fill) M(i, j) = rng.next() + (i == j ? 2.0 : 0.0);
    return M;
}

SparseMatrix sparse_of(const Matrix& A) {
    SparseMatrix S(A.row, A.col);
    for (std::size_t i = 0; i < A.row; ++i)
        for (std::size_t j = 0; j < A.col; ++j)
            if (A(i, j) != 0.0) S.add(i, j, A(i, j));
    return S;
}

// x0 + A^T (A A^T)^-1 (b - A x0) by the dense LU.
Vector dense_least_norm(const Matrix& A, const Vector& b, const Vector& x0) {
    Vector r = b;
    multiply(r, A, x0, -1.0, 1.0);
    Matrix At(A.col, A.row), AAt(A.row, A.row);
    for (std::size_t i = 0; i < A.row; ++i)
        for (std::size_t j = 0; j < A.col; ++j) At(j, i) = A(i, j);
    AAt.multiply(A, false, At);
    Vector y(A.row);
    EXPECT_EQ(solve(AAt, y, r), 0);
    Vector x = x0;
    multiply_transposed(x, A, y, 1.0, 1.0);
    return x;
}

void expect_near(const Vector& got, const Vector& want, double tol, const char* what) {
    ASSERT_EQ(got.row, want.row) << what;
    for (std::size_t i = 0; i < want.row; ++i) EXPECT_NEAR(got(i), want(i), tol) << what << " at " << i;
}

// Edge-length rows of a triangulated k by k grid sheet lifted into a
// wave: one row per edge, the edge vector at one end and its negation at the
// other. Large enough for the supernodal and parallel paths.
SparseMatrix sheet_jacobian(int k, uint64_t seed) {
    Lcg rng(seed);
    const std::size_t n = std::size_t(k) * k;
    std::vector<double> pos(3 * n);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            double* p = &pos[3 * (i * k + j)];
            p[0] = i + 0.1 * rng.next();
            p[1] = j + 0.1 * rng.next();
            p[2] = 0.3 * std::sin(0.3 * i) * std::cos(0.2 * j) + 0.05 * rng.next();
        }
    std::vector<std::pair<int, int>> edges;
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            const int v = i * k + j;
            if (i + 1 < k) edges.push_back({v, v + k});
            if (j + 1 < k) edges.push_back({v, v + 1});
            if (i + 1 < k && j + 1 < k) edges.push_back({v, v + k + 1});
        }
    SparseMatrix J(edges.size(), 3 * n);
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const auto [a, b] = edges[e];
        for (int d = 0; d < 3; ++d) {
            const double v = pos[3 * a + d] - pos[3 * b + d];
            J.add(e, 3 * a + d, v);
            J.add(e, 3 * b + d, -v);
        }
    }
    return J;
}

double residual2(SparseMatrix& J, const Vector& x, const Vector& b) {
    Vector r = b;
    multiply(r, J, x, -1.0, 1.0);
    return r.dot(r);
}

}  // namespace

TEST(LeastNorm, MatchesTheDenseReference) {
    struct Case {
        const char* name;
        std::size_t rows, cols;
        double fill;
    };
    const Case cases[] = {
        {"one row", 1, 4, 0.5},
        {"square", 6, 6, 0.4},
        {"wide", 12, 30, 0.2},
        {"wide and sparse", 40, 90, 0.05},
    };
    for (const Case& c : cases) {
        const Matrix A = random_sparse(c.rows, c.cols, c.fill, 51);
        const Vector b = random_vector(c.rows, 52), x0 = random_vector(c.cols, 53);
        SparseMatrix J = sparse_of(A);
        Vector x = x0;
        LeastNormSolver solver;
        ASSERT_TRUE(solver.solve(x, J, b)) << c.name;
        expect_near(x, dense_least_norm(A, b, x0), 1e-10, c.name);
    }
}

TEST(LeastNorm, RedundantRowsGiveTheSolutionOfTheIndependentOnes) {
    // Rows 6.. repeat and combine rows 0..5; b is consistent. The reference
    // drops the redundant rows, which changes neither the solution set nor
    // its least-norm point.
    const Matrix base = random_sparse(6, 15, 0.3, 61);
    Matrix A(9, 15);
    for (std::size_t j = 0; j < 15; ++j) {
        for (std::size_t i = 0; i < 6; ++i) A(i, j) = base(i, j);
        A(6, j) = base(2, j);
        A(7, j) = base(0, j) - 0.5 * base(4, j);
        A(8, j) = 3.0 * base(5, j);
    }
    const Vector z = random_vector(15, 62), x0 = random_vector(15, 63);
    Vector b(9), b_base(6);
    multiply(b, A, z);
    for (std::size_t i = 0; i < 6; ++i) b_base(i) = b(i);

    SparseMatrix J = sparse_of(A);
    Vector x = x0;
    LeastNormSolver solver;
    ASSERT_TRUE(solver.solve(x, J, b));
    expect_near(x, dense_least_norm(base, b_base, x0), 1e-7, "redundant rows");
    EXPECT_LT(residual2(J, x, b), 1e-16);
}

TEST(LeastNorm, CorrectionIsOrthogonalToTheNullSpace) {
    // J = J0 (I - N (N^T N)^-1 N^T) has the columns of N in its null space,
    // so the correction from any start must have no component along them.
    const std::size_t rows = 8, cols = 14;
    const Matrix J0 = random_sparse(rows, cols, 0.6, 71);
    Matrix N(cols, 2);
    const Vector n0 = random_vector(cols, 72), n1 = random_vector(cols, 73);
    for (std::size_t i = 0; i < cols; ++i) {
        N(i, 0) = n0(i);
        N(i, 1) = n1(i);
    }
    Matrix NtN(2, 2), P(cols, cols), Ninv(2, cols), Nt(2, cols);
    NtN.multiply(N, true, N);
    ASSERT_EQ(NtN.invert(), 0);
    for (std::size_t i = 0; i < cols; ++i) {
        Nt(0, i) = N(i, 0);
        Nt(1, i) = N(i, 1);
    }
    Ninv.multiply(NtN, false, Nt);
    P.multiply(N, false, Ninv, -1.0);
    for (std::size_t i = 0; i < cols; ++i) P(i, i) += 1.0;
    Matrix A(rows, cols);
    A.multiply(J0, false, P);

    SparseMatrix J = sparse_of(A);
    const Vector b = random_vector(rows, 74);
    for (uint64_t seed : {0u, 75u}) {
        const Vector x0 = seed ? random_vector(cols, seed) : Vector(cols);
        Vector x = x0;
        LeastNormSolver solver;
        ASSERT_TRUE(solver.solve(x, J, b));
        Vector d = x;
        d.axpby(x0, -1.0, 1.0);
        EXPECT_NEAR(d.dot(n0), 0.0, 1e-10) << "start " << seed;
        EXPECT_NEAR(d.dot(n1), 0.0, 1e-10) << "start " << seed;
        EXPECT_LT(residual2(J, x, b), 1e-20) << "start " << seed;
    }
}

TEST(LeastNorm, LargeSystemAgreesWithConvergedCglsAtAnyThreadCount) {
    // The nearest solution to the start is also where CGLS from that start
    // converges. Wide rows with a dominant leading entry and a band of
    // others: well conditioned for CGLS, and fronts of about the band width
    // for the BLAS and the parallel subtrees.
    const std::size_t rows = 6000, cols = 9000;
    Lcg rng(81);
    SparseMatrix J(rows, cols);
    for (std::size_t i = 0; i < rows; ++i) {
        J.add(i, i, 3.0 + rng.next());
        for (int k = 0; k < 5; ++k) J.add(i, i + 1 + rng.below(150), 0.5 * rng.next());
    }
    const Vector b = random_vector(rows, 82), x0 = random_vector(cols, 83);
    Vector cg = x0;
    solve_cgls_sparse(cg, J, b, 1e-26, 1000);
    ASSERT_LT(residual2(J, cg, b), 1e-24);

    for (int threads : {1, 4}) {
        ThreadCount count(threads);
        Vector x = x0;
        LeastNormSolver solver;
        ASSERT_TRUE(solver.solve(x, J, b));
        EXPECT_GT(solver.cholesky().stats().largest_front, 100u);
        EXPECT_LT(residual2(J, x, b), 1e-20) << threads;
        double diff = 0, norm = 0;
        for (std::size_t i = 0; i < x.row; ++i) {
            diff = std::max(diff, std::abs(x(i) - cg(i)));
            norm = std::max(norm, std::abs(cg(i)));
        }
        EXPECT_LT(diff, 1e-10 * norm) << threads << " threads";
    }
}

TEST(LeastNorm, SheetJacobianIsSolvedExactly) {
    // Edge-length rows of a gently lifted triangulated sheet, as the step
    // builds them: nearly flat, so J J^T is ill-conditioned; the linearised
    // residual still falls far below the step's 1e-4 of its start.
    SparseMatrix J = sheet_jacobian(45, 84);
    const Vector b = random_vector(J.get_row(), 85), x0 = random_vector(J.get_col(), 86);
    Vector x = x0;
    LeastNormSolver solver;
    ASSERT_TRUE(solver.solve(x, J, b));
    EXPECT_LT(residual2(J, x, b), 1e-12 * b.dot(b));
}

TEST(LeastNorm, ReusedAnalysisGivesTheFreshResult) {
    SparseMatrix J = sheet_jacobian(12, 91);
    const Vector b = random_vector(J.get_row(), 92), x0 = random_vector(J.get_col(), 93);
    LeastNormSolver kept;
    Vector x = x0;
    ASSERT_TRUE(kept.solve(x, J, b));
    EXPECT_TRUE(kept.report().analysed);

    // New values on the same pattern (the sheet moved).
    SparseMatrix K = sheet_jacobian(12, 94);
    Vector reused = x0, fresh = x0;
    ASSERT_TRUE(kept.solve(reused, K, b));
    EXPECT_FALSE(kept.report().analysed);
    EXPECT_EQ(kept.analyses(), 1u);
    LeastNormSolver other;
    ASSERT_TRUE(other.solve(fresh, K, b));
    EXPECT_EQ(reused.data, fresh.data);
}

TEST(LeastNorm, AnalysisMadeAheadOnAnotherThreadIsTheSolvesOwn) {
    // The step analyses a new pattern on a thread of its own while it builds
    // the motion; the solve that follows must be the plain solve bit for bit
    // and report the analysis as its own, once.
    SparseMatrix J = sheet_jacobian(40, 121);
    const Vector b = random_vector(J.get_row(), 122), x0 = random_vector(J.get_col(), 123);
    for (int threads : {1, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        ThreadCount count(threads);
        J.pack();
        LeastNormSolver ahead;
        EXPECT_TRUE(ahead.needs_analysis(J.csr()));
        bool analysed = false;
        std::thread([&] { analysed = ahead.analyse_pattern(J.csr(), J.csr_transposed()); }).join();
        EXPECT_TRUE(analysed);
        EXPECT_FALSE(ahead.needs_analysis(J.csr()));
        EXPECT_FALSE(ahead.analyse_pattern(J.csr(), J.csr_transposed()));
        Vector x = x0, plain_x = x0;
        ASSERT_TRUE(ahead.solve(x, J, b));
        EXPECT_TRUE(ahead.report().analysed);
        EXPECT_EQ(ahead.analyses(), 1u);
        LeastNormSolver plain;
        ASSERT_TRUE(plain.solve(plain_x, J, b));
        EXPECT_EQ(x.data, plain_x.data);
        // The next solve on the pattern reuses it and says so.
        x = x0;
        ASSERT_TRUE(ahead.solve(x, J, b));
        EXPECT_FALSE(ahead.report().analysed);
        EXPECT_EQ(x.data, plain_x.data);
    }
}

TEST(LeastNorm, FactorisationMadeAheadIsTakenOnlyForTheValuesItWasMadeFor) {
    // The step factorises J J^T on a thread of its own while it builds the
    // motion: the solve that follows takes that factor when J is unchanged,
    // and gives the plain solve's result bit for bit; after J's values moved,
    // it factorises again.
    SparseMatrix J = sheet_jacobian(40, 131);
    SparseMatrix K = sheet_jacobian(40, 134);  // the same pattern, new values
    const Vector b = random_vector(J.get_row(), 132), x0 = random_vector(J.get_col(), 133);
    for (int threads : {1, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        ThreadCount count(threads);
        J.pack();
        K.pack();
        Vector plain_j = x0, plain_k = x0;
        LeastNormSolver plain;
        ASSERT_TRUE(plain.solve(plain_j, J, b));
        ASSERT_TRUE(plain.solve(plain_k, K, b));

        LeastNormSolver ahead;
        bool ready = false;
        std::thread([&] { ready = ahead.factorise_ahead(J.csr(), J.csr_transposed()); }).join();
        ASSERT_TRUE(ready);
        Vector x = x0;
        ASSERT_TRUE(ahead.solve(x, J, b));
        EXPECT_TRUE(ahead.report().ahead);
        EXPECT_TRUE(ahead.report().analysed);  // the analysis made ahead, reported once
        EXPECT_EQ(ahead.analyses(), 1u);
        EXPECT_EQ(x.data, plain_j.data);

        // Made for J, asked for K: not taken.
        std::thread([&] { ready = ahead.factorise_ahead(J.csr(), J.csr_transposed()); }).join();
        ASSERT_TRUE(ready);
        x = x0;
        ASSERT_TRUE(ahead.solve(x, K, b));
        EXPECT_FALSE(ahead.report().ahead);
        EXPECT_FALSE(ahead.report().analysed);
        EXPECT_EQ(x.data, plain_k.data);

        // Taken once only: a second solve factorises itself.
        std::thread([&] { ready = ahead.factorise_ahead(K.csr(), K.csr_transposed()); }).join();
        x = x0;
        ASSERT_TRUE(ahead.solve(x, K, b));
        EXPECT_TRUE(ahead.report().ahead);
        EXPECT_EQ(x.data, plain_k.data);
        x = x0;
        ASSERT_TRUE(ahead.solve(x, K, b));
        EXPECT_FALSE(ahead.report().ahead);
        EXPECT_EQ(x.data, plain_k.data);
        EXPECT_EQ(ahead.analyses(), 1u);
    }
}

TEST(LeastNorm, ChangedPatternIsDetected) {
    const Matrix A = random_sparse(10, 25, 0.2, 101);
    const Vector b = random_vector(10, 102), x0 = random_vector(25, 103);

    struct Case {
        const char* name;
        Matrix changed;
    };
    Matrix extra = A, zeroed = A, wider(10, 26);
    extra(3, 17) = extra(3, 17) == 0.0 ? 0.7 : 0.0;
    // An entry that became exactly zero: the pack drops it.
    for (std::size_t j = 0; j < 25; ++j)
        if (zeroed(5, j) != 0.0 && j != 5) {
            zeroed(5, j) = 0.0;
            break;
        }
    for (std::size_t i = 0; i < 10; ++i)
        for (std::size_t j = 0; j < 25; ++j) wider(i, j) = A(i, j);
    const Case cases[] = {{"entry added", extra}, {"entry became zero", zeroed}, {"column added", wider}};
    for (const Case& c : cases) {
        LeastNormSolver solver;
        SparseMatrix J = sparse_of(A);
        Vector x = x0;
        ASSERT_TRUE(solver.solve(x, J, b));
        SparseMatrix K(c.changed.row, c.changed.col);
        for (std::size_t i = 0; i < c.changed.row; ++i)
            for (std::size_t j = 0; j < c.changed.col; ++j) K.at(i, j) = c.changed(i, j);  // zeros stored too
        Vector y(c.changed.col);
        for (std::size_t j = 0; j < 25; ++j) y(j) = x0(j);
        ASSERT_TRUE(solver.solve(y, K, b)) << c.name;
        EXPECT_TRUE(solver.report().analysed) << c.name;
        EXPECT_EQ(solver.analyses(), 2u) << c.name;
        Vector y0(c.changed.col);
        for (std::size_t j = 0; j < 25; ++j) y0(j) = x0(j);
        expect_near(y, dense_least_norm(c.changed, b, y0), 1e-10, c.name);
    }
}

TEST(LeastNorm, NonFiniteInputIsRefusedAndLeavesX) {
    const Matrix A = random_sparse(4, 7, 0.5, 111);
    const Vector b = random_vector(4, 112), x0 = random_vector(7, 113);
    struct Case {
        const char* name;
        int where;  // 0: b, 1: x, 2: J
        double value;
    };
    const Case cases[] = {
        {"NaN in b", 0, kNaN},
        {"Inf in x", 1, std::numeric_limits<double>::infinity()},
        {"NaN in J", 2, kNaN},
    };
    for (const Case& c : cases) {
        Vector bb = b, x = x0;
        Matrix AA = A;
        if (c.where == 0) bb(2) = c.value;
        if (c.where == 1) x(3) = c.value;
        if (c.where == 2) AA(1, 1) = c.value;
        const Vector before = x;
        SparseMatrix J = sparse_of(AA);
        LeastNormSolver solver;
        EXPECT_FALSE(solver.solve(x, J, bb)) << c.name;
        for (std::size_t i = 0; i < x.row; ++i)
            EXPECT_TRUE(x(i) == before(i) || (std::isnan(x(i)) && std::isnan(before(i)))) << c.name << " at " << i;
    }
}

TEST(LeastNorm, ShapeErrorsAndEmptySystems) {
    SparseMatrix J(3, 5);
    J.add(0, 0, 1.0);
    LeastNormSolver solver;
    Vector x(4, {1, 2, 3, 4});
    {
        plm::test::ExpectAssert expect("x.row == A.col");
        EXPECT_FALSE(solver.solve(x, J, Vector(3)));
    }
    EXPECT_EQ(x.data, (std::vector<double>{1, 2, 3, 4}));

    // No rows: nothing to correct.
    SparseMatrix none(0, 4);
    EXPECT_TRUE(solver.solve(x, none, Vector(0)));
    EXPECT_EQ(x.data, (std::vector<double>{1, 2, 3, 4}));

    // All-zero rows with a zero right-hand side: the regularisation keeps the
    // factorisation finite and x stays where it is.
    SparseMatrix zero(2, 4);
    EXPECT_TRUE(solver.solve(x, zero, Vector(2)));
    EXPECT_EQ(x.data, (std::vector<double>{1, 2, 3, 4}));
}

TEST(LeastNorm, StartWithinTheToleranceIsLeftAsCglsLeavesIt) {
    // b - J x0 = (0, 2): squared residual 4. As with CGLS, a tol above it
    // keeps the start and a tol equal to it still corrects.
    SparseMatrix J(2, 3);
    J.add(0, 0, 1.0);
    J.add(1, 1, 1.0);
    J.add(1, 2, 1.0);
    const Vector b(2, {1, 2}), x0(3, {1, 0, 0});
    struct Case {
        double tol;
        std::vector<double> expected;
        bool solved;
    };
    const Case cases[] = {{4.5, {1, 0, 0}, false}, {4.0, {1, 1, 1}, true}, {0.0, {1, 1, 1}, true}};
    for (const Case& c : cases) {
        LeastNormSolver solver;
        Vector x = x0;
        ASSERT_TRUE(solver.solve(x, J, b, c.tol));
        EXPECT_EQ(solver.report().solved, c.solved) << c.tol;
        EXPECT_DOUBLE_EQ(solver.report().residual2_before, 4.0);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(x(i), c.expected[i], 1e-12) << c.tol << " at " << i;
    }
}
