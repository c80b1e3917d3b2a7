// Compressed rows written one row at a time, on the OpenMP team.
//
// A caller that can produce any row on its own (a Jacobian row from its
// condition, say) hands a row writer to pack_rows; the rows are written in
// parallel and stored exactly as SparseMatrix::add followed by a pack stores
// the same calls: columns ascending, repeated columns summed in the order
// written, exact zeros dropped. The result does not depend on the number of
// threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <omp.h>
#include <utility>
#include <vector>

#include "linalg/csr_matrix.h"
#include "linalg/vector_ops.h"

namespace plm {

// One row as written: (column, value), a column may repeat.
using CsrRowEntries = std::vector<std::pair<int64_t, double>>;

namespace detail {

// What one thread of pack_rows writes before the rows are placed.
struct PackedRowBlock {
    CsrRowEntries row;
    std::vector<int32_t> col;
    std::vector<double> val;
};
// The calling thread's block, kept from call to call.
PackedRowBlock& packed_row_block();
// Compacts block.row as described above and appends it to block.col and
// block.val; returns the entries kept. Columns outside [0, cols) are
// reported and dropped.
int64_t append_packed_row(PackedRowBlock& block, std::size_t cols);
// Rows per thread below which pack_rows stays on the calling thread.
inline constexpr std::size_t kPackRowsGrain = std::size_t(1) << 13;

}  // namespace detail

// out := rows by cols, row r being what write(r, entries) appends to an
// emptied `entries`. write is called once per row, from any thread of the
// team, so it must only read shared data.
template <class Write>
void pack_rows(CsrMatrix& out, std::size_t rows, std::size_t cols, Write&& write) {
    out.reset(rows, cols);
    const int threads = ops::team_size(rows, detail::kPackRowsGrain);
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        const std::size_t t = std::size_t(omp_get_thread_num()), T = std::size_t(omp_get_num_threads());
        const std::size_t r0 = rows * t / T, r1 = rows * (t + 1) / T;
        detail::PackedRowBlock& block = detail::packed_row_block();
        block.col.clear();
        block.val.clear();
        for (std::size_t r = r0; r < r1; ++r) {
            block.row.clear();
            write(r, block.row);
            out.row_ptr[r + 1] = detail::append_packed_row(block, cols);
        }
#pragma omp barrier
#pragma omp single
        {
            for (std::size_t r = 0; r < rows; ++r) out.row_ptr[r + 1] += out.row_ptr[r];
            out.col_idx.resize(std::size_t(out.row_ptr[rows]));
            out.val.resize(std::size_t(out.row_ptr[rows]));
        }
        const std::size_t at = std::size_t(out.row_ptr[r0]);
        std::copy(block.col.begin(), block.col.end(), out.col_idx.begin() + std::ptrdiff_t(at));
        std::copy(block.val.begin(), block.val.end(), out.val.begin() + std::ptrdiff_t(at));
    }
}

}  // namespace plm
