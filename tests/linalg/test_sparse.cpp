/*
 * Checks the sparse matrix against dense loops and against the same matrix built in other ways.
 * Element writes go to a map from key to value, while products read packed rows, plain or
 * transposed; a product packs when needed, and a later write drops the packed form. Tests
 * therefore alternate writes and products, since a stale packed form would show up as an old
 * result. Matrices given the same values through at(), add() or whole rows must pack alike, and
 * results must not depend on the thread count. Calls with wrong shapes or indices must raise the
 * named assertion and leave the operands as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <limits>
#include <utility>
#include <vector>

#include "tests/support/assert_recorder.h"
#include "linalg/csr_matrix.h"
#include "linalg/csr_rows.h"
#include "linalg/dense.h"
#include "linalg/sparse_matrix.h"
#include "tests/support/linalg_test_util.h"

using namespace plm;

using plm::test::Lcg;
using plm::test::random_vector;
using plm::test::reference_product;
using plm::test::ThreadCount;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Dense copy of every element, read without changing the sparse form.
Matrix dense_of(const SparseMatrix& S) {
    Matrix D(S.get_row(), S.get_col());
    // An absent element and a stored zero both read as 0.0, so the dense copy cannot tell them
    // apart. Tests that care about stored zeros count entries or look up the key instead.
    for (std::size_t i = 0; i < D.row; ++i)
        for (std::size_t j = 0; j < D.col; ++j) D(i, j) = S.get(i, j);
    return D;
}

// A rows x cols matrix with about `density` of its elements set, plus one
// stored zero; the same values in a dense copy.
SparseMatrix random_sparse(std::size_t rows, std::size_t cols, double density, uint64_t seed) {
    Lcg rng(seed);
    SparseMatrix S(rows, cols);
    // One draw, shifted and halved, decides whether an element is set, and only then does a second
    // draw supply its value. Changing the density can therefore change all later values for the
    // same seed.
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t j = 0; j < cols; ++j)
            if ((rng.next() + 1) / 2 < density) S.at(i, j) = rng.next();
    // Without the guard, rows - 1 would wrap round for a matrix with no rows. The write replaces
    // whatever the loop put in that element.
    if (rows && cols) S.at(rows - 1, 0) = 0.0;
    return S;
}

// The expected value decides which check applies, so a NaN where a number was expected fails the
// near check. A tolerance of 0.0 demands equal values but still accepts matching NaNs, which a
// plain vector comparison would not. On a length mismatch the assertion leaves this helper only,
// and the calling test goes on.
void expect_near_or_both_nan(const std::vector<double>& got, const std::vector<double>& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << "at " << i;
        else
            EXPECT_NEAR(got[i], want[i], tol) << "at " << i;
    }
}

}  // namespace

TEST(SparseMatrix, StrideAndKeys) {
    struct Case {
        uint64_t rows;
        uint64_t stride;
    };
    // The stride is the smallest power of two not below the row count, and 1 when there are no
    // rows: 5 rows give 8, 8 stay 8, and 9 give 16.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 4}, Case{5, 8}, Case{8, 8}, Case{9, 16}}) {
        const SparseMatrix S(c.rows, 6);
        EXPECT_EQ(S.get_stride(), static_cast<int64_t>(c.stride)) << "rows " << c.rows;
    }
    // A key is the row plus the column times the stride. Three rows have stride 4, so (2, 4) gives
    // 2 + 4 * 4 = 18; with a single row the stride is 1 and the key equals the column.
    EXPECT_EQ(SparseMatrix(3, 5).key(2, 4), 18);
    const SparseMatrix row(1, 9);
    for (int64_t j = 0; j < 9; ++j) EXPECT_EQ(row.key(0, j), j);

    SparseMatrix m(3, 2);
    m.at(1, 2, true) = 5;  // element (2, 1)
    EXPECT_EQ(m.get(2, 1), 5.0);
    EXPECT_EQ(m.entries().size(), 1u);
}

TEST(SparseMatrix, ProductsAgreeWithDenseReference) {
    struct Case {
        std::size_t rows, cols;
        double density;
    };
    uint64_t seed = 1;
    // The last shape gives rows of about 90 entries, long enough for the other sort, while the
    // single row and single column cover the narrowest products.
    const Case cases[] = {{4, 7, 0.4}, {9, 3, 0.5}, {1, 5, 1.0}, {5, 1, 0.6}, {30, 20, 0.2}, {3, 100, 0.9}};
    for (const Case& c : cases) {
        SparseMatrix S = random_sparse(c.rows, c.cols, c.density, ++seed);
        const Matrix D = dense_of(S);
        const Vector v = random_vector(c.cols, ++seed);
        const Vector w = random_vector(c.rows, ++seed);
        Vector y(c.rows), yt(c.cols);
        // S is still unpacked here, so this product has to pack it; the transposed product after
        // it finds the packed form ready.
        multiply(y, S, v);
        multiply_transposed(yt, S, w);
        expect_near_or_both_nan(y.data, reference_product(D, false, v.data), 1e-12);
        expect_near_or_both_nan(yt.data, reference_product(D, true, w.data), 1e-12);
        EXPECT_TRUE(S.is_packed());
        // Columns ascend within every packed row (long rows take another sort).
        const CsrMatrix& m = S.csr();
        // Starting one past the row's first entry gives each p a predecessor in the same row, and
        // skips rows with no entry or just one.
        for (std::size_t r = 0; r < m.rows; ++r)
            for (int64_t p = m.row_ptr[r] + 1; p < m.row_ptr[r + 1]; ++p) EXPECT_LT(m.col_idx[p - 1], m.col_idx[p]);
    }
}

TEST(SparseMatrix, AlphaBetaForms) {
    SparseMatrix S = random_sparse(6, 4, 0.5, 11);
    const Matrix D = dense_of(S);
    const Vector x = random_vector(4, 12);
    const auto Mx = reference_product(D, false, x.data);
    for (double beta : {0.0, 1.0, 0.5}) {
        Vector y = random_vector(6, 13);
        // The product overwrites y, so the starting values are kept apart for the beta term of the
        // expected result.
        const Vector y0 = y;
        multiply(y, S, x, -2.0, beta);
        for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(y(i), -2.0 * Mx[i] + beta * y0(i), 1e-12);
    }
    // beta == 0 overwrites: NaN already in y does not survive.
    Vector y(6);
    // Zero times NaN is NaN, so scaling y by beta instead of overwriting it would leave NaN in the
    // result.
    for (double& e : y.data) e = kNaN;
    multiply(y, S, x, 1.0, 0.0);
    expect_near_or_both_nan(y.data, Mx, 1e-12);
}

TEST(SparseMatrix, NaNIsKeptAndStoredZeroDropped) {
    SparseMatrix S(3, 4);
    S.at(0, 0) = 1;
    S.at(1, 2) = kNaN;
    S.at(2, 3) = 0.0;  // stored zero
    S.at(2, 1) = -0.0;
    Vector y(3), yt(4);
    // Vectors of ones turn the products into row and column sums, so the NaN stored at (1, 2) must
    // surface in y(1) and in yt(2).
    multiply(y, S, Vector(4, {1, 1, 1, 1}));
    multiply_transposed(yt, S, Vector(3, {1, 1, 1}));
    EXPECT_EQ(y(0), 1.0);
    EXPECT_TRUE(std::isnan(y(1)));
    EXPECT_EQ(y(2), 0.0);
    EXPECT_TRUE(std::isnan(yt(2)));
    EXPECT_EQ(yt(3), 0.0);
    EXPECT_EQ(S.csr().nnz(), 2u);  // the zeros are not packed
    EXPECT_EQ(S.entries().size(), 4u);

    // Unpacking rebuilds the map from the packed entries. The two zeros were not packed, so the
    // count falls from 4 to 2 and their keys are gone.
    S.unpack();
    EXPECT_FALSE(S.is_packed());
    EXPECT_EQ(S.entries().size(), 2u);
    EXPECT_EQ(S.entries().find(S.key(2, 3)), nullptr);
}

TEST(SparseMatrix, WriteAfterProductIsSeenByTheNextProduct) {
    SparseMatrix S(2, 2);
    S.at(0, 0) = 1;
    S.at(1, 1) = 2;
    const Vector v(2, {1, 1});
    Vector y(2);
    multiply(y, S, v);
    EXPECT_EQ(y.data, (std::vector<double>{1, 2}));
    EXPECT_EQ(S.get(1, 1), 2.0);  // reading leaves the packed form alone
    EXPECT_TRUE(S.is_packed());

    // The reference from at() can be written through after the call returns, so the packed form
    // has to be dropped when it is handed out. Row 0 then sums to 1 + 5 = 6.
    S.at(0, 1) += 5;
    EXPECT_FALSE(S.is_packed());
    multiply(y, S, v);
    EXPECT_EQ(y.data, (std::vector<double>{6, 2}));
    S.add(1, 0, 3);
    multiply(y, S, v);
    EXPECT_EQ(y.data, (std::vector<double>{6, 5}));
    // Element (1, 0) held 3 and becomes 4, so row 1 sums to 4 + 2 = 6.
    S.add(0, 1, 1, /*trans=*/true);  // element (1, 0)
    multiply(y, S, v);
    EXPECT_EQ(y.data, (std::vector<double>{6, 6}));
}

