/*
 * Keeps a sparse matrix in three forms and converts between them when needed: a list of pending
 * additions, a hash map from packed keys to values, and compressed rows with their transpose.
 * Additions only join the list, single-element access folds them into the map, and products first
 * pack the matrix into rows. The flags packed and map_behind record which form is current, so a
 * method that writes the map must first merge what it lacks and then leave packed false. The
 * conversions are lazy, so even const reads may move entries into the map.
 */
#include "linalg/sparse_matrix.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/assert.h"

namespace plm {

namespace {

// Gives at() something to return for an index outside the shape. It is zeroed on each call, so an
// earlier stray write is not read back, and it is per thread, so such writes do not race.
double& scratch() {
    thread_local double s;
    s = 0.0;
    return s;
}

// Sorts the entries of every row by column, keeping the order of equal
// columns. Rows of a Jacobian are short, so insertion sort does it in place;
// long rows go through std::stable_sort.
void sort_rows(CsrMatrix& m) {
    std::vector<std::pair<int32_t, double>> scratch_row;
    for (std::size_t r = 0; r < m.rows; ++r) {
        const int64_t b = m.row_ptr[r], e = m.row_ptr[r + 1];
        int32_t* c = m.col_idx.data();
        double* v = m.val.data();
        if (e - b <= 32) {
            for (int64_t p = b + 1; p < e; ++p) {
                const int32_t ck = c[p];
                const double vk = v[p];
                int64_t q = p;
                // The strict comparison stops at an equal column, which keeps repeated elements in
                // call order for the summing in pack_rows_from_pending.
                for (; q > b && c[q - 1] > ck; --q) {
                    c[q] = c[q - 1];
                    v[q] = v[q - 1];
                }
                c[q] = ck;
                v[q] = vk;
            }
        } else {
            scratch_row.clear();
            for (int64_t p = b; p < e; ++p) scratch_row.emplace_back(c[p], v[p]);
            std::stable_sort(scratch_row.begin(), scratch_row.end(),
                             [](const auto& x, const auto& y) { return x.first < y.first; });
            for (int64_t p = b; p < e; ++p) {
                c[p] = scratch_row[p - b].first;
                v[p] = scratch_row[p - b].second;
            }
        }
    }
}

}  // namespace

SparseMatrix::SparseMatrix(uint64_t rows, uint64_t cols) { set_shape(rows, cols); }

SparseMatrix::SparseMatrix(SparseMatrix&& o) noexcept { *this = std::move(o); }

// The source ends as a 0 by 0 matrix with stride 1 and empty forms. Its flags must be reset along
// with them: a packed flag left set would make pack() return early on rows that have moved away.
SparseMatrix& SparseMatrix::operator=(SparseMatrix&& o) noexcept {
    if (this == &o) return *this;
    row = std::exchange(o.row, 0);
    col = std::exchange(o.col, 0);
    stride = std::exchange(o.stride, 1);
    shift = std::exchange(o.shift, 0);
    map = std::move(o.map);
    pending = std::move(o.pending);
    o.pending.clear();
    rows_form = std::move(o.rows_form);
    cols_form = std::move(o.cols_form);
    packed = std::exchange(o.packed, false);
    map_behind = std::exchange(o.map_behind, false);
    kept_ = std::move(o.kept_);
    o.kept_.clear();
    o.rows_form.reset(0, 0);
    o.cols_form.reset(0, 0);
    return *this;
}

void SparseMatrix::set_shape(uint64_t rows, uint64_t cols) {
    // Larger shapes would overflow the packed indices; refuse them whole.
    if (!PLM_ASSERT_MSG(rows <= kMaxDim && cols <= kMaxDim, "rows <= kMaxDim && cols <= kMaxDim")) rows = cols = 0;
    row = rows;
    col = cols;
    stride = 1;
    shift = 0;
    // Stride becomes the smallest power of two not below row, and shift its exponent, so a key
    // splits into row (low bits) and column (the rest) without a division. With 5 rows, stride is
    // 8 and shift 3: key 26 is row 26 & 7 = 2, column 26 >> 3 = 3.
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
    pending.clear();
    map_behind = false;
    rows_form.reset(0, 0);
    cols_form.reset(0, 0);
    packed = false;
    kept_.valid = false;
}

bool SparseMatrix::in_shape(int64_t i, int64_t j) const {
    // Signed checks: a -1 index must not wrap into a valid one.
    bool ok = PLM_ASSERT_MSG(i >= 0 && static_cast<uint64_t>(i) < row, "i < row");
    // The check stands before "&& ok" so that it runs, and reports, even when the row index has
    // already failed.
    ok = PLM_ASSERT_MSG(j >= 0 && static_cast<uint64_t>(j) < col, "j < col") && ok;
    return ok;
}

// The caller may write through the reference, so the packed forms are given up before it is handed
// out. A write through a reference kept past a later pack() does not reach the packed rows.
double& SparseMatrix::at(int64_t i, int64_t j, bool trans) {
    if (trans) std::swap(i, j);
    if (!in_shape(i, j)) return scratch();
    merge_pending();
    unpack();
    return map[key(i, j)];
}

void SparseMatrix::add(int64_t i, int64_t j, double value, bool trans) {
    if (trans) std::swap(i, j);
    if (!in_shape(i, j)) return;
    packed = false;
    pending.push_back({static_cast<int32_t>(i), static_cast<int32_t>(j), value});
}

double SparseMatrix::get(int64_t i, int64_t j) const {
    if (!in_shape(i, j)) return 0.0;
    merge_pending();
    const double* v = map.find(key(i, j));
    return v ? *v : 0.0;
}

const KeyMap& SparseMatrix::entries() const {
    merge_pending();
    return map;
}

void SparseMatrix::merge_pending() const {
    if (map_behind) {
        // Assigned rows are packed already: their entries are the map's.
        for (std::size_t r = 0; r < rows_form.rows; ++r)
            for (int64_t p = rows_form.row_ptr[r]; p < rows_form.row_ptr[r + 1]; ++p)
                map[key(int64_t(r), rows_form.col_idx[p])] = rows_form.val[p];
        // Assigned rows are stored with = and must go in before the additions, which use +=. An
        // assigned 3 with a pending 2 gives 5; in the other order the assignment would overwrite
        // the sum and leave 3.
        map_behind = false;
    }
    for (const Addition& a : pending) map[key(a.i, a.j)] += a.value;
    pending.clear();
}

void SparseMatrix::pack() {
    if (packed) return;
    kept_.valid = false;
    // A matrix written only through add() never needs the map.
    if (map.empty() && !map_behind) {
        // The pending list is left in place. A later add() extends it and the next pack starts
        // again from the whole list, while a later read through the map merges it then.
        pack_rows_from_pending();
    } else {
        // While map_behind is set the assigned values are read from rows_form, so this must come
        // before pack_rows_from_map resets it.
        merge_pending();
        pack_rows_from_map();
    }
    csr_transpose(rows_form, cols_form);
    packed = true;
}

void SparseMatrix::pack_rows_from_pending() {
    // Count per row, then place in call order with row_ptr as the cursor.
    CsrMatrix& m = rows_form;
    m.reset(row, col);
    int64_t* start = m.row_ptr.data();
    // Counts go one slot up so that the running sum turns them into row starts: rows with 2, 0 and
    // 3 additions give 0, 2, 2, 5.
    for (const Addition& a : pending) ++start[static_cast<std::size_t>(a.i) + 1];
    for (std::size_t r = 0; r < row; ++r) start[r + 1] += start[r];
    m.col_idx.resize(pending.size());
    m.val.resize(pending.size());
    for (const Addition& a : pending) {
        const int64_t q = start[static_cast<std::size_t>(a.i)]++;
        m.col_idx[q] = a.j;
        m.val[q] = a.value;
    }
    // Placing moved each start to its row's end, which is the next row's start. In the example 2,
    // 2, 5, 5 shifts back to 0, 2, 2, 5.
    for (std::size_t r = row; r > 0; --r) start[r] = start[r - 1];
    start[0] = 0;

    // Stable sort by column, then sum repeated elements in call order (the
    // sums the map would make) and drop exact zeros, compacting in place.
    sort_rows(m);
    int64_t w = 0, b = 0;
    for (std::size_t r = 0; r < row; ++r) {
        // The old end is read before the next pass overwrites it with w, and b carries it on as
        // the next row's old start. Each write follows at least one read, so w never overtakes p.
        // Columns 1, 1, 4 with values 2, -2, 5 leave just column 4.
        const int64_t e = m.row_ptr[r + 1];
        m.row_ptr[r] = w;
        for (int64_t p = b; p < e;) {
            const int32_t c = m.col_idx[p];
            double s = m.val[p++];
            while (p < e && m.col_idx[p] == c) s += m.val[p++];
            if (s != 0.0) {
                m.col_idx[w] = c;
                m.val[w++] = s;
            }
        }
        b = e;
    }
    m.row_ptr[row] = w;
    m.col_idx.resize(static_cast<std::size_t>(w));
    m.val.resize(static_cast<std::size_t>(w));
}

// Expects rows_form to be filled already. Copying the entries into the map is put off until
// merge_pending needs them, so a matrix that is just multiplied does not pay for it.
void SparseMatrix::finish_assigned_rows() {
    csr_transpose(rows_form, cols_form);
    packed = true;
    map_behind = rows_form.nnz() > 0;
}

void SparseMatrix::pack_rows_from_map() {
    const int64_t mask = stride - 1;
    // The stride can exceed the row count, so a key may decode to a row that does not exist: with
    // 5 rows and stride 8, key 6 means row 6.
    const auto fits = [&](int64_t k) {
        return k >= 0 && static_cast<uint64_t>(k & mask) < row && static_cast<uint64_t>(k >> shift) < col;
    };

    // Rows straight from the map: count, then place with row_ptr as the cursor.
    CsrMatrix& m = rows_form;
    m.reset(row, col);
    bool all_fit = true;
    map.for_each([&](int64_t k, double v) {
        if (v == 0.0) return;
        if (!fits(k)) {
            all_fit = false;
            return;
        }
        ++m.row_ptr[static_cast<std::size_t>(k & mask) + 1];
    });
    PLM_ASSERT_MSG(all_fit, "i < row && j < col");
    int64_t* start = m.row_ptr.data();
    for (std::size_t r = 0; r < row; ++r) start[r + 1] += start[r];
    const std::size_t nnz = static_cast<std::size_t>(start[row]);
    m.col_idx.resize(nnz);
    m.val.resize(nnz);
    map.for_each([&](int64_t k, double v) {
        // Must skip exactly what the counting pass skipped, or a row's cursor would run into the
        // next row.
        if (v == 0.0 || !fits(k)) return;
        const int64_t q = start[static_cast<std::size_t>(k & mask)]++;
        m.col_idx[q] = static_cast<int32_t>(k >> shift);
        m.val[q] = v;
    });
    for (std::size_t r = row; r > 0; --r) start[r] = start[r - 1];
    start[0] = 0;

    // Hash order within a row -> ascending columns, so that products read x
    // in order and give the same sums whatever the hash did.
    sort_rows(m);
}

// After packing from the list or from assigned rows the map may lack entries, hence the merge
// before packed is dropped. Stored zeros go because the packed rows do not hold them either.
void SparseMatrix::unpack() {
    if (!packed) return;
    kept_.valid = false;
    // The map is kept while packed, so only its stored zeros have to go.
    merge_pending();
    map.erase_zeros();
    packed = false;
}

void SparseMatrix::add_block(const SparseMatrix& M, int64_t i, int64_t j) {
    const uint64_t M_row = M.row, M_col = M.col;
    bool ok = PLM_ASSERT_MSG(i >= 0 && this->row >= M_row + static_cast<uint64_t>(i), "this->row >= M_row+i");
    ok = PLM_ASSERT_MSG(j >= 0 && this->col >= M_col + static_cast<uint64_t>(j), "this->col >= M_col+j") && ok;
    if (!ok) return;
    // The shape checks let a matrix through to itself only at i = j = 0, which doubles it. The
    // copy keeps the loop from writing to the map it is walking.
    if (&M == this) {
        const SparseMatrix copy = M;
        add_block(copy, i, j);
        return;
    }
    // Both calls are needed: unpack() returns at once when the matrix is not packed, and would
    // then leave the additions unmerged.
    merge_pending();
    unpack();
    const int64_t mask = M.stride - 1;
    M.entries().for_each([&](int64_t k, double v) {
        const int64_t x = k & mask, y = k >> M.shift;
        if (!PLM_ASSERT_MSG(static_cast<uint64_t>(x) < M.row, "x < M.row") ||
            !PLM_ASSERT_MSG(static_cast<uint64_t>(y) < M.col, "y < M.col"))
            return;
        map[key(i + x, j + y)] += v;
    });
}

// Computes this := alpha * A^T * B + beta * this. A^T is never formed: each row l shared by A and
// B adds the outer product of its two rows, so a 2 in column 1 of A and a 3 in column 4 of B add 6
// * alpha at (1, 4).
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

