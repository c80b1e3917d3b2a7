#include "linalg/csr_matrix.h"

#include <algorithm>
#include <array>
#include <memory>
#include <omp.h>

#include "linalg/vector_ops.h"

namespace plm {

namespace {

enum class Beta { zero, one, other };

template <Beta mode>
inline double finish_row(double s, double alpha, double beta, double* y, std::size_t r) {
    double out;
    if constexpr (mode == Beta::zero)
        out = alpha * s;
    else if constexpr (mode == Beta::one)
        out = y[r] + alpha * s;
    else
        out = beta * y[r] + alpha * s;
    y[r] = out;
    return out;
}

// Two rows per step: their sums are independent chains the core can overlap.
template <Beta mode>
double multiply_rows(const CsrMatrix& A, const double* x, double alpha, double beta, double* y, std::size_t r0,
                     std::size_t r1) {
    const int64_t* rp = A.row_ptr.data();
    const int32_t* ci = A.col_idx.data();
    const double* v = A.val.data();
    double norm_even = 0.0, norm_odd = 0.0;
    std::size_t r = r0;
    for (; r + 2 <= r1; r += 2) {
        const int64_t mid = rp[r + 1], end = rp[r + 2];
        double s0 = 0.0, s1 = 0.0;
        for (int64_t p = rp[r]; p < mid; ++p) s0 += v[p] * x[ci[p]];
        for (int64_t p = mid; p < end; ++p) s1 += v[p] * x[ci[p]];
        const double o0 = finish_row<mode>(s0, alpha, beta, y, r);
        const double o1 = finish_row<mode>(s1, alpha, beta, y, r + 1);
        norm_even += o0 * o0;
        norm_odd += o1 * o1;
    }
    if (r < r1) {
        double s = 0.0;
        for (int64_t p = rp[r]; p < rp[r + 1]; ++p) s += v[p] * x[ci[p]];
        const double o = finish_row<mode>(s, alpha, beta, y, r);
        norm_even += o * o;
    }
    return norm_even + norm_odd;
}

}  // namespace

double csr_multiply_chunk(const CsrMatrix& A, const double* x, double alpha, double beta, double* y,
                          std::size_t c) {
    const std::size_t r0 = c * kCsrRowChunk, r1 = std::min(A.rows, r0 + kCsrRowChunk);
    if (beta == 0.0) return multiply_rows<Beta::zero>(A, x, alpha, beta, y, r0, r1);
    if (beta == 1.0) return multiply_rows<Beta::one>(A, x, alpha, beta, y, r0, r1);
    return multiply_rows<Beta::other>(A, x, alpha, beta, y, r0, r1);
}

std::size_t csr_first_chunk(const CsrMatrix& A, std::size_t chunks, std::size_t t, std::size_t T) {
    if (t >= T) return chunks;
    const auto work = [&](std::size_t c) {
        const std::size_t r = std::min(A.rows, c * kCsrRowChunk);
        return static_cast<std::size_t>(A.row_ptr[r]) + r;
    };
    const std::size_t target = (work(chunks) * t) / T;
    std::size_t lo = 0, hi = chunks;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (work(mid) < target)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void CsrMatrix::reset(std::size_t r, std::size_t c) {
    rows = r;
    cols = c;
    row_ptr.assign(r + 1, 0);
    col_idx.clear();
    val.clear();
}

double csr_multiply(const CsrMatrix& A, const double* x, double alpha, double beta, double* y) {
    const std::size_t chunks = csr_chunks(A);
    if (chunks == 0) return 0.0;
    if (chunks == 1) return csr_multiply_chunk(A, x, alpha, beta, y, 0);

    plm::ops::PartialSums part(chunks);
    const int threads = plm::ops::team_size(A.nnz() + A.rows, kCsrParallelWork);
    if (threads == 1) {
        for (std::size_t c = 0; c < chunks; ++c) part[c] = csr_multiply_chunk(A, x, alpha, beta, y, c);
    } else {
#pragma omp parallel num_threads(threads)
        {
            const std::size_t t = omp_get_thread_num(), T = omp_get_num_threads();
            const std::size_t c1 = csr_first_chunk(A, chunks, t + 1, T);
            for (std::size_t c = csr_first_chunk(A, chunks, t, T); c < c1; ++c)
                part[c] = csr_multiply_chunk(A, x, alpha, beta, y, c);
        }
    }
    return part.total();
}

void csr_transpose(const CsrMatrix& in, CsrMatrix& out, std::vector<int64_t>* from) {
    out.rows = in.cols;
    out.cols = in.rows;
    out.row_ptr.assign(in.cols + 1, 0);
    int64_t* start = out.row_ptr.data();

    // Every thread takes a run of rows of `in` and counts their columns on
    // its own; a column's entries then go first to the thread of the lowest
    // rows, so each row of `out` comes out ascending, as one pass in row
    // order makes it.
    // (A thread's counts span every column: not worth it for few entries.)
    const int threads = in.cols > in.nnz() ? 1 : plm::ops::team_size(in.nnz() + in.rows, kCsrParallelWork);
    if (threads == 1) {
        out.col_idx.resize(in.nnz());
        out.val.resize(in.nnz());
        if (from) from->resize(in.nnz());
        int64_t* source = from ? from->data() : nullptr;
        // Count into row_ptr[c + 1], turn the counts into starts, place every
        // entry with row_ptr[c] as the cursor, then shift the starts back into
        // place: no scratch array (fresh pages are slow to fault in).
        for (int32_t c : in.col_idx) ++start[static_cast<std::size_t>(c) + 1];
        for (std::size_t c = 0; c < in.cols; ++c) start[c + 1] += start[c];
        for (std::size_t r = 0; r < in.rows; ++r) {
            for (int64_t p = in.row_ptr[r]; p < in.row_ptr[r + 1]; ++p) {
                const int64_t q = start[static_cast<std::size_t>(in.col_idx[p])]++;
                out.col_idx[q] = static_cast<int32_t>(r);
                out.val[q] = in.val[p];
                if (source) source[q] = p;
            }
        }
        for (std::size_t c = in.cols; c > 0; --c) start[c] = start[c - 1];
        start[0] = 0;
        return;
    }
    const std::size_t cols = in.cols;
    // Fresh pages are slow to fault in, the more so one after the other:
    // the cursors are left unset for each thread to clear its own, and the
    // arrays of the result are sized by three threads at once.
    std::unique_ptr<int64_t[]> cursor(new int64_t[std::size_t(threads) * cols]);
    int64_t* source = nullptr;
#pragma omp parallel num_threads(threads)
    {
        const std::size_t t = std::size_t(omp_get_thread_num()), T = std::size_t(omp_get_num_threads());
        const std::size_t r0 = in.rows * t / T, r1 = in.rows * (t + 1) / T;
        int64_t* mine = cursor.get() + t * cols;
        std::fill(mine, mine + cols, 0);
        if (t == T - 1) out.col_idx.resize(in.nnz());
        if (t == (T + 1) / 2 % T) out.val.resize(in.nnz());
        if (from && t == (T > 2 ? 1 : 0)) {
            from->resize(in.nnz());
            source = from->data();
        }
        for (int64_t p = in.row_ptr[r0]; p < in.row_ptr[r1]; ++p) ++mine[in.col_idx[p]];
#pragma omp barrier
        // Column c's entries of thread t start after those of the lower
        // threads, and column c after column c - 1.
        const std::size_t c0 = cols * t / T, c1 = cols * (t + 1) / T;
        for (std::size_t c = c0; c < c1; ++c) {
            int64_t sum = 0;
            for (std::size_t k = 0; k < T; ++k) {
                int64_t& n = cursor[k * cols + c];
                const int64_t here = n;
                n = sum;
                sum += here;
            }
            start[c + 1] = sum;
        }
#pragma omp barrier
#pragma omp single
        for (std::size_t c = 0; c < cols; ++c) start[c + 1] += start[c];
        for (std::size_t r = r0; r < r1; ++r) {
            for (int64_t p = in.row_ptr[r]; p < in.row_ptr[r + 1]; ++p) {
                const std::size_t c = static_cast<std::size_t>(in.col_idx[p]);
                const int64_t q = start[c] + mine[c]++;
                out.col_idx[q] = static_cast<int32_t>(r);
                out.val[q] = in.val[p];
                if (source) source[q] = p;
            }
        }
    }
}

}  // namespace plm