TEST(SparseMatrix, AddAndAtAssembleTheSameMatrix) {
    // Repeated elements, a sum that cancels to zero, a NaN, and an element
    // written in both orders of its indices.
    struct Write {
        int64_t i, j;
        double v;
        bool trans;
    };
    // The writes reach five elements: (0, 1) three times, (2, 0) with 1 and -1, (1, 1) twice, (2,
    // 3) first as a transposed NaN and then with 4, and (3, 2) once. The cancelled (2, 0) is
    // dropped when packing, which leaves 4 entries.
    const Write writes[] = {{0, 1, 0.1, false}, {2, 0, 1.0, false}, {0, 1, 0.2, false}, {1, 1, 5.0, false},
                            {2, 0, -1.0, false}, {0, 1, 0.3, false}, {3, 2, kNaN, true},  {1, 1, 1e-17, false},
                            {2, 3, 4.0, false},  {3, 2, 1.0, false}};
    SparseMatrix by_at(4, 4), by_add(4, 4);
    for (const Write& w : writes) {
        by_at.at(w.i, w.j, w.trans) += w.v;
        by_add.add(w.i, w.j, w.v, w.trans);
    }
    by_at.pack();
    by_add.pack();
    EXPECT_EQ(by_add.csr().row_ptr, by_at.csr().row_ptr);
    EXPECT_EQ(by_add.csr().col_idx, by_at.csr().col_idx);
    EXPECT_EQ(by_add.csr_transposed().col_idx, by_at.csr_transposed().col_idx);
    const std::vector<double>& a = by_at.csr().val;
    const std::vector<double>& b = by_add.csr().val;
    ASSERT_EQ(a.size(), b.size());
    // The values are compared exactly, since both ways must add repeated writes in the order they
    // were made. NaN needs its own branch because it never equals itself.
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (std::isnan(a[k]))
            EXPECT_TRUE(std::isnan(b[k]));
        else
            EXPECT_EQ(a[k], b[k]);  // same summation order
    }
    EXPECT_EQ(by_add.get(2, 0), 0.0);  // cancelled: not packed
    EXPECT_EQ(by_add.csr().nnz(), 4u);
    // Order shows in the last bit here: (0.1 + 0.2) + 0.3 and 0.1 + (0.2 + 0.3) are different
    // doubles.
    EXPECT_EQ(by_add.get(0, 1), (0.1 + 0.2) + 0.3);

    // Mixed: adds, a reference write, more adds.
    SparseMatrix mixed(2, 2);
    mixed.add(0, 0, 1);
    // The reference must already contain the earlier add: 1 * 3, then + 1, gives 4. If that add
    // were applied after the multiplication, the element would end as 0 * 3 + 1 + 1 = 2.
    mixed.at(0, 0) *= 3;
    mixed.add(0, 0, 1);
    mixed.add(1, 0, 2);
    Vector y(2);
    multiply(y, mixed, Vector(2, {1, 1}));
    EXPECT_EQ(y.data, (std::vector<double>{4, 2}));
}

