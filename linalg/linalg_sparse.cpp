/*
 * Keeps a sparse matrix in a hash map that holds its entries at all times, and derives compressed
 * rows and their transpose from it on demand. The flag `packed` says whether the derived forms
 * match the map: the writing methods clear it and pack() rebuilds them. Products pack their
 * operands first and then read only the compressed forms. Shapes and indices are checked before a
 * key is formed, because a key alone does not show that its indices were in range.
 */
#include "linalg_sparse.h"

#include <utility>

#include "plm_assert.h"

namespace {

// One per thread, so that bad accesses on two threads do not race. Zeroed on each call, so a value
// written through an earlier bad access is not read back.
double& scratch() {
    thread_local double s;
    s = 0.0;
    return s;
}

}  // namespace

SparseMatrix::SparseMatrix(uint64_t rows, uint64_t cols) { set_shape(rows, cols); }

SparseMatrix::SparseMatrix(SparseMatrix&& o) noexcept { *this = std::move(o); }

SparseMatrix& SparseMatrix::operator=(SparseMatrix&& o) noexcept {
    if (this == &o) return *this;
    row = std::exchange(o.row, 0);
    col = std::exchange(o.col, 0);
    stride = std::exchange(o.stride, 1);
    shift = std::exchange(o.shift, 0);
    map = std::move(o.map);
    rows_form = std::move(o.rows_form);
    cols_form = std::move(o.cols_form);
    packed = std::exchange(o.packed, false);
    o.rows_form.reset(0, 0);
    o.cols_form.reset(0, 0);
    return *this;
}

// Changes only the shape. Old keys would name other elements under a new stride, so reset()
// empties the map as well.
void SparseMatrix::set_shape(uint64_t rows, uint64_t cols) {
    // Larger shapes would overflow the packed indices; refuse them whole.
    if (!PLM_ASSERT_MSG(rows <= kMaxDim && cols <= kMaxDim, "rows <= kMaxDim && cols <= kMaxDim")) rows = cols = 0;
    row = rows;
    col = cols;
    stride = 1;
    shift = 0;
    // 5 rows give stride 8 and shift 3, so element (2, 3) has key 2 + 3*8 = 26. With 0 or 1 rows
    // the stride stays 1. At kMaxDim keys stay below 2^62 and fit int64_t.
    while (static_cast<uint64_t>(stride) < row) {
        stride <<= 1;
        ++shift;
    }
}

void SparseMatrix::reset(uint64_t rows, uint64_t cols) {
    set_shape(rows, cols);
    clear();
}

void SparseMatrix::clear() {
    map.clear();
    rows_form.reset(0, 0);
    cols_form.reset(0, 0);
    packed = false;
}

bool SparseMatrix::in_shape(int64_t i, int64_t j) const {
    // Signed checks: a -1 index must not wrap into a valid one.
    bool ok = PLM_ASSERT_MSG(i >= 0 && static_cast<uint64_t>(i) < row, "i < row");
    // The test stands before `&& ok` so that a bad column is reported even when the row was bad
    // too.
    ok = PLM_ASSERT_MSG(j >= 0 && static_cast<uint64_t>(j) < col, "j < col") && ok;
    return ok;
}

// The reference points into the map. Writing through it after a later pack() does not clear
// `packed`, so call at() again for such a write.
double& SparseMatrix::at(int64_t i, int64_t j, bool trans) {
    if (trans) std::swap(i, j);
    if (!in_shape(i, j)) return scratch();
    unpack();
    return map[key(i, j)];
}

void SparseMatrix::add(int64_t i, int64_t j, double value, bool trans) {
    if (trans) std::swap(i, j);
    if (!in_shape(i, j)) return;
    packed = false;
    map[key(i, j)] += value;
}

// Right in either form, since packing leaves the map in place.
double SparseMatrix::get(int64_t i, int64_t j) const {
    if (!in_shape(i, j)) return 0.0;
    const double* v = map.find(key(i, j));
    return v ? *v : 0.0;
}

void SparseMatrix::pack() {
    if (packed) return;
    const int64_t mask = stride - 1;
    // Splits a key back into row and column: with stride 8, key 26 gives 26 & 7 = 2 and 26 >> 3 =
    // 3.
    const auto fits = [&](int64_t k) {
        return k >= 0 && static_cast<uint64_t>(k & mask) < row && static_cast<uint64_t>(k >> shift) < col;
    };

    // The transpose with unsorted rows, straight from the map: count, then place.
    CsrMatrix& t = cols_form;
    t.reset(col, row);
    bool all_fit = true;
    map.for_each([&](int64_t k, double v) {
        // Both passes have to skip the same entries, or the second would place more than the first
        // counted.
        if (v == 0.0) return;
        if (!fits(k)) {
            all_fit = false;
            return;
        }
        ++t.row_ptr[static_cast<std::size_t>(k >> shift) + 1];
    });
    // Reported once for the whole scan; the entries that do not fit are left out and packing goes
    // on.
    PLM_ASSERT_MSG(all_fit, "i < row && j < col");
    int64_t* start = t.row_ptr.data();
    for (std::size_t c = 0; c < col; ++c) start[c + 1] += start[c];
    const std::size_t nnz = static_cast<std::size_t>(start[col]);
    t.col_idx.resize(nnz);
    t.val.resize(nnz);
    map.for_each([&](int64_t k, double v) {
        if (v == 0.0 || !fits(k)) return;
        // The start doubles as a write cursor, so after this pass each one has moved to the start
        // of the next column.
        const int64_t q = start[static_cast<std::size_t>(k >> shift)]++;
        t.col_idx[q] = static_cast<int32_t>(k & mask);
        t.val[q] = v;
    });
    // Undoes that move, from the top down so that no start is overwritten before it is copied.
    // Counts 2, 1, 3 give starts 0, 2, 3, 6, which placing turns into 2, 3, 6, 6 and this
    // restores.
    for (std::size_t c = col; c > 0; --c) start[c] = start[c - 1];
    start[0] = 0;

    // Two counting transposes sort the columns within each row and then the
    // rows within each column.
    csr_transpose(cols_form, rows_form);
    csr_transpose(rows_form, cols_form);
    packed = true;
}

