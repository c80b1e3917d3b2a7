// Sparse matrix assembled in a hash map and packed into compressed rows for
// products.
//
// Element (i, j) lives in the map under the key i + j*stride, stride being the
// smallest power of two >= the row count. Writes go to the map; a product
// packs the matrix into compressed rows (and a compressed copy of its
// transpose, so that the transposed product is as cheap and as parallel as
// the plain one). The packed form is rebuilt only after a change. Bad indices
// and shapes are reported and then touch nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "csr_matrix.h"
#include "key_map.h"
#include "linalg.h"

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

    // An empty rows by cols matrix. Keeps the map's table for the next assembly.
    void reset(uint64_t rows, uint64_t cols);
    // Empties the matrix; keeps the shape.
    void clear();

    // Element (i, j), or (j, i) when trans; inserted as 0.0 when absent.
    // Unpacks first. An index outside the shape is reported and yields a
    // scratch value that is not part of the matrix. The reference stays valid
    // until the next write of a new element.
    double& at(int64_t i, int64_t j, bool trans = false);
    // at(i, j, trans) += value, without a reference and without dropping the
    // stored zeros of a packed matrix: the assembly path of the solver.
    void add(int64_t i, int64_t j, double value, bool trans = false);
    // Element (i, j) without changing the form (0.0 when absent).
    double get(int64_t i, int64_t j) const;

    // Builds the compressed rows from the map's non-zero entries (NaN counts
    // as non-zero) unless they are current.
    void pack();
    // Back to the map as the only form; drops stored zeros.
    void unpack();
    bool is_packed() const { return packed; }

    // Adds every stored entry of M at offset (i, j).
    void add_block(const SparseMatrix& M, int64_t i, int64_t j);
    // this := alpha*transpose(A)*B + beta*this.
    void multiply_transposed(SparseMatrix& A, SparseMatrix& B, double alpha, double beta);

    // The assembly form, stored zeros included.
    const KeyMap& entries() const { return map; }
    // The packed rows and the packed rows of the transpose; current while
    // is_packed().
    const CsrMatrix& csr() const { return rows_form; }
    const CsrMatrix& csr_transposed() const { return cols_form; }

private:
    bool in_shape(int64_t i, int64_t j) const;
    void set_shape(uint64_t rows, uint64_t cols);

    uint64_t row = 0, col = 0;
    int64_t stride = 1;
    int shift = 0;  // log2(stride)
    KeyMap map;
    CsrMatrix rows_form;
    CsrMatrix cols_form;
    bool packed = false;
};

// y := alpha*M*V + beta*y; packs M. beta == 0 overwrites y.
void multiply(Vector& y, SparseMatrix& M, const Vector& V, double alpha = 1.0, double beta = 0.0);
// y := alpha*transpose(M)*V + beta*y; packs M.
void multiply_transposed(Vector& y, SparseMatrix& M, const Vector& V, double alpha = 1.0, double beta = 0.0);

// solve_cgls (linalg.h) for a sparse A; one pack serves the whole solve.
std::size_t solve_cgls_sparse(Vector& x, SparseMatrix& A, const Vector& b, double tol, std::size_t kmax);
