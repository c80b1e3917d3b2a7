// LU factorisation of a square sparse matrix that need not be symmetric, for
// repeated solves with the matrix and with its transpose.
//
// Eigen's supernodal SparseLU does the work: it is header-only, and its dense
// kernels are Eigen's own, so no second BLAS comes with it. The columns are
// ordered by approximate minimum degree on the symmetric pattern A + A^T,
// which suits the structurally symmetric matrices of meshes far better than a
// column ordering; rows are pivoted where the diagonal falls below a tenth of
// its column's largest entry.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "linalg/csr_matrix.h"
#include "linalg/dense.h"

namespace plm {

class SparseLU {
public:
    SparseLU();
    ~SparseLU();
    SparseLU(const SparseLU&) = delete;
    SparseLU& operator=(const SparseLU&) = delete;

    // Factorises A. False, keeping no factor and with error() saying why,
    // when A is not square, holds an entry that is not finite, or is
    // singular.
    bool factorise(const CsrMatrix& A);
    bool factorised() const { return factorised_; }
    std::size_t size() const { return n_; }
    const std::string& error() const { return error_; }
    // Stored entries of the factors L and U.
    std::size_t factor_entries() const;

    // X := A^-1 X, and X := A^-T X, for every column of X (size() rows). A
    // matrix of another height, or a call without a factor, is reported and
    // leaves X as it is.
    void solve(Matrix& X) const;
    void solve_transposed(Matrix& X) const;

private:
    struct Factor;
    std::unique_ptr<Factor> factor_;
    std::size_t n_ = 0;
    bool factorised_ = false;
    std::string error_;
};

}  // namespace plm
