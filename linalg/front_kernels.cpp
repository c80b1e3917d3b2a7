/*
 * Factors the leading columns of a dense column-major matrix by blocked Cholesky, using the lower
 * triangle only. For each block, factor_columns factors the diagonal square, solves the panel
 * below it and subtracts the panel's product from the rest; each step needs the result of the one
 * before. The tile functions apply the same kind of update to separately stored pieces. Small
 * sizes run in plain loops and larger ones go to BLAS.
 */
#include "linalg/front_kernels.h"

#include <algorithm>
#include <cmath>

#include "linalg/blas.h"

namespace plm::front {

bool factor_diagonal(double* a, int ld, int kb, double floor, std::size_t& replaced) {
    for (int j = 0; j < kb; ++j) {
        double* cj = a + std::size_t(j) * ld;
        double d = cj[j];
        // This test must come first, because a NaN compares false with floor and would reach the
        // square root.
        if (!std::isfinite(d)) return false;
        // Zero and negative pivots are raised too: with a floor of 0.01, a pivot of -3 becomes
        // 0.01 and l is 0.1.
        if (d < floor) {
            d = floor;
            ++replaced;
        }
        const double l = std::sqrt(d), inv = 1.0 / l;
        cj[j] = l;
        for (int i = j + 1; i < kb; ++i) cj[i] *= inv;
        for (int k = j + 1; k < kb; ++k) {
            double* ck = a + std::size_t(k) * ld;
            const double f = cj[k];
            for (int i = k; i < kb; ++i) ck[i] -= f * cj[i];
        }
    }
    return true;
}

void solve_panel(const double* L, double* B, int ld, int rows, int kb) {
    if (rows >= kBlasRows) {
        cblas_dtrsm(CblasColMajor, CblasRight, CblasLower, CblasTrans, CblasNonUnit, rows, kb, 1.0, L, ld, B,
                    ld);
        return;
    }
    // Overwrites B with the X that solves X * transpose(L) = B. Column j is final once divided by
    // L(j, j), and is then subtracted from the later columns.
    for (int j = 0; j < kb; ++j) {
        double* bj = B + std::size_t(j) * ld;
        const double inv = 1.0 / L[j + std::size_t(j) * ld];
        for (int i = 0; i < rows; ++i) bj[i] *= inv;
        for (int k = j + 1; k < kb; ++k) {
            const double f = L[k + std::size_t(j) * ld];
            double* bk = B + std::size_t(k) * ld;
            for (int i = 0; i < rows; ++i) bk[i] -= f * bj[i];
        }
    }
}

void update_trailing(const double* P, double* C, int ld, int rows, int kb) {
    tile_syrk(P, ld, C, ld, rows, kb);
}

bool factor_columns(double* a, int ld, int m, int w, double floor, std::size_t& replaced) {
    for (int k0 = 0; k0 < w; k0 += kBlock) {
        const int kb = std::min(kBlock, w - k0);
        double* diag = a + std::size_t(k0) * ld + k0;
        // On failure the earlier blocks stay factored and a is left partly overwritten.
        if (!factor_diagonal(diag, ld, kb, floor, replaced)) return false;
        // With m = 10, w = 6 and a kBlock of 4, the blocks have 4 and 2 columns, with 6 and then 4
        // rows below.
        const int below = m - k0 - kb;
        if (below == 0) continue;
        solve_panel(diag, diag + kb, ld, below, kb);
        // The update covers all remaining columns up to m, not just those before w, so the square
        // after column w ends up holding the Schur complement.
        update_trailing(diag + kb, diag + std::size_t(kb) * ld + kb, ld, below, kb);
    }
    return true;
}

void tile_syrk(const double* P, int ldp, double* C, int ldc, int n, int kb) {
    if (n >= kBlasRows) {
        cblas_dsyrk(CblasColMajor, CblasLower, CblasNoTrans, n, kb, -1.0, P, ldp, 1.0, C, ldc);
        return;
    }
    for (int j = 0; j < n; ++j) {
        double* cj = C + std::size_t(j) * ldc;
        for (int k = 0; k < kb; ++k) {
            const double* pk = P + std::size_t(k) * ldp;
            const double f = pk[j];
            if (f == 0.0) continue;
            // Starting at the diagonal leaves the upper triangle of C untouched.
            for (int i = j; i < n; ++i) cj[i] -= f * pk[i];
        }
    }
}

void tile_gemm(const double* A, const double* B, int ldp, double* C, int ldc, int rows, int cols, int kb) {
    if (rows >= kBlasRows || cols >= kBlasRows) {
        cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, rows, cols, kb, -1.0, A, ldp, B, ldp, 1.0, C, ldc);
        return;
    }
    for (int j = 0; j < cols; ++j) {
        double* cj = C + std::size_t(j) * ldc;
        for (int k = 0; k < kb; ++k) {
            const double* ak = A + std::size_t(k) * ldp;
            // Row j of B supplies the factors for column j of C, so this computes C -= A *
            // transpose(B).
            const double f = B[std::size_t(k) * ldp + j];
            if (f == 0.0) continue;
            for (int i = 0; i < rows; ++i) cj[i] -= f * ak[i];
        }
    }
}

}  // namespace plm::front
