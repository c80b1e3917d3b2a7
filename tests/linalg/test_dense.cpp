/*
 * Checks the dense vectors and matrices: storage, indexing, products, inversion and linear solves.
 * Expected values are worked by hand or come from slow plain-loop helpers. Those helpers read the
 * full storage and ignore the symmetric flag, so a flagged matrix with garbage below its diagonal
 * first goes through mirrored_upper. Calls that must be refused run while an ExpectAssert with the
 * condition's text is in scope, and the outputs are then compared with their values from before
 * the call. Matrix value lists run column by column throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/assert_recorder.h"
#include "linalg/dense.h"
#include "tests/support/linalg_test_util.h"
#include "linalg/vector_ops.h"

using namespace plm;

using plm::test::expect_matrix_near;
using plm::test::Lcg;
using plm::test::reference_product;
using plm::test::ThreadCount;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<double> values(const Vector& v) { return v.data; }

// M*N by plain loops on full storage.
Matrix reference_matmul(const Matrix& A, bool transA, const Matrix& B) {
    // op(A) is m by k, so B must have k rows; nothing here checks that. The result is a new
    // matrix, so an operand may be used again afterwards.
    const std::size_t m = transA ? A.col : A.row, k = transA ? A.row : A.col;
    Matrix C(m, B.col);
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = 0; j < B.col; ++j) {
            double s = 0;
            for (std::size_t l = 0; l < k; ++l) s += (transA ? A(l, i) : A(i, l)) * B(l, j);
            C(i, j) = s;
        }
    return C;
}

// The full matrix a symmetric-flagged one stands for: its upper triangle mirrored.
Matrix mirrored_upper(const Matrix& M) {
    // F is left unflagged, so products read all of it. For i > j the value comes from M(j, i), and
    // what M stores below its diagonal is never read.
    Matrix F(M.row, M.col);
    for (std::size_t i = 0; i < M.row; ++i)
        for (std::size_t j = 0; j < M.col; ++j) F(i, j) = i <= j ? M(i, j) : M(j, i);
    return F;
}

}  // namespace

// ---------------------------------------------------------------- Vector

TEST(Vector, ResizeToSameLengthZeroesInPlace) {
    Vector v(3, {1, 2, 3});
    const double* storage = v.data.data();
    v.resize(3);
    // An equal length keeps the buffer, so a pointer to the storage stays good across such a
    // resize although the values are cleared.
    EXPECT_EQ(v.data.data(), storage);
    EXPECT_EQ(values(v), (std::vector<double>{0, 0, 0}));
    // Puts a nonzero value in first, so the zeros after growing to 4 show that old contents are
    // cleared and not carried over.
    v(1) = 5;
    v.resize(4);
    EXPECT_EQ(v.row, 4u);
    EXPECT_EQ(values(v), (std::vector<double>{0, 0, 0, 0}));
}

TEST(Vector, ValueListOfWrongLengthIsReportedAndGivesZeros) {
    plm::test::ExpectAssert expect("initial.size() == i");
    Vector v(2, {1, 2, 3});
    EXPECT_EQ(v.row, 2u);
    EXPECT_EQ(values(v), (std::vector<double>{0, 0}));
}

TEST(Vector, IndexOutOfRangeTouchesNothing) {
    Vector v(2, {1, 2});
    {
        plm::test::ExpectAssert expect("i < data.size()");
        v(2) = 99;
        // The cast gives the largest index, which is what an index computed as -1 turns into. A
        // test such as i + 1 <= size would wrap around and let it through.
        v(static_cast<std::size_t>(-1)) = 99;
        const Vector& c = v;
        // A refused read through a const vector yields 0.0.
        EXPECT_EQ(c(7), 0.0);
    }
    EXPECT_EQ(values(v), (std::vector<double>{1, 2}));
}

TEST(Vector, AxpbyCases) {
    struct Case {
        double b;
        std::vector<double> y0, expected;
    };
    // y becomes 2 * x + b * y with x = (3, 4): for b = 0.5 that is 6 + 0.5 = 6.5 and 8 + 1 = 9.
    // The NaN row needs a separate path for b == 0, because 0 * NaN is still NaN.
    const Case cases[] = {
        {1.0, {1, 2}, {7, 10}},
        {0.0, {1, 2}, {6, 8}},
        {0.5, {1, 2}, {6.5, 9}},
        // b == 0 overwrites: a NaN or Inf already in y does not survive.
        {0.0, {kNaN, std::numeric_limits<double>::infinity()}, {6, 8}},
    };
    const Vector x(2, {3, 4});
    for (const Case& c : cases) {
        Vector y(2);
        y.data = c.y0;
        y.axpby(x, 2.0, c.b);
        EXPECT_EQ(values(y), c.expected) << "b = " << c.b;

        std::vector<double> raw = c.y0;
        // The free function works on raw pointers and must follow the same rules, so it runs on a
        // fresh copy of y0.
        blas_axpby(2, 2.0, x.data.data(), c.b, raw.data());
        EXPECT_EQ(raw, c.expected) << "blas_axpby, b = " << c.b;
    }
}

TEST(Vector, LengthMismatchIsReportedAndTouchesNothing) {
    Vector a(2, {1, 2});
    const Vector b(3, {1, 1, 1});
    {
        plm::test::ExpectAssert expect("rhs.row == this->row");
        EXPECT_EQ(a.dot(b), 0.0);
    }
    {
        plm::test::ExpectAssert expect("X.row == this->row");
        a.axpby(b, 1.0, 1.0);
    }
    EXPECT_EQ(values(a), (std::vector<double>{1, 2}));
    // Two empty vectors have equal lengths, so this is a valid call whose sum is empty, and no
    // assertion is expected.
    EXPECT_EQ(Vector().dot(Vector()), 0.0);
}

TEST(Vector, LongVectorsMatchPlainLoopsForAnyThreadCount) {
    // Long enough for the threaded loops.
    const std::size_t n = plm::ops::kParallelLength * 3 + 17;
    Lcg rng(7);
    Vector x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x(i) = rng.next();
        y(i) = rng.next();
    }
    // Summed one by one in long double as a reference. The chunked sum rounds differently, so it
    // is compared within 1e-10, while the runs with one and four threads must agree exactly.
    long double ref = 0;
    for (std::size_t i = 0; i < n; ++i) ref += static_cast<long double>(x(i)) * y(i);

    double d1, d4;
    Vector z1 = y, z4 = y;
    {
        ThreadCount one(1);
        d1 = x.dot(y);
        z1.axpby(x, 0.25, -1.5);
    }
    {
        ThreadCount four(4);
        d4 = x.dot(y);
        z4.axpby(x, 0.25, -1.5);
    }
    EXPECT_NEAR(d1, static_cast<double>(ref), 1e-10);
    EXPECT_EQ(d1, d4);  // the chunked sum does not depend on the threads
    EXPECT_EQ(z1.data, z4.data);
    for (std::size_t i = 0; i < n; i += 997) EXPECT_EQ(z1(i), -1.5 * y(i) + 0.25 * x(i));
}

TEST(Vector, CopyIsDeep) {
    Vector a(2, {1, 2});
    Vector b = a;
    b(0) = 9;
    EXPECT_EQ(a(0), 1.0);
}

// ---------------------------------------------------------------- Matrix

TEST(Matrix, ValuesAreColumnMajor) {
    // The columns are (1, 4), (2, 5) and (3, 6). Element (i, j) sits at i + j * 2, so m(1, 2) is
    // at position 5 and holds 6.
    const Matrix m(2, 3, {1, 4, 2, 5, 3, 6});
    EXPECT_EQ(m(0, 1), 2.0);
    EXPECT_EQ(m(1, 0), 4.0);
    EXPECT_EQ(m(1, 2), 6.0);
    EXPECT_EQ(m.ld, 2u);
    EXPECT_EQ(m.pivots.size(), 2u);
    EXPECT_FALSE(m.symmetric);
}

TEST(Matrix, BadIndexOrValueCountTouchesNothing) {
    Matrix m(2, 2, {1, 2, 3, 4});
    {
        plm::test::ExpectAssert expect("i < this->row && j < this->col");
        // Row 2 is out of range, yet its position 2 + 0 * 2 = 2 lies inside the storage and holds
        // element (0, 1). Checking the position alone would overwrite the 3 there, so row and
        // column are tested separately.
        m(2, 0) = 9;
        m(0, 2) = 9;  // one past the end of the storage
    }
    EXPECT_EQ(m.data, (std::vector<double>{1, 2, 3, 4}));
    plm::test::ExpectAssert expect("r*c == initial.size()");
    const Matrix bad(2, 2, {1, 2, 3});
    EXPECT_EQ(bad.data, (std::vector<double>{0, 0, 0, 0}));
}

TEST(Matrix, ResizeAndClear) {
    Matrix m(2, 2, {1, 2, 3, 4});
    m.symmetric = true;
    const double* storage = m.data.data();
    m.resize(2, 2);
    EXPECT_EQ(m.data.data(), storage);
    EXPECT_EQ(m.data, (std::vector<double>(4, 0.0)));
    EXPECT_TRUE(m.symmetric);
    // pivots follows the row count, 3, and not the smaller dimension, 1. The symmetric flag
    // survives a resize even when the new shape is not square.
    m.resize(3, 1);
    EXPECT_EQ(m.row, 3u);
    EXPECT_EQ(m.col, 1u);
    EXPECT_EQ(m.ld, 3u);
    EXPECT_EQ(m.pivots.size(), 3u);
    EXPECT_EQ(m.data.size(), 3u);
    EXPECT_TRUE(m.symmetric);
    // Unlike resize, clear also resets the symmetric flag.
    m.clear();
    EXPECT_EQ(m.row + m.col + m.ld, 0u);
    EXPECT_TRUE(m.data.empty());
    EXPECT_TRUE(m.pivots.empty());
    EXPECT_FALSE(m.symmetric);
}

TEST(Matrix, AxpbyOverAllElements) {
    Matrix y(2, 2, {1, 2, 3, 4});
    const Matrix x(2, 2, {1, 1, 1, 1});
    // y becomes 2 * x + 0.5 * y, so the first element is 2 + 0.5 = 2.5.
    y.axpby(x, 2.0, 0.5);
    EXPECT_EQ(y.data, (std::vector<double>{2.5, 3, 3.5, 4}));
    plm::test::ExpectAssert expect("X.data.size() == this->data.size()");
    y.axpby(Matrix(3, 3), 1.0, 1.0);
    EXPECT_EQ(y.data, (std::vector<double>{2.5, 3, 3.5, 4}));
}

TEST(Matrix, CopyIsDeep) {
    Matrix a(1, 2, {1, 2});
    Matrix b = a;
    b(0, 0) = 9;
    EXPECT_EQ(a(0, 0), 1.0);
}

// ---------------------------------------------------------------- products

TEST(DenseProduct, MatrixVectorAgainstHandValues) {
    // [[1 2 3], [4 5 6]]
    const Matrix M(2, 3, {1, 4, 2, 5, 3, 6});
    // The sevens must vanish: without factors the product replaces y, giving 1 - 3 = -2 and 4 - 6
    // = -2.
    Vector y(2, {7, 7});
    multiply(y, M, Vector(3, {1, 0, -1}));
    EXPECT_EQ(values(y), (std::vector<double>{-2, -2}));
    Vector z(3);
    multiply_transposed(z, M, Vector(2, {1, 1}));
    EXPECT_EQ(values(z), (std::vector<double>{5, 7, 9}));
    // y := 2*M*v + 3*y
    Vector w(2, {1, 1});
    // With both factors given the old values count: 2 * -2 + 3 * 1 = -1.
    multiply(w, M, Vector(3, {1, 0, -1}), 2.0, 3.0);
    EXPECT_EQ(values(w), (std::vector<double>{-1, -1}));
}

TEST(DenseProduct, SymmetricFlagReadsOnlyTheUpperTriangle) {
    Matrix S(3, 3, {2, 99, 99, 1, 4, 99, 3, 5, 6});  // garbage below the diagonal
    S.symmetric = true;
    const Matrix full = mirrored_upper(S);
    const Vector v(3, {1, -2, 0.5});
    const auto expected = reference_product(full, false, v.data);
    Vector y(3), yt(3);
    multiply(y, S, v);
    multiply_transposed(yt, S, v);
    // Exact equality is fair here, since small integers and halves are added without rounding in
    // any order. The transposed product must agree too, as a symmetric matrix is its own
    // transpose.
    EXPECT_EQ(values(y), expected);
    EXPECT_EQ(values(yt), expected);

    // Symmetric on the left, and on the right of a plain A.
    const Matrix B(3, 2, {1, 2, 3, -1, 0, 4});
    Matrix C(3, 2);
    C.multiply(S, false, B);
    expect_matrix_near(C, reference_matmul(full, false, B), 1e-14);
    const Matrix A(2, 3, {1, 0, 2, 1, -1, 3});
    Matrix D(2, 3);
    D.multiply(A, false, S);
    expect_matrix_near(D, reference_matmul(A, false, full), 1e-14);
}

TEST(DenseProduct, TransposedAWithSymmetricBIsTransposeATimesB) {
    // Both triangles are filled in because reference_matmul reads all of B and not just the upper
    // half.
    Matrix B(2, 2, {2, 1, 1, 3});  // truly symmetric
    B.symmetric = true;
    const Matrix A(2, 3, {1, 4, 2, 5, 3, 6});
    Matrix C(3, 2);
    C.multiply(A, true, B);
    expect_matrix_near(C, reference_matmul(A, true, B), 1e-14);
}

TEST(DenseProduct, GeneralMultiplyWithAlphaBetaAndAliasing) {
    const Matrix A(2, 3, {1, 4, 2, 5, 3, 6});
    const Matrix B(3, 2, {1, 0, -1, 2, 1, 1});
    Matrix C(2, 2, {1, 1, 1, 1});
    // C starts as all ones and becomes 2 * A * B - C, hence 2 * e - 1 for each reference element.
    C.multiply(A, false, B, 2.0, -1.0);
    Matrix expected = reference_matmul(A, false, B);
    for (double& e : expected.data) e = 2 * e - 1;
    expect_matrix_near(C, expected, 1e-14);

    // this as an operand: M := M*M.
    Matrix M(2, 2, {1, 2, 3, 4});
    // The reference has to be taken before M is overwritten. multiply must likewise finish reading
    // M as an operand before its result replaces it.
    const Matrix square = reference_matmul(M, false, M);
    M.multiply(M, false, M);
    expect_matrix_near(M, square, 1e-14);
}

TEST(DenseProduct, ShapeMismatchIsReportedAndTouchesNothing) {
    const Matrix M(2, 3);
    Vector y(3, {1, 2, 3});
    {
        plm::test::ExpectAssert expect("M.row == this->row && M.col == V.row");
        multiply(y, M, Vector(3));
    }
    {
        // y now fits the three columns, but the vector has 3 entries against the 2 rows.
        plm::test::ExpectAssert expect("M.col == this->row && M.row == V.row");
        multiply_transposed(y, M, Vector(3));
    }
    EXPECT_EQ(values(y), (std::vector<double>{1, 2, 3}));

    Matrix notSquare(2, 3);
    // The 2 by 3 shape fits y2 and the three-entry vector, so only the rule that a symmetric
    // matrix is square can refuse the call.
    notSquare.symmetric = true;
    Vector y2(2, {1, 2});
    {
        plm::test::ExpectAssert expect("M.row == M.col");
        multiply(y2, notSquare, Vector(3));
    }
    EXPECT_EQ(values(y2), (std::vector<double>{1, 2}));

    Matrix C(2, 2, {1, 2, 3, 4});
    {
        plm::test::ExpectAssert expect("A_col == B_row");
        C.multiply(Matrix(2, 3), false, Matrix(2, 2));
    }
    EXPECT_EQ(C.data, (std::vector<double>{1, 2, 3, 4}));
}

// ---------------------------------------------------------------- invert and solves

TEST(DenseInvert, RegularMatrixTimesInverseIsIdentity) {
    const Matrix A(3, 3, {2, 1, 1, 1, 3, 0, 1, 2, 5});
    // invert works in place, so it gets a copy; A is needed for the product with the inverse.
    Matrix inv = A;
    ASSERT_EQ(inv.invert(), 0);
    const Matrix I = reference_matmul(A, false, inv);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(I(i, j), i == j ? 1.0 : 0.0, 1e-14);
}

TEST(DenseInvert, SingularMatrixIsReportedAndKeepsItsValues) {
    // The second column is twice the first. Elimination takes 2 as the first pivot and leaves 2 -
    // 0.5 * 4 = 0 for the second, hence info 2.
    Matrix A(2, 2, {1, 2, 2, 4});
    testing::internal::CaptureStdout();
    const int64_t info = A.invert();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(info, 2);
    EXPECT_NE(out.find("LAPACK info 2"), std::string::npos) << out;
    EXPECT_EQ(A.data, (std::vector<double>{1, 2, 2, 4}));
}

TEST(DenseInvert, NonSquareOrEmptyIsRefused) {
    Matrix A(2, 3, {1, 2, 3, 4, 5, 6});
    {
        plm::test::ExpectAssert expect("X.col == X.row");
        EXPECT_EQ(A.invert(), -1);
    }
    EXPECT_EQ(A.data, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // An empty matrix passes the square test, 0 == 0, so a separate check on its size has to
    // refuse it.
    Matrix empty;
    plm::test::ExpectAssert expect("N > 0");
    EXPECT_EQ(empty.invert(), -1);
}

TEST(DenseSolve, VectorSolveLeavesLUFactorsInA) {
    const Matrix A0(3, 3, {1, 4, 2, 2, 1, 5, 3, 6, 1});
    Matrix A = A0;
    const Vector truth(3, {1, -2, 3});
    Vector b(3);
    multiply(b, A0, truth);
    Vector x(3);
    ASSERT_EQ(solve(A, x, b), 0);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(x(i), truth(i), 1e-14);

    // L*U equals A with its rows swapped as the pivots say.
    Matrix PA = A0;
    // Pivots count from 1 and the swaps are applied in order, since each one acts on the rows as
    // earlier swaps left them.
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t p = static_cast<std::size_t>(A.pivots[i] - 1);
        for (std::size_t j = 0; j < 3; ++j) std::swap(PA(i, j), PA(p, j));
    }
    // A holds both factors at once: U on and above the diagonal, the multipliers of L below it.
    // L's diagonal of ones is not stored and has to be filled in.
    Matrix L(3, 3), U(3, 3);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) {
            if (i > j) L(i, j) = A(i, j);
            if (i == j) L(i, j) = 1;
            if (i <= j) U(i, j) = A(i, j);
        }
    expect_matrix_near(reference_matmul(L, false, U), PA, 1e-14);
}

TEST(DenseSolve, MatrixSolveHandlesEveryRightHandSide) {
    Matrix A(2, 2, {3, 1, 1, 2});
    const Matrix truth(2, 2, {1, 2, -1, 0.5});
    // B has one column per right-hand side: (3 + 2, 1 + 4) = (5, 5) and (-3 + 0.5, -1 + 1) =
    // (-2.5, 0).
    const Matrix B = reference_matmul(A, false, truth);
    Matrix X(2, 2);
    ASSERT_EQ(solve(A, X, B), 0);
    expect_matrix_near(X, truth, 1e-14);
}

TEST(DenseSolve, SingularSystemIsReportedAndTouchesNothing) {
    Matrix A(2, 2, {1, 2, 2, 4});
    Vector x(2, {7, 8});
    testing::internal::CaptureStdout();
    const int64_t info = solve(A, x, Vector(2, {1, 1}));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(info, 2);
    EXPECT_NE(out.find("LAPACK info 2"), std::string::npos) << out;
    EXPECT_EQ(values(x), (std::vector<double>{7, 8}));
    // On success A holds factors, but after a failure it must hold its old values, not a
    // half-finished factorisation.
    EXPECT_EQ(A.data, (std::vector<double>{1, 2, 2, 4}));

    // A is used again without being reset, which works because the failed solve left it unchanged.
    Matrix X(2, 1, {5, 6});
    testing::internal::CaptureStdout();
    EXPECT_EQ(solve(A, X, Matrix(2, 1, {1, 1})), 2);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(X.data, (std::vector<double>{5, 6}));
}

TEST(DenseSolve, ShapeMismatchIsReportedAndTouchesNothing) {
    Matrix A(2, 3);
    Vector x(3, {1, 2, 3});
    {
        plm::test::ExpectAssert expect("A.col == A.row");
        // -1 means the call was refused by a shape check, while a positive result is LAPACK's
        // report of a zero pivot.
        EXPECT_EQ(solve(A, x, Vector(2)), -1);
    }
    EXPECT_EQ(values(x), (std::vector<double>{1, 2, 3}));
    Matrix sq(2, 2, {1, 0, 0, 1});
    // Two columns for the unknowns against three in the right-hand side; the row counts agree, so
    // only the column check fails.
    Matrix X(2, 2);
    plm::test::ExpectAssert expect("x.col == b.col");
    EXPECT_EQ(solve(sq, X, Matrix(2, 3)), -1);
}

TEST(DenseSolve, GesvReturnsInfo) {
    double singular[] = {1, 2, 2, 4};
    double rhs[] = {1, 1};
    int64_t ipiv[3];
    // gesv returns the pivot number itself, 2 here for the same singular matrix as above.
    EXPECT_EQ(gesv(102, 2, 1, singular, 2, ipiv, rhs, 2), 2);

    double a[] = {2, 1, 1, 1, 3, 0, 1, 2, 5};
    const Matrix A(3, 3, {2, 1, 1, 1, 3, 0, 1, 2, 5});
    const Vector truth(3, {0.5, -1, 2});
    Vector b(3);
    multiply(b, A, truth);
    EXPECT_EQ(gesv(102, 3, 1, a, 3, ipiv, b.data.data(), 3), 0);
    // The solution replaces the right-hand side, so b now holds x.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(b(i), truth(i), 1e-14);

    plm::test::ExpectAssert expect("layout == 102");
    EXPECT_EQ(gesv(101, 3, 1, a, 3, ipiv, b.data.data(), 3), -1);
}
