// Compressed sparse rows and their threaded matrix-vector product.
//
// The packed form of SparseMatrix. Column indices are 32-bit (the matrix
// shape is limited accordingly) so that a product streams 12 bytes per
// non-zero; they are sorted within each row, so the product reads x in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plm {

struct CsrMatrix {
    std::size_t rows = 0, cols = 0;
    std::vector<int64_t> row_ptr;  // rows + 1 offsets into col_idx and val
    std::vector<int32_t> col_idx;  // ascending within each row
    std::vector<double> val;

    std::size_t nnz() const { return val.size(); }
    // Bytes of matrix data one product streams (values, indices, offsets).
    std::size_t bytes() const {
        return val.size() * sizeof(double) + col_idx.size() * sizeof(int32_t) + row_ptr.size() * sizeof(int64_t);
    }
    // An empty rows by cols matrix; keeps the capacity of the arrays.
    void reset(std::size_t r, std::size_t c);
};

// Work (non-zeros plus rows) per thread of a product: smaller products stay
// on the calling thread, larger ones get one thread per this much work.
inline constexpr std::size_t kCsrParallelWork = std::size_t(1) << 17;

// Rows per partial sum of y.y; threads take whole chunks, so the sum is the
// same for any number of threads.
inline constexpr std::size_t kCsrRowChunk = 1024;

inline std::size_t csr_chunks(const CsrMatrix& A) { return (A.rows + kCsrRowChunk - 1) / kCsrRowChunk; }

// The product below for the rows of chunk c alone; returns their part of y.y.
double csr_multiply_chunk(const CsrMatrix& A, const double* x, double alpha, double beta, double* y,
                          std::size_t c);

// First chunk of thread t of T when the chunks are split into contiguous runs
// of about equal work (non-zeros plus rows); t == T gives `chunks`.
std::size_t csr_first_chunk(const CsrMatrix& A, std::size_t chunks, std::size_t t, std::size_t T);

// y := alpha*A*x + beta*y for the A.rows elements of y and A.cols of x;
// returns the new y.y, the chunks' parts added in chunk order. beta == 0
// overwrites y. x and y must not overlap.
// The result does not depend on the number of threads.
double csr_multiply(const CsrMatrix& A, const double* x, double alpha, double beta, double* y);

// out := transpose(in), by one counting pass over the columns of `in`; the
// rows of `out` come out ascending. `out` must not be `in`. With `from`,
// from[k] is set to the index in `in` of out's entry k.
void csr_transpose(const CsrMatrix& in, CsrMatrix& out, std::vector<int64_t>* from = nullptr);

}  // namespace plm
