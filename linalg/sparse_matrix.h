// Sparse matrix assembled in a hash map and packed into compressed rows for
// products.
//
// Element (i, j) lives in the map under the key i + j*stride, stride being the
// smallest power of two >= the row count. A product packs the matrix into
// compressed rows (and a compressed copy of its transpose, so that the
// transposed product is as cheap and as parallel as the plain one); the packed
// form is rebuilt only after a change. Bad indices and shapes are reported and
// then touch nothing.
//
// Two ways to write: `at` hands out a reference into the map; `add` appends to
// a list of pending additions, which a pack turns into compressed rows by
// counting sorts, without hashing (the fast path for a whole assembly). Any
// access to the map first merges the pending additions into it in call order,
// so both ways give the same sums. Not thread-safe: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "linalg/csr_matrix.h"
#include "linalg/csr_rows.h"
#include "linalg/dense.h"
#include "linalg/key_map.h"

namespace plm {

class SparseMatrix {
public:
    // Largest row or column count: the packed form uses 32-bit indices.
    static constexpr uint64_t kMaxDim = (uint64_t(1) << 31) - 1;

    SparseMatrix() = default;
    SparseMatrix(uint64_t rows, uint64_t cols);
    // Copies are deep, the packed form included.
    SparseMatrix(const SparseMatrix&) = default;
    SparseMatrix& operator=(const SparseMatrix&) = default;
    // A moved-from matrix is 0 by 0 and empty.
    SparseMatrix(SparseMatrix&& o) noexcept;
    SparseMatrix& operator=(SparseMatrix&& o) noexcept;

    uint64_t get_row() const { return row; }
    uint64_t get_col() const { return col; }
    int64_t get_stride() const { return stride; }
    // The map key of element (i, j).
    int64_t key(int64_t i, int64_t j) const { return i + j * stride; }

    // An empty rows by cols matrix. Keeps the storage for the next assembly.
    void reset(uint64_t rows, uint64_t cols);
    // Empties the matrix; keeps the shape.
    void clear();

    // Element (i, j), or (j, i) when trans; inserted as 0.0 when absent.
    // Unpacks first. An index outside the shape is reported and yields a
    // scratch value that is not part of the matrix. The reference stays valid
    // until the next write of a new element.
    double& at(int64_t i, int64_t j, bool trans = false);
    // at(i, j, trans) += value, deferred to the next pack or map access.
    void add(int64_t i, int64_t j, double value, bool trans = false);
    // Element (i, j) without unpacking (0.0 when absent).
    double get(int64_t i, int64_t j) const;

    // Builds the compressed rows from the non-zero entries (NaN counts as
    // non-zero) unless they are current.
    void pack();
    // Back to the map as the only form; drops stored zeros.
    void unpack();
    bool is_packed() const { return packed; }

    // The matrix := rows by cols, row r being what write(r, entries) appends
    // to an emptied vector: packed at once on the OpenMP team, with the same
    // entries as add() of every row's entries in order and a pack (see
    // linalg/csr_rows.h). The map form is made only if an access asks for it.
    template <class Write>
    void assign_rows(uint64_t rows, uint64_t cols, Write&& write) {
        set_shape(rows, cols);
        clear();
        plm::pack_rows(rows_form, row, col, write);
        finish_assigned_rows();
    }

    // The same for a matrix assembled again and again from the same rows:
    // exact zeros stay as entries, so the pattern depends on the columns
    // written alone, and while the rows write the same columns in the same
    // order as at the last call, only the values are refilled, the
    // transpose's by a gather (see pack_rows_kept). Any other write of the
    // matrix makes the next call pack afresh. Returns true for a refill.
    template <class Write>
    bool assign_rows_kept(uint64_t rows, uint64_t cols, Write&& write) {
        const bool kept = packed && kept_.valid;
        set_shape(rows, cols);
        map.clear();
        pending.clear();
        if (!kept) kept_.valid = false;
        const bool refilled = plm::pack_rows_kept(rows_form, cols_form, kept_, row, col, write);
        packed = true;
        map_behind = rows_form.nnz() > 0;
        return refilled;
    }

    // The values of a matrix made by assign_rows_kept, refilled by a caller
    // that knows the rows write the same columns as at the last call:
    // values(r, put) calls put(value) for each entry in the order written
    // (see refill_kept_values). False, and the matrix to be assigned again,
    // when no kept pattern stands or a row puts another number of values.
    template <class Values>
    bool refill_kept_values(Values&& values) {
        if (!packed || !kept_.valid) return false;
        map.clear();
        pending.clear();
        map_behind = rows_form.nnz() > 0;
        // A refused refill leaves the pattern: assign_rows_kept refills every value.
        return plm::refill_kept_values(rows_form, cols_form, kept_, row, col, values);
    }

    // Adds every stored entry of M at offset (i, j).
    void add_block(const SparseMatrix& M, int64_t i, int64_t j);
    // this := alpha*transpose(A)*B + beta*this.
    void multiply_transposed(SparseMatrix& A, SparseMatrix& B, double alpha, double beta);

    // The map form, stored zeros included (merges pending additions first).
    const KeyMap& entries() const;
    // The packed rows and the packed rows of the transpose; current while
    // is_packed().
    const CsrMatrix& csr() const { return rows_form; }
    const CsrMatrix& csr_transposed() const { return cols_form; }

private:
    struct Addition {
        int32_t i, j;
        double value;
    };

    bool in_shape(int64_t i, int64_t j) const;
    void set_shape(uint64_t rows, uint64_t cols);
    // Merges the pending additions into the map, in call order. Leaves the
    // matrix's value unchanged, hence const.
    void merge_pending() const;
    void pack_rows_from_pending();
    void pack_rows_from_map();
    void finish_assigned_rows();

    uint64_t row = 0, col = 0;
    int64_t stride = 1;
    int shift = 0;  // log2(stride)
    mutable KeyMap map;
    mutable std::vector<Addition> pending;
    // Assigned rows not yet copied into the map (see assign_rows).
    mutable bool map_behind = false;
    CsrMatrix rows_form;
    CsrMatrix cols_form;
    bool packed = false;
    // Where assign_rows_kept's rows went; valid only while packed by it.
    CsrRowsPattern kept_;
};

// y := alpha*M*V + beta*y; packs M. beta == 0 overwrites y.
void multiply(Vector& y, SparseMatrix& M, const Vector& V, double alpha = 1.0, double beta = 0.0);
// y := alpha*transpose(M)*V + beta*y; packs M.
void multiply_transposed(Vector& y, SparseMatrix& M, const Vector& V, double alpha = 1.0, double beta = 0.0);

}  // namespace plm
