#include "linalg/csr_rows.h"

#include <algorithm>

#include "core/assert.h"

namespace plm::detail {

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
        if (s == 0.0) continue;
        block.col.push_back(int32_t(c));
        block.val.push_back(s);
        ++kept;
    }
    return kept;
}

}  // namespace plm::detail