TEST(SparseMatrix, AssignedRowsPackLikeAddsForAnyThreadCount) {
    // Each row written on its own: repeated columns, sums that cancel to
    // zero, NaN, and rows longer than the short-row sort handles in place.
    // Large enough that the rows are written on several threads.
    const std::size_t rows = 40000, cols = 3000;
    // The generator is seeded from the row number, so a row gets the same entries whichever thread
    // writes it and in whatever order. A generator shared between rows would break the comparison
    // with the serial adds.
    const auto write = [&](std::size_t r, CsrRowEntries& out) {
        Lcg rng(1000 + r);
        const std::size_t n = r % 97 == 0 ? 40 + rng.below(30) : rng.below(9);
        // Every fifth row draws from four columns only, which forces repeats within the row; the
        // other rows draw from the full width.
        for (std::size_t k = 0; k < n; ++k) {
            const int64_t c = int64_t(rng.below(r % 5 == 0 ? 4 : cols));
            out.emplace_back(c, rng.next());
        }
        if (r % 11 == 0) out.emplace_back(7, 0.5), out.emplace_back(7, -0.5);  // cancels to zero
        if (r == 12345) out.emplace_back(3, kNaN);
    };
    SparseMatrix by_add(rows, cols);
    CsrRowEntries entries;
    for (std::size_t r = 0; r < rows; ++r) {
        // The buffer is reused for all rows and write() only appends, so without this the previous
        // row's entries would be added again.
        entries.clear();
        write(r, entries);
        for (const auto& [c, v] : entries) by_add.add(int64_t(r), c, v);
    }
    by_add.pack();
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        ThreadCount team(threads);
        SparseMatrix assigned;
        assigned.assign_rows(rows, cols, write);
        ASSERT_TRUE(assigned.is_packed());
        EXPECT_EQ(assigned.csr().row_ptr, by_add.csr().row_ptr);
        EXPECT_EQ(assigned.csr().col_idx, by_add.csr().col_idx);
        EXPECT_EQ(assigned.csr_transposed().row_ptr, by_add.csr_transposed().row_ptr);
        // The zero tolerance asks for equal values while letting the NaN of row 12345 match, which
        // comparing the vectors with == would reject.
        expect_near_or_both_nan(assigned.csr().val, by_add.csr().val, 0.0);
        expect_near_or_both_nan(assigned.csr_transposed().val, by_add.csr_transposed().val, 0.0);
    }

    // The map form follows the assigned rows: reads, a write through at(),
    // and adds packed afterwards.
    SparseMatrix small;
    // Row r gets 1 + r in column 2 - r and 0.25 in column 0. In row 2 both fall on column 0 and
    // must add up to 3.25.
    small.assign_rows(3, 3, [](std::size_t r, CsrRowEntries& out) {
        out.emplace_back(2 - int64_t(r), 1.0 + double(r));
        out.emplace_back(0, 0.25);
    });
    EXPECT_EQ(small.get(0, 2), 1.0);
    EXPECT_EQ(small.get(0, 0), 0.25);
    EXPECT_EQ(small.get(1, 1), 2.0);
    small.add(2, 1, 4.0);
    small.at(1, 1) *= 3;
    Vector y(3);
    // The row sums are 1 + 0.25, then 2 * 3 + 0.25 = 6.25, and 3.25 + 4 = 7.25, so the add and the
    // scaling both have to reach the packed form.
    multiply(y, small, Vector(3, {1, 1, 1}));
    EXPECT_EQ(y.data, (std::vector<double>{1.25, 6.25, 7.25}));
}