void SparseMatrix::unpack() {
    if (!packed) return;
    // The map is kept while packed, so only its stored zeros have to go.
    map.erase_zeros();
    packed = false;
}

void SparseMatrix::add_block(const SparseMatrix& M, int64_t i, int64_t j) {
    const uint64_t M_row = M.row, M_col = M.col;
    bool ok = PLM_ASSERT_MSG(i >= 0 && this->row >= M_row + static_cast<uint64_t>(i), "this->row >= M_row+i");
    ok = PLM_ASSERT_MSG(j >= 0 && this->col >= M_col + static_cast<uint64_t>(j), "this->col >= M_col+j") && ok;
    if (!ok) return;
    // Inserting while walking the same map could move its table. The shape test lets a matrix be
    // added to itself only at offset (0, 0), which doubles it.
    if (&M == this) {
        const SparseMatrix copy = M;
        add_block(copy, i, j);
        return;
    }
    unpack();
    const int64_t mask = M.stride - 1;
    M.map.for_each([&](int64_t k, double v) {
        // Keys of M are read with M's stride and rebuilt with this one's. With strides 4 and 8,
        // key 6 of M is (2, 1); at offset (1, 2) it lands on (3, 3), key 27.
        const int64_t x = k & mask, y = k >> M.shift;
        if (!PLM_ASSERT_MSG(static_cast<uint64_t>(x) < M.row, "x < M.row") ||
            !PLM_ASSERT_MSG(static_cast<uint64_t>(y) < M.col, "y < M.col"))
            return;
        map[key(i + x, j + y)] += v;
    });
}

// The target may be neither operand, but A and B may be the same matrix.
void SparseMatrix::multiply_transposed(SparseMatrix& A, SparseMatrix& B, double alpha, double beta) {
    bool ok = PLM_ASSERT(this != &A);
    ok = PLM_ASSERT(this != &B) && ok;
    if (!ok) return;
    const uint64_t A_row = A.col, A_col = A.row, B_row = B.row, B_col = B.col;
    ok = PLM_ASSERT(this->row == A_row);
    ok = PLM_ASSERT(this->col == B_col) && ok;
    ok = PLM_ASSERT(A_col == B_row) && ok;
    if (!ok) return;
    A.pack();
    B.pack();

    // Cleared rather than scaled, because 0 times a NaN or infinity would stay NaN.
    if (beta == 0.0) {
        clear();
    } else if (beta != 1.0) {
        unpack();
        map.for_each([&](int64_t, double& v) { v *= beta; });
    }
    // With beta == 1 nothing above has cleared the flag.
    packed = false;

    const CsrMatrix& a = A.csr();
    const CsrMatrix& b = B.csr();
    // Row l of A meets row l of B, so the transpose of A is never needed. With alpha 1, a 2 in
    // column 1 of A and a 3 in column 4 of B add 6 to element (1, 4).
    for (std::size_t l = 0; l < a.rows; ++l) {
        const int64_t b0 = b.row_ptr[l], b1 = b.row_ptr[l + 1];
        if (b0 == b1) continue;
        for (int64_t p = a.row_ptr[l]; p < a.row_ptr[l + 1]; ++p) {
            const double av = alpha * a.val[p];
            const int64_t h = a.col_idx[p];
            for (int64_t q = b0; q < b1; ++q) map[key(h, b.col_idx[q])] += av * b.val[q];
        }
    }
}

void multiply(Vector& y, SparseMatrix& M, const Vector& V, double alpha, double beta) {
    bool ok = PLM_ASSERT_MSG(M.get_col() == V.row, "M.col == V.row");
    ok = PLM_ASSERT_MSG(M.get_row() == y.row, "M.row == this->row") && ok;
    if (!ok || !plm::detail::sized(V) || !plm::detail::sized(y)) return;
    if (!PLM_ASSERT_MSG(&y != &V, "&y != &V")) return;
    // Packed only after the checks, so a refused call leaves M's form alone.
    M.pack();
    csr_multiply(M.csr(), V.data.data(), alpha, beta, y.data.data());
}

void multiply_transposed(Vector& y, SparseMatrix& M, const Vector& V, double alpha, double beta) {
    bool ok = PLM_ASSERT_MSG(M.get_row() == V.row, "M.row == V.row");
    ok = PLM_ASSERT_MSG(M.get_col() == y.row, "M.col == this->row") && ok;
    if (!ok || !plm::detail::sized(V) || !plm::detail::sized(y)) return;
    if (!PLM_ASSERT_MSG(&y != &V, "&y != &V")) return;
    M.pack();
    // The same kernel as the plain product, run over the rows of the stored transpose.
    csr_multiply(M.csr_transposed(), V.data.data(), alpha, beta, y.data.data());
}
