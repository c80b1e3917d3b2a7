/*
 * Dense vector kernels that run on an OpenMP team when the length warrants it. Reductions go
 * through `chunked_sum`, whose chunks are cut by `kChunk` and not by the thread count, so the
 * rounding stays the same for any team. Updates without a sum simply split the index range. The
 * `_range` functions do the serial work on a half-open range and the others divide it up.
 */
#include "linalg/vector_ops.h"

#include <algorithm>
#include <array>
#include <omp.h>
#include <vector>

namespace plm::ops {

namespace {

// Sum of chunk_sum(begin, end) over consecutive chunks of kChunk elements of
// [0, n); the chunk sums are added in order whatever thread made them.
template <class F>
double chunked_sum(std::size_t n, F&& chunk_sum) {
    // Rounds up, so the last chunk may be short: were `kChunk` 4, n = 10 would give the chunks
    // [0,4), [4,8) and [8,10).
    const std::size_t chunks = (n + kChunk - 1) / kChunk;
    if (chunks <= 1) return n ? chunk_sum(std::size_t(0), n) : 0.0;

    PartialSums part(chunks);
    const long long count = static_cast<long long>(chunks);
    const int threads = team_size(n, kParallelLength);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (long long c = 0; c < count; ++c) {
        const std::size_t begin = std::size_t(c) * kChunk;
        part[c] = chunk_sum(begin, std::min(n, begin + kChunk));
    }
    return part.total();
}

// Four accumulators break the dependency chain of one running sum.
inline double dot_range(const double* x, const double* y, std::size_t begin, std::size_t end) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::size_t i = begin;
    for (; i + 4 <= end; i += 4) {
        s0 += x[i] * y[i];
        s1 += x[i + 1] * y[i + 1];
        s2 += x[i + 2] * y[i + 2];
        s3 += x[i + 3] * y[i + 3];
    }
    for (; i < end; ++i) s0 += x[i] * y[i];
    return (s0 + s1) + (s2 + s3);
}

}  // namespace

int team_size(std::size_t work, std::size_t grain) {
    // Work below two grains stays on the caller, as does a call from inside a parallel region,
    // which would otherwise ask for a nested team. With a grain of 1000 and at most 4 threads,
    // 1999 gives 1, 3500 gives 3 and 9000 gives 4. The grain must not be zero, being a divisor.
    if (work < 2 * grain || omp_in_parallel()) return 1;
    const std::size_t wanted = work / grain;
    const std::size_t most = static_cast<std::size_t>(omp_get_max_threads());
    return static_cast<int>(wanted < most ? wanted : most);
}

double dot(std::size_t n, const double* x, const double* y) {
    return chunked_sum(n, [=](std::size_t b, std::size_t e) { return dot_range(x, y, b, e); });
}

void axpby(std::size_t n, double a, const double* x, double b, double* y) {
    const long long m = static_cast<long long>(n);
    const int threads = team_size(n, kParallelLength);
    if (b == 1.0) {
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
        for (long long i = 0; i < m; ++i) y[i] += a * x[i];
    } else if (b == 0.0) {
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
        // y is written without being read, so a NaN or infinity left in it does not reach the
        // result, as it would through a product with zero.
        for (long long i = 0; i < m; ++i) y[i] = a * x[i];
    } else {
        // Scale first, then add: the same rounding as a scal followed by an axpy.
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
        for (long long i = 0; i < m; ++i) y[i] = b * y[i] + a * x[i];
    }
}

// Does y += a*x and returns the sum of squares of the new y in the same pass; no root is taken.
double axpy_norm2_range(std::size_t begin, std::size_t end, double a, const double* x, double* y) {
    double s0 = 0, s1 = 0;
    std::size_t i = begin;
    for (; i + 2 <= end; i += 2) {
        const double v0 = y[i] + a * x[i];
        const double v1 = y[i + 1] + a * x[i + 1];
        y[i] = v0;
        y[i + 1] = v1;
        s0 += v0 * v0;
        s1 += v1 * v1;
    }
    for (; i < end; ++i) {
        const double v = y[i] + a * x[i];
        y[i] = v;
        s0 += v * v;
    }
    return s0 + s1;
}

double axpy_norm2(std::size_t n, double a, const double* x, double* y) {
    // The chunk function changes y, so this relies on `chunked_sum` calling it exactly once per
    // chunk.
    return chunked_sum(n, [=](std::size_t b, std::size_t e) { return axpy_norm2_range(b, e, a, x, y); });
}

void cgls_update_range(std::size_t begin, std::size_t end, double alpha, double beta, const double* s, double* x,
                       double* p) {
    for (std::size_t i = begin; i < end; ++i) {
        // x must advance along the old p, which the next lines overwrite.
        const double pi = p[i];
        x[i] += alpha * pi;
        p[i] = s[i] + beta * pi;
    }
}

void cgls_update(std::size_t n, double alpha, double beta, const double* s, double* x, double* p) {
    const int threads = team_size(n, kParallelLength);
    if (threads == 1) return cgls_update_range(0, n, alpha, beta, s, x, p);
#pragma omp parallel num_threads(threads)
    {
        // T is the size of the team actually running, which may be smaller than the one requested;
        // slicing by `threads` could then leave elements out.
        const std::size_t t = omp_get_thread_num(), T = omp_get_num_threads();
        // Neighbouring slices share a bound, so none overlap or leave gaps: n = 10 on 4 threads is
        // cut at 0, 2, 5, 7, 10.
        cgls_update_range(n * t / T, n * (t + 1) / T, alpha, beta, s, x, p);
    }
}

}  // namespace plm::ops
