// Compressed rows written one row at a time, on the OpenMP team.
//
// A caller that can produce any row on its own (a Jacobian row from its
// condition, say) hands a row writer to pack_rows; the rows are written in
// parallel and stored exactly as SparseMatrix::add followed by a pack stores
// the same calls: columns ascending, repeated columns summed in the order
// written, exact zeros dropped. The result does not depend on the number of
// threads.
//
// pack_rows_kept is the variant for a matrix assembled again and again with
// the same rows: it keeps exact zeros as entries, so that the pattern depends
// on the columns written alone, and notes where every written entry went.
// The next call whose rows write the same columns in the same order only
// refills the values in place, its transpose by a gather.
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

// Where the entries written by the last full pack_rows_kept went.
struct CsrRowsPattern {
    bool valid = false;
    std::vector<int64_t> written_ptr;      // rows + 1 offsets into slot
    std::vector<int32_t> slot;             // each written entry's entry, as an offset into its packed row
    std::vector<int64_t> transposed_from;  // each entry of the transpose: its index in the rows
    void clear() { *this = CsrRowsPattern(); }
};

namespace detail {

// What one thread of pack_rows writes before the rows are placed.
struct PackedRowBlock {
    CsrRowEntries row;
    std::vector<int32_t> col;
    std::vector<double> val;
    std::vector<int32_t> order, slot;  // pack_rows_kept: the sort and each written entry's slot
};
// The calling thread's block, kept from call to call.
PackedRowBlock& packed_row_block();
// Compacts block.row as described above and appends it to block.col and
// block.val; returns the entries kept. Columns outside [0, cols) are
// reported and dropped.
int64_t append_packed_row(PackedRowBlock& block, std::size_t cols);
// The same keeping exact zeros, and appending to block.slot the slot of every
// written entry (its offset among the row's kept entries). A column outside
// [0, cols) is reported and dropped, and its entries get slot -1.
int64_t append_kept_row(PackedRowBlock& block, std::size_t cols);
// The refill of one row from block.row: true when it wrote the columns the
// pattern has for row r, in the same order; its values then replace the
// row's in `out`.
bool refill_row(CsrMatrix& out, const CsrRowsPattern& pattern, std::size_t r, const CsrRowEntries& row);
// out_t's values from out's through pattern.transposed_from.
void refill_transposed(const CsrMatrix& out, CsrMatrix& out_t, const CsrRowsPattern& pattern);
// Rows per thread below which pack_rows stays on the calling thread.
inline constexpr std::size_t kPackRowsGrain = std::size_t(1) << 13;
// Rows per run a thread takes in a refill.
inline constexpr std::int64_t kRefillRun = 2048;

// Reserves in `block` about what rows [r0, r1) will append, judged from
// a few of them written ahead.
template <class Write>
void reserve_block(PackedRowBlock& block, std::size_t r0, std::size_t r1, Write& write) {
    constexpr std::size_t kSamples = 16;
    if (r1 - r0 < 8 * kSamples) return;
    std::size_t written = 0;
    for (std::size_t k = 0; k < kSamples; ++k) {
        block.row.clear();
        write(r0 + (r1 - r0) * k / kSamples, block.row);
        written += block.row.size();
    }
    // A quarter more than the sample says, so that a slightly longer rest
    // does not double the block.
    const std::size_t room = (r1 - r0) * written / kSamples * 5 / 4 + 64;
    block.col.reserve(room);
    block.val.reserve(room);
    block.slot.reserve(room);
}

// The full pack of pack_rows_kept; makes the pattern.
template <class Write>
void pack_rows_mapped(CsrMatrix& out, CsrMatrix& out_t, CsrRowsPattern& pattern, std::size_t rows,
                      std::size_t cols, Write& write);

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

// out := rows by cols as pack_rows makes it, but with exact zeros kept as
// entries, and out_t := its transpose. When `pattern` was made by an earlier
// call of the same shape and every row writes the same columns in the same
// order, the values are refilled in place (the same sums in the same order);
// otherwise the rows are packed afresh and the pattern made anew. Returns
// true for a refill. The product of the result equals pack_rows's bit for
// bit: a kept zero adds a zero to a sum that starts at +0. write may be
// called more than once for a row (a full pack writes a few rows ahead to
// size its storage, and follows a refill that found a change), so it must
// write the same row every time.
template <class Write>
bool pack_rows_kept(CsrMatrix& out, CsrMatrix& out_t, CsrRowsPattern& pattern, std::size_t rows, std::size_t cols,
                    Write&& write) {
    if (pattern.valid && out.rows == rows && out.cols == cols && pattern.written_ptr.size() == rows + 1) {
        const int threads = ops::team_size(rows, detail::kPackRowsGrain);
        bool same = true;
        // Each row refills its own place, so rows may go to any thread: runs
        // of rows handed out as threads come free, since the rows of one
        // matrix may cost very different amounts to write.
        const std::int64_t n = std::int64_t(rows);
#pragma omp parallel num_threads(threads) if (threads > 1) reduction(&& : same)
        {
            detail::PackedRowBlock& block = detail::packed_row_block();
#pragma omp for schedule(dynamic, detail::kRefillRun)
            for (std::int64_t r = 0; r < n; ++r) {
                if (!same) continue;  // this thread found a change: a full pack follows
                block.row.clear();
                write(std::size_t(r), block.row);
                same = detail::refill_row(out, pattern, std::size_t(r), block.row);
            }
        }
        if (same) {
            detail::refill_transposed(out, out_t, pattern);
            return true;
        }
    }
    detail::pack_rows_mapped(out, out_t, pattern, rows, cols, write);
    return false;
}

// The values of a matrix that pack_rows_kept made, refilled without the
// columns: values(r, put) calls put(value) for each entry row r wrote at the
// last pack_rows_kept, in the same order, and the caller vouches that the
// columns are those written then. The sums are pack_rows_kept's. False (the
// values then undefined, to be refilled by pack_rows_kept) when no pattern
// stands, the shape differs, or a row puts another number of entries.
template <class Values>
bool refill_kept_values(CsrMatrix& out, CsrMatrix& out_t, const CsrRowsPattern& pattern, std::size_t rows,
                        std::size_t cols, Values&& values) {
    if (!pattern.valid || out.rows != rows || out.cols != cols || pattern.written_ptr.size() != rows + 1)
        return false;
    const int threads = ops::team_size(rows, detail::kPackRowsGrain);
    bool same = true;
    const std::int64_t n = std::int64_t(rows);
    const int64_t* written = pattern.written_ptr.data();
    const int32_t* slots = pattern.slot.data();
    const int64_t* row_ptr = out.row_ptr.data();
    double* v = out.val.data();
#pragma omp parallel for schedule(dynamic, detail::kRefillRun) num_threads(threads) if (threads > 1) \
    reduction(&& : same)
    for (std::int64_t r = 0; r < n; ++r) {
        if (!same) continue;
        const int64_t w0 = written[r], w1 = written[r + 1];
        double* row = v + row_ptr[r];
        std::fill(row, v + row_ptr[r + 1], 0.0);
        int64_t k = w0;
        auto put = [&](double value) {
            if (k < w1) row[slots[k]] += value;
            ++k;
        };
        values(std::size_t(r), put);
        same = k == w1;
    }
    if (!same) return false;
    detail::refill_transposed(out, out_t, pattern);
    return true;
}

namespace detail {

template <class Write>
void pack_rows_mapped(CsrMatrix& out, CsrMatrix& out_t, CsrRowsPattern& pattern, std::size_t rows,
                      std::size_t cols, Write& write) {
    pattern.valid = false;
    out.reset(rows, cols);
    pattern.written_ptr.assign(rows + 1, 0);
    const int threads = ops::team_size(rows, detail::kPackRowsGrain);
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        const std::size_t t = std::size_t(omp_get_thread_num()), T = std::size_t(omp_get_num_threads());
        const std::size_t r0 = rows * t / T, r1 = rows * (t + 1) / T;
        detail::PackedRowBlock& block = detail::packed_row_block();
        block.col.clear();
        block.val.clear();
        block.slot.clear();
        // Room for the thread's rows at once, from a sample of them: grown
        // by doubling, the block would fault in fresh pages twice over.
        detail::reserve_block(block, r0, r1, write);
        for (std::size_t r = r0; r < r1; ++r) {
            block.row.clear();
            write(r, block.row);
            pattern.written_ptr[r + 1] = int64_t(block.row.size());
            out.row_ptr[r + 1] = detail::append_kept_row(block, cols);
        }
#pragma omp barrier
#pragma omp single
        for (std::size_t r = 0; r < rows; ++r) {
            out.row_ptr[r + 1] += out.row_ptr[r];
            pattern.written_ptr[r + 1] += pattern.written_ptr[r];
        }
        // Three threads size the three arrays at once (fresh pages are slow
        // to fault in, the more so one after the other).
        if (t == T - 1) out.col_idx.resize(std::size_t(out.row_ptr[rows]));
        if (t == (T + 1) / 2 % T) out.val.resize(std::size_t(out.row_ptr[rows]));
        if (t == (T > 2 ? 1 : 0)) pattern.slot.resize(std::size_t(pattern.written_ptr[rows]));
#pragma omp barrier
        const std::size_t at = std::size_t(out.row_ptr[r0]);
        std::copy(block.col.begin(), block.col.end(), out.col_idx.begin() + std::ptrdiff_t(at));
        std::copy(block.val.begin(), block.val.end(), out.val.begin() + std::ptrdiff_t(at));
        std::copy(block.slot.begin(), block.slot.end(),
                  pattern.slot.begin() + std::ptrdiff_t(pattern.written_ptr[r0]));
    }
    csr_transpose(out, out_t, &pattern.transposed_from);
    pattern.valid = true;
}

}  // namespace detail

}  // namespace plm
