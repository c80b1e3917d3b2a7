// Dense kernels of the sparse Cholesky's fronts, on column-major blocks of a
// given leading dimension. Small blocks run plain loops (a BLAS call costs
// more than their arithmetic), larger ones the BLAS on the calling thread.
#pragma once

#include <cstddef>

namespace plm::front {

// Pivot columns per block of a partial factorisation.
inline constexpr int kBlock = 64;
// Below this many rows a kernel is plain loops.
inline constexpr int kBlasRows = 40;

// L11 of the kb pivot columns at `a` (leading dimension ld), in place, lower;
// pivots below floor are raised to it and counted in `replaced`. False on a
// non-finite pivot.
bool factor_diagonal(double* a, int ld, int kb, double floor, std::size_t& replaced);

// B := B * L^-T for the rows by kb block B below the kb by kb lower L (both
// leading dimension ld).
void solve_panel(const double* L, double* B, int ld, int rows, int kb);

// Lower triangle of C -= P P^T, P rows by kb, C rows by rows, both leading
// dimension ld.
void update_trailing(const double* P, double* C, int ld, int rows, int kb);

// The partial factorisation of the first w columns of the lower m by m block
// at `a` (leading dimension ld), in blocks of kBlock: L11 and L21 in place,
// the trailing m-w block updated. False on a non-finite pivot.
bool factor_columns(double* a, int ld, int m, int w, double floor, std::size_t& replaced);

// Tiles with operands of their own leading dimensions:
// lower triangle of C -= P P^T, P n by kb (ldp), C n by n (ldc);
void tile_syrk(const double* P, int ldp, double* C, int ldc, int n, int kb);
// C -= A B^T, A rows by kb, B cols by kb (both ldp), C rows by cols (ldc).
void tile_gemm(const double* A, const double* B, int ldp, double* C, int ldc, int rows, int cols, int kb);

// Four running sums, so that the additions overlap (the loop cannot be
// reordered by the compiler).
inline double dot(const double* a, const double* b, int n) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    for (; i < n; ++i) s0 += a[i] * b[i];
    return (s0 + s1) + (s2 + s3);
}

}  // namespace plm::front