TEST(SparseMatrix, AllZeroMatrixGivesZeroVector) {
    SparseMatrix S(3, 2);
    S.at(0, 1) = 0.0;
    S.at(2, 0) = 0.0;
    Vector y(3), yt(2);
    // Starting from NaN proves that the products write each element, even for rows and columns
    // without any packed entry.
    for (double& e : y.data) e = kNaN;
    for (double& e : yt.data) e = kNaN;
    multiply(y, S, Vector(2, {1, 2}));
    multiply_transposed(yt, S, Vector(3, {1, 2, 3}));
    EXPECT_EQ(y.data, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(yt.data, (std::vector<double>{0, 0}));
}

TEST(SparseMatrix, ClearAndReset) {
    SparseMatrix S = random_sparse(5, 5, 0.5, 21);
    Vector y(5);
    // This product packs the matrix first, so clear() has a packed form to drop as well as the
    // map.
    multiply(y, S, Vector(5));
    S.clear();
    EXPECT_FALSE(S.is_packed());
    EXPECT_EQ(S.get_row(), 5u);
    S.at(3, 4) = 2;
    EXPECT_EQ(S.entries().size(), 1u);
    // The vector picks out column 4, where the only element left is the 2 in row 3. Any survivor
    // from before clear() in that column would show up too.
    multiply(y, S, Vector(5, {0, 0, 0, 0, 1}));
    EXPECT_EQ(y.data, (std::vector<double>{0, 0, 0, 2, 0}));

    S.reset(9, 2);
    EXPECT_EQ(S.get_row(), 9u);
    EXPECT_EQ(S.get_col(), 2u);
    EXPECT_EQ(S.get_stride(), 16);
    EXPECT_TRUE(S.entries().empty());
}

TEST(SparseMatrix, IndexOutsideTheShapeTouchesNothing) {
    SparseMatrix S(3, 5);
    {
        plm::test::ExpectAssert expect("i < row");
        S.at(4, 0) = 7;  // key 4 would be element (0, 1)
        S.at(-1, 2) = 7;
        S.add(3, 0, 1.0);
    }
    {
        plm::test::ExpectAssert expect("j < col");
        S.at(0, -1) = 7;  // key -1
        // An index outside the shape still yields something that can be assigned to, but the write
        // must not reach the matrix. The checks after this scope confirm that through the map and
        // through both products.
        S.at(1, 5) += 7;
        EXPECT_EQ(S.get(0, 5), 0.0);
    }
    EXPECT_EQ(S.get(0, 1), 0.0);
    EXPECT_TRUE(S.entries().empty());
    Vector y(3), yt(5);
    multiply(y, S, Vector(5, {1, 1, 1, 1, 1}));
    multiply_transposed(yt, S, Vector(3, {1, 1, 1}));
    EXPECT_EQ(y.data, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(yt.data, (std::vector<double>(5, 0.0)));
}

TEST(SparseMatrix, ProductWithWrongLengthsTouchesNothing) {
    SparseMatrix S = random_sparse(3, 4, 0.7, 31);
    Vector y(3, {1, 2, 3});
    {
        plm::test::ExpectAssert expect("M.col == V.row");
        multiply(y, S, Vector(3));
    }
    {
        plm::test::ExpectAssert expect("M.row == this->row");
        Vector wrong(2, {1, 2});
        multiply(wrong, S, Vector(4));
        EXPECT_EQ(wrong.data, (std::vector<double>{1, 2}));
    }
    {
        plm::test::ExpectAssert expect("M.row == V.row");
        Vector yt(4, {1, 2, 3, 4});
        multiply_transposed(yt, S, Vector(4));
        EXPECT_EQ(yt.data, (std::vector<double>{1, 2, 3, 4}));
    }
    {
        // The transposed result needs 4 elements and y has 3. The check on y after this scope
        // covers this call and the first one above.
        plm::test::ExpectAssert expect("M.col == this->row");
        multiply_transposed(y, S, Vector(3));
    }
    EXPECT_EQ(y.data, (std::vector<double>{1, 2, 3}));

    SparseMatrix square(2, 2);
    square.at(0, 1) = 1;
    Vector v(2, {1, 2});
    // With the result and the operand in one vector, writing y(0) would destroy an input that
    // later rows may still need, so the call is refused and v keeps 1 and 2.
    plm::test::ExpectAssert expect("&y != &V");
    multiply(v, square, v);
    EXPECT_EQ(v.data, (std::vector<double>{1, 2}));
}

TEST(SparseMatrix, CopyOfPackedMatrixIsDeep) {
    SparseMatrix S(2, 2);
    S.at(0, 0) = 1;
    S.at(1, 1) = 1;
    S.pack();
    SparseMatrix copy = S;
    // The write drops the packed form of the copy alone. S must stay packed with its own values,
    // or its product below would give 5 in row 0.
    copy.at(0, 1) = 4;
    const Vector v(2, {1, 1});
    Vector y(2), yc(2);
    multiply(y, S, v);
    multiply(yc, copy, v);
    EXPECT_EQ(y.data, (std::vector<double>{1, 1}));
    EXPECT_EQ(yc.data, (std::vector<double>{5, 1}));

    // Assigning over a packed matrix replaces its packed form too.
    copy = S;
    // The product before the assignment packed the copy with the extra 4. If that packed form
    // survived, row 0 would still give 5.
    multiply(yc, copy, v);
    EXPECT_EQ(yc.data, (std::vector<double>{1, 1}));
}

TEST(SparseMatrix, MoveLeavesAnEmptyMatrix) {
    SparseMatrix S(2, 2);
    S.at(1, 0) = 3;
    S.pack();
    SparseMatrix moved = std::move(S);
    Vector y(2);
    multiply(y, moved, Vector(2, {1, 1}));
    EXPECT_EQ(y.data, (std::vector<double>{0, 3}));
    EXPECT_EQ(S.get_row(), 0u);
    EXPECT_EQ(S.get_col(), 0u);
    EXPECT_TRUE(S.entries().empty());
    Vector empty;
    multiply(empty, S, Vector());  // a 0 by 0 product, nothing to read
    // A matrix that was moved from can be used again once it is given a shape; the product is then
    // 2 * 4 = 8.
    S.reset(1, 1);
    S.at(0, 0) = 2;
    Vector one(1);
    multiply(one, S, Vector(1, {4}));
    EXPECT_EQ(one(0), 8.0);
}

TEST(SparseMatrix, AddBlockAtAnOffset) {
    SparseMatrix S = random_sparse(4, 5, 0.3, 41);
    SparseMatrix B(2, 3);
    B.at(0, 0) = 1;
    B.at(1, 2) = -2;
    B.at(0, 1) = 0.0;  // stored zero, added too
    Matrix expected = dense_of(S);
    expected(1, 2) += 1;
    expected(2, 4) += -2;
    // Row 1 and column 2 are added to each index of B, so (0, 0) lands on (1, 2), (1, 2) on (2,
    // 4), and the stored zero at (0, 1) on (1, 3).
    S.add_block(B, 1, 2);
    EXPECT_EQ(dense_of(S).data, expected.data);
    EXPECT_NE(S.entries().find(S.key(1, 3)), nullptr);

    {
        // B has 2 rows, and 3 + 2 = 5 exceeds the 4 rows of S.
        plm::test::ExpectAssert expect("this->row >= M_row+i");
        S.add_block(B, 3, 0);
    }
    {
        // B has 3 columns, and 3 + 3 = 6 exceeds the 5 columns of S; a negative offset is refused
        // by the same assertion.
        plm::test::ExpectAssert expect("this->col >= M_col+j");
        S.add_block(B, 0, 3);
        S.add_block(B, 0, -1);
    }
    EXPECT_EQ(dense_of(S).data, expected.data);

    // Adding a matrix to itself doubles it.
    S.add_block(S, 0, 0);
    // Source and target were the same matrix, so each element must be added exactly once even
    // though its own storage is being changed. Doubling is exact in floating point, which allows
    // the exact comparison.
    for (double& e : expected.data) e *= 2;
    EXPECT_EQ(dense_of(S).data, expected.data);
}

TEST(SparseMatrix, MultiplyTransposedAgainstDenseReference) {
    SparseMatrix A = random_sparse(6, 4, 0.5, 51);
    SparseMatrix B = random_sparse(6, 3, 0.5, 52);
    const Matrix dA = dense_of(A), dB = dense_of(B);
    for (double beta : {0.0, 1.0, 0.5}) {
        // The same seed on each pass gives the same starting matrix, so only beta differs between
        // the results.
        SparseMatrix C = random_sparse(4, 3, 0.5, 53);
        const Matrix dC = dense_of(C);
        // The result is 2 * A^T * B + beta * C, of shape 4 by 3, because the 6 rows of A and B are
        // summed over.
        C.multiply_transposed(A, B, 2.0, beta);
        const Matrix got = dense_of(C);
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = 0; j < 3; ++j) {
                double s = 0;
                for (std::size_t l = 0; l < 6; ++l) s += dA(l, i) * dB(l, j);
                EXPECT_NEAR(got(i, j), 2.0 * s + beta * dC(i, j), 1e-12) << "beta " << beta;
            }
    }
    SparseMatrix C(4, 4);
    {
        plm::test::ExpectAssert expect("this != &A");
        C.multiply_transposed(C, B, 1.0, 0.0);
    }
    plm::test::ExpectAssert expect("A_col == B_row");
    SparseMatrix wrong(5, 3);
    // C gets the shape the result needs, which leaves the row counts, 6 in A and 5 in the other
    // operand, as the only mismatch.
    C.reset(4, 3);
    C.multiply_transposed(A, wrong, 1.0, 0.0);
}

TEST(SparseMatrix, ShapeBeyondIndexRangeIsRefused) {
    plm::test::ExpectAssert expect("rows <= kMaxDim && cols <= kMaxDim");
    // 2^31 is one more than the largest int32_t, the type in which packed rows keep their column
    // indices. The transposed form keeps row numbers there too, so rows are limited as well as
    // columns. A refused matrix ends up 0 by 0.
    SparseMatrix S(uint64_t(1) << 31, 2);
    EXPECT_EQ(S.get_row(), 0u);
    EXPECT_EQ(S.get_col(), 0u);
}

TEST(SparseMatrix, LargeProductsMatchPlainLoopsForAnyThreadCount) {
    // Large enough for the threaded product; rows of up to 11 entries.
    const std::size_t rows = 60000, cols = 40000;
    // Rows 3 mod 7 and columns 2 mod 5 stay empty.
    Lcg rng(61);
    SparseMatrix S(rows, cols);
    for (std::size_t i = 0; i < rows; ++i) {
        const std::size_t n = 1 + rng.below(11);
        for (std::size_t k = 0; k < n; ++k) {
            // The column and the value are drawn before the filter, so skipping an element does
            // not shift the random sequence for the ones after it.
            const std::size_t j = rng.below(cols);
            const double v = rng.next();
            if (i % 7 != 3 && j % 5 != 2) S.add(i, j, v);
        }
    }
    const Vector x = random_vector(cols, 62), w = random_vector(rows, 63);

    std::vector<double> ref(rows, 0.0), ref_t(cols, 0.0);
    const int64_t stride = S.get_stride();
    // The key is taken apart again into row and column. With 60000 rows the stride is 65536, so
    // key 196612 = 3 * 65536 + 4 is row 4, column 3.
    S.entries().for_each([&](int64_t k, double v) {
        const std::size_t i = k % stride, j = k / stride;
        ref[i] += v * x(j);
        ref_t[j] += v * w(i);
    });

    Vector y1(rows), y4(rows), t1(cols), t4(cols);
    {
        ThreadCount one(1);
        multiply(y1, S, x);
        multiply_transposed(t1, S, w);
    }
    {
        ThreadCount several(4);
        multiply(y4, S, x);
        multiply_transposed(t4, S, w);
    }
    expect_near_or_both_nan(y1.data, ref, 1e-12);
    expect_near_or_both_nan(t1.data, ref_t, 1e-12);
    // The reference adds its terms in the order the map yields them, hence the tolerance above.
    // Between thread counts the results must be equal exactly, so splitting the work may not
    // change the order of summation.
    EXPECT_EQ(y1.data, y4.data);
    EXPECT_EQ(t1.data, t4.data);
}

TEST(CsrMatrix, TransposeSortsRows) {
    CsrMatrix a;
    a.rows = 2;
    a.cols = 3;
    // Row 0 holds columns 2 and 0 in that order, and row 1 holds column 2. Transposed, row 0 gets
    // one entry, row 1 none and row 2 two, so the row pointers are 0, 1, 1, 3.
    a.row_ptr = {0, 2, 3};
    a.col_idx = {2, 0, 2};
    a.val = {1, 2, 3};
    CsrMatrix t;
    csr_transpose(a, t);
    EXPECT_EQ(t.rows, 3u);
    EXPECT_EQ(t.row_ptr, (std::vector<int64_t>{0, 1, 1, 3}));
    EXPECT_EQ(t.col_idx, (std::vector<int32_t>{0, 0, 1}));
    EXPECT_EQ(t.val, (std::vector<double>{2, 1, 3}));
}

TEST(CsrMatrix, TransposeOnTheTeamMatchesOneThreadWithItsSources) {
    // Large enough to be split over the threads; empty rows and columns, a
    // column in nearly every row, and columns in one row only.
    CsrMatrix a;
    a.rows = 90000;
    a.cols = 20000;
    a.row_ptr.assign(1, 0);
    Lcg rng(9);
    for (std::size_t r = 0; r < a.rows; ++r) {
        if (r % 17 != 0) {
            // Column 3 is put in every row that is not empty, so one row of the transpose is far
            // longer than the rest. The other draws stay in the lower half of the columns, which
            // leaves the upper half empty.
            std::vector<int32_t> cols = {3};
            for (int k = 0; k < 5; ++k) cols.push_back(int32_t(rng.below(a.cols / 2)));
            std::sort(cols.begin(), cols.end());
            // Equal draws are removed after sorting so that a row holds each column once; a repeat
            // would break the strict order checked at the end.
            cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
            for (int32_t c : cols) {
                a.col_idx.push_back(c);
                a.val.push_back(rng.next());
            }
        }
        // This runs for empty rows as well, because the pointer array needs one more element than
        // there are rows.
        a.row_ptr.push_back(int64_t(a.col_idx.size()));
    }
    std::vector<CsrMatrix> out;
    std::vector<std::vector<int64_t>> from;
    for (int threads : {1, 2, 3, 8}) {
        ThreadCount team(threads);
        out.emplace_back();
        from.emplace_back();
        // The third argument receives, for each entry of the transpose, the position in a that it
        // came from.
        csr_transpose(a, out.back(), &from.back());
    }
    for (std::size_t k = 0; k < out.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(out[k].rows, a.cols);
        EXPECT_EQ(out[k].row_ptr, out[0].row_ptr);
        EXPECT_EQ(out[k].col_idx, out[0].col_idx);
        EXPECT_EQ(out[k].val, out[0].val);
        EXPECT_EQ(from[k], from[0]);
    }
    // Each entry names its source, and the rows of the transpose ascend.
    const CsrMatrix& t = out.back();
    for (std::size_t c = 0; c < t.rows; ++c)
        for (int64_t q = t.row_ptr[c]; q < t.row_ptr[c + 1]; ++q) {
            // The position must lead back to an entry with this column and value, and must lie
            // inside the source row that the transpose names as its column.
            const int64_t p = from.back()[std::size_t(q)];
            ASSERT_EQ(a.col_idx[std::size_t(p)], int32_t(c));
            ASSERT_EQ(a.val[std::size_t(p)], t.val[std::size_t(q)]);
            ASSERT_TRUE(p >= a.row_ptr[std::size_t(t.col_idx[std::size_t(q)])] &&
                        p < a.row_ptr[std::size_t(t.col_idx[std::size_t(q)]) + 1]);
            if (q > t.row_ptr[c]) ASSERT_LT(t.col_idx[std::size_t(q - 1)], t.col_idx[std::size_t(q)]);
        }
}

namespace {

// Comparing bytes tells 0.0 from -0.0 and accepts NaNs with the same bits, where == would do the
// opposite in both cases. The empty case is settled first because data() may then be null, which
// memcmp does not allow.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

}  // namespace

TEST(SparseMatrix, KeptRowsRefillOnlyWhileTheColumnsWrittenStay) {
    // A matrix assembled twice: the second assembly refills the first's
    // pattern when every row writes the same columns in the same order, and
    // packs afresh otherwise. Either way it must equal a fresh assembly bit
    // for bit, and its products those of the rows packed without their
    // zeros. Large enough for several threads.
    const std::size_t rows = 30000, cols = 2000;
    struct Change {
        // The default is one past the last row, so it matches no row and the writer changes
        // nothing.
        std::size_t row = rows;  // the row changed, or none
        int kind = 0;            // 1 swap two entries, 2 one entry more, 3 a column outside, 4 one entry zero
    };
    const auto writer = [](double scale, Change change, std::size_t n_cols) {
        // The inner function captures by value because it outlives the call that makes it.
        return [=](std::size_t r, CsrRowEntries& out) {
            Lcg rng(77 + r);
            // There are always at least two entries, so the changes below can use out[0] and
            // out[1].
            const std::size_t n = r % 97 == 0 ? 40 + rng.below(30) : 2 + rng.below(8);
            for (std::size_t k = 0; k < n; ++k) {
                const int64_t c = int64_t(rng.below(r % 5 == 0 ? 4 : 2000));
                out.emplace_back(c, scale * rng.next());
            }
            if (r % 11 == 0) out.emplace_back(7, 0.5 * scale), out.emplace_back(7, -0.5 * scale);
            if (r != change.row) return;
            // A swap changes the pattern only if the two columns differ. Row 5000 draws from just
            // four columns, so with another seed or row this case could leave the pattern as it
            // was.
            if (change.kind == 1) std::swap(out[0], out[1]);
            if (change.kind == 2) out.emplace_back(int64_t(r % 13), 1.0);
            if (change.kind == 3) out.emplace_back(int64_t(n_cols), 1.0);
            if (change.kind == 4) out[1].second = 0.0;
        };
    };
    struct Case {
        const char* name;
        Change change;
        std::size_t cols2;
        bool write_between;  // an add() between the assemblies
        bool refilled;
    };
    // Values may change freely, even to zero, because only the columns and their order count. With
    // one column more the rows written are identical, and the new shape alone prevents the refill;
    // an add between the assemblies does so too.
    const Case cases[] = {
        {"new values", {}, cols, false, true},
        {"an entry exactly zero", {123, 4}, cols, false, true},
        {"two entries swapped", {5000, 1}, cols, false, false},
        {"one entry more", {29999, 2}, cols, false, false},
        {"a column outside", {17, 3}, cols, false, false},
        {"one column more", {}, cols + 1, false, false},
        {"an add between", {}, cols, true, false},
    };
    // One element longer than cols, so that its leading part serves both the usual width and the
    // wider case.
    const Vector x = random_vector(cols + 1, 5);
    const Vector xt = random_vector(rows, 6);
    for (int threads : {1, 4}) {
        ThreadCount team(threads);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            const auto second = writer(0.75, c.change, c.cols2);
            SparseMatrix kept;
            // A new matrix has no pattern to refill, so the first assembly reports false.
            EXPECT_FALSE(kept.assign_rows_kept(rows, cols, writer(1.0, {}, cols)));
            if (c.write_between) kept.add(3, 4, 1.0);
            bool refilled = false;
            SparseMatrix fresh, plain;
            {
                // The expected assertion has to stay alive over all three assemblies below, since
                // each writes the outside column. The other cases leave it unset, so they expect
                // no assertion.
                std::optional<plm::test::ExpectAssert> outside;
                if (c.change.kind == 3) outside.emplace("j < col");
                refilled = kept.assign_rows_kept(rows, c.cols2, second);
                EXPECT_FALSE(fresh.assign_rows_kept(rows, c.cols2, second));
                plain.assign_rows(rows, c.cols2, second);
            }
            EXPECT_EQ(refilled, c.refilled);
            EXPECT_EQ(kept.csr().row_ptr, fresh.csr().row_ptr);
            EXPECT_EQ(kept.csr().col_idx, fresh.csr().col_idx);
            EXPECT_TRUE(same_bits(kept.csr().val, fresh.csr().val));
            EXPECT_EQ(kept.csr_transposed().col_idx, fresh.csr_transposed().col_idx);
            EXPECT_TRUE(same_bits(kept.csr_transposed().val, fresh.csr_transposed().val));
            // Zeros kept as entries leave every product as it was.
            EXPECT_GT(kept.csr().nnz(), plain.csr().nnz());
            Vector xs(c.cols2), y_kept(rows), y_plain(rows), z_kept(c.cols2), z_plain(c.cols2);
            std::copy(x.data.begin(), x.data.begin() + std::ptrdiff_t(c.cols2), xs.data.begin());
            multiply(y_kept, kept, xs);
            multiply(y_plain, plain, xs);
            multiply_transposed(z_kept, kept, xt);
            multiply_transposed(z_plain, plain, xt);
            EXPECT_TRUE(same_bits(y_kept.data, y_plain.data));
            EXPECT_TRUE(same_bits(z_kept.data, z_plain.data));
        }
    }
}

