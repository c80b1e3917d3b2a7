/*
 * Turns rows of (column, value) pairs into sorted compressed storage, and rewrites the values of a
 * finished matrix while its columns stay the same. The append functions work on a thread's own
 * block: the caller fills block.row, they sort and sum it and add the result to block.col and
 * block.val. append_kept_row also records each written entry's slot, which refill_row later uses
 * to check a row and add its values straight into place. refill_transposed reads the refilled
 * values, so it must run after the rows are done.
 */
#include "linalg/csr_rows.h"

#include <algorithm>

#include "core/assert.h"

namespace plm::detail {

// The block outlives each call along with its contents, so a caller clears col, val and slot
// before the first row of a pack.
PackedRowBlock& packed_row_block() {
    thread_local PackedRowBlock block;
    return block;
}

int64_t append_packed_row(PackedRowBlock& block, std::size_t cols) {
    CsrRowEntries& row = block.row;
    // Stable by column: repeated columns keep the order they were written in,
    // so their sum is the one a map would make. Rows are short; insertion
    // sort does them in place.
    if (row.size() <= 32) {
        for (std::size_t p = 1; p < row.size(); ++p) {
            const auto entry = row[p];
            std::size_t q = p;
            // The strict comparison stops at an equal column, which is what keeps repeats in
            // written order.
            for (; q > 0 && row[q - 1].first > entry.first; --q) row[q] = row[q - 1];
            row[q] = entry;
        }
    } else {
        std::stable_sort(row.begin(), row.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    }
    int64_t kept = 0;
    for (std::size_t p = 0; p < row.size();) {
        const int64_t c = row[p].first;
        double s = row[p++].second;
        while (p < row.size() && row[p].first == c) s += row[p++].second;
        if (!PLM_ASSERT_MSG(c >= 0 && std::size_t(c) < cols, "j < col")) continue;
        // Repeats that cancel, such as +2 and -2, are dropped here too, so the stored pattern
        // depends on the values.
        if (s == 0.0) continue;
        block.col.push_back(int32_t(c));
        block.val.push_back(s);
        ++kept;
    }
    return kept;
}

int64_t append_kept_row(PackedRowBlock& block, std::size_t cols) {
    // The row is sorted through indices and not moved, because slots are stored by written
    // position.
    const CsrRowEntries& row = block.row;
    const std::size_t n = row.size();
    // The written order sorted stably by column, as append_packed_row sorts.
    std::vector<int32_t>& order = block.order;
    order.resize(n);
    for (std::size_t p = 0; p < n; ++p) order[p] = int32_t(p);
    const auto before = [&row](int32_t x, int32_t y) { return row[std::size_t(x)].first < row[std::size_t(y)].first; };
    if (n <= 32) {
        for (std::size_t p = 1; p < n; ++p) {
            const int32_t k = order[p];
            std::size_t q = p;
            for (; q > 0 && before(k, order[q - 1]); --q) order[q] = order[q - 1];
            order[q] = k;
        }
    } else {
        std::stable_sort(order.begin(), order.end(), before);
    }
    const std::size_t first_slot = block.slot.size();
    block.slot.resize(first_slot + n);
    int32_t* slot = block.slot.data() + first_slot;
    int64_t kept = 0;
    for (std::size_t p = 0; p < n;) {
        const int64_t c = row[std::size_t(order[p])].first;
        const bool inside = PLM_ASSERT_MSG(c >= 0 && std::size_t(c) < cols, "j < col");
        double s = 0.0;
        // From +0, as a refill sums: the same value but for the sign of a zero.
        for (; p < n && row[std::size_t(order[p])].first == c; ++p) {
            s += row[std::size_t(order[p])].second;
            // Columns written as 5, 2, 5 sort to the order 1, 0, 2 and get slots 1, 0, 1.
            slot[order[p]] = inside ? int32_t(kept) : -1;
        }
        if (!inside) continue;
        block.col.push_back(int32_t(c));
        block.val.push_back(s);
        ++kept;
    }
    return kept;
}

bool refill_row(CsrMatrix& out, const CsrRowsPattern& pattern, std::size_t r, const CsrRowEntries& row) {
    const int64_t w0 = pattern.written_ptr[r];
    // Equal counts keep slot[k] within this row's part of the pattern.
    if (int64_t(row.size()) != pattern.written_ptr[r + 1] - w0) return false;
    const int64_t b = out.row_ptr[r], e = out.row_ptr[r + 1];
    const int32_t* slot = pattern.slot.data() + w0;
    // Every column is compared before a value changes, so a false return leaves the row as it was.
    // A slot of -1 also returns false.
    for (std::size_t k = 0; k < row.size(); ++k)
        if (slot[k] < 0 || out.col_idx[std::size_t(b + slot[k])] != row[k].first) return false;
    double* v = out.val.data();
    std::fill(v + b, v + e, 0.0);
    for (std::size_t k = 0; k < row.size(); ++k) v[b + slot[k]] += row[k].second;
    return true;
}

void refill_transposed(const CsrMatrix& out, CsrMatrix& out_t, const CsrRowsPattern& pattern) {
    const std::int64_t n = std::int64_t(out_t.val.size());
    const int64_t* from = pattern.transposed_from.data();
    const double* v = out.val.data();
    double* vt = out_t.val.data();
    const int threads = ops::team_size(std::size_t(n), ops::kParallelLength);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    // Each k writes only vt[k], so the threads need no locking.
    for (std::int64_t k = 0; k < n; ++k) vt[k] = v[from[k]];
}

}  // namespace plm::detail