    // Pending additions have to be in the map to be scaled by beta, and assigned rows merged after
    // the product would overwrite its terms.
    merge_pending();
    if (beta == 0.0) {
        clear();
    } else if (beta != 1.0) {
        unpack();
        map.for_each([&](int64_t, double& v) { v *= beta; });
    }
    // Needed for beta = 1, where neither clear() nor unpack() has dropped the flag.
    packed = false;

    const CsrMatrix& a = A.csr();
    const CsrMatrix& b = B.csr();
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

// M is not const because it may have to be packed first; repeated products without a write in
// between reuse the same rows.
void multiply(Vector& y, SparseMatrix& M, const Vector& V, double alpha, double beta) {
    bool ok = PLM_ASSERT_MSG(M.get_col() == V.row, "M.col == V.row");
    ok = PLM_ASSERT_MSG(M.get_row() == y.row, "M.row == this->row") && ok;
    if (!ok || !plm::detail::sized(V) || !plm::detail::sized(y)) return;
    if (!PLM_ASSERT_MSG(&y != &V, "&y != &V")) return;
    M.pack();
    csr_multiply(M.csr(), V.data.data(), alpha, beta, y.data.data());
}

void multiply_transposed(Vector& y, SparseMatrix& M, const Vector& V, double alpha, double beta) {
    bool ok = PLM_ASSERT_MSG(M.get_row() == V.row, "M.row == V.row");
    ok = PLM_ASSERT_MSG(M.get_col() == y.row, "M.col == this->row") && ok;
    if (!ok || !plm::detail::sized(V) || !plm::detail::sized(y)) return;
    if (!PLM_ASSERT_MSG(&y != &V, "&y != &V")) return;
    M.pack();
    // Runs the ordinary row product over the packed transpose, which is why the two shape checks
    // are swapped against multiply().
    csr_multiply(M.csr_transposed(), V.data.data(), alpha, beta, y.data.data());
}

}  // namespace plm