TEST(SparseMatrix, RefillFromValuesAloneEqualsTheKeptRefill) {
    // Rows that repeat columns and write exact zeros: their values put in
    // the order written give the matrix and the transpose that
    // assign_rows_kept's refill gives, bit for bit; a row that puts one value
    // more or less is refused. On one thread and several.
    const std::size_t rows = 20000, cols = 3000;
    // The column repeats with period 4 in k, so a row with five or more values writes its first
    // column again.
    const auto column = [](std::size_t r, std::size_t k) { return int64_t((r * 7 + (k % 4) * 13) % cols); };
    // Scaling changes only part of the value, so a refill is not merely a multiple of the first
    // assembly. With r = 1 and k = 0 the value goes from 1 - 4 = -3 to 0.5 - 4 = -3.5.
    const auto value = [](std::size_t r, std::size_t k, double scale) {
        return k == 2 ? 0.0 : scale * double((r + 3 * k) % 17) - 4.0;
    };
    // Every ninth row is empty, and the others have 3 to 7 values. Both odd rows of the table are
    // non-empty: 12345 goes from 3 values to 4, and 19999 from 7 to 6.
    const auto count = [](std::size_t r) { return r % 9 == 0 ? std::size_t(0) : 3 + r % 5; };
    const auto writer = [&](double scale) {
        return [=](std::size_t r, CsrRowEntries& out) {
            for (std::size_t k = 0; k < count(r); ++k) out.emplace_back(column(r, k), value(r, k, scale));
        };
    };
    struct Case {
        const char* name;
        std::size_t odd_row;  // the row that puts another number of values
        int extra;            // +1 one more, -1 one fewer
        bool refilled;
    };
    const Case cases[] = {
        {"every row as written", rows, 0, true},
        {"one value more", 12345, 1, false},
        {"one value fewer", 19999, -1, false},
    };
    for (int threads : {1, 4}) {
        ThreadCount team(threads);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            SparseMatrix fast, kept;
            // With no assembly before it there is no pattern to put values into, so the refill
            // must report false.
            EXPECT_FALSE(fast.refill_kept_values([](std::size_t, auto&) {}));
            for (SparseMatrix* m : {&fast, &kept}) EXPECT_FALSE(m->assign_rows_kept(rows, cols, writer(1.0)));
            // This refill, which does see the columns, is the reference for the one below that
            // gets values alone.
            EXPECT_TRUE(kept.assign_rows_kept(rows, cols, writer(0.5)));
            const bool refilled = fast.refill_kept_values([&](std::size_t r, auto& put) {
                std::size_t n = count(r);
                // The count is made signed before the change is added, since extra may be -1.
                if (r == c.odd_row) n = std::size_t(int64_t(n) + c.extra);
                for (std::size_t k = 0; k < n; ++k) put(value(r, k, 0.5));
            });
            EXPECT_EQ(refilled, c.refilled);
            // A refused refill leaves the pattern for assign_rows_kept to refill.
            if (!refilled) EXPECT_TRUE(fast.assign_rows_kept(rows, cols, writer(0.5)));
            // Whether the values went in directly or through the second assembly after a refusal,
            // the outcome must be the same matrix.
            EXPECT_EQ(fast.csr().col_idx, kept.csr().col_idx);
            EXPECT_TRUE(same_bits(fast.csr().val, kept.csr().val));
            EXPECT_TRUE(same_bits(fast.csr_transposed().val, kept.csr_transposed().val));
        }
    }
}
