// Conjugate gradients on the normal equations (CGLS), one implementation for
// the dense and the sparse matrix.
#include "linalg/cgls.h"

#include <algorithm>
#include <cmath>
#include <omp.h>
#include <vector>

#include "core/assert.h"
#include "linalg/sparse_matrix.h"
#include "linalg/vector_ops.h"

namespace plm {

namespace {

// Products of a dense matrix; each returns y.y of its result.
struct DenseOperator {
    const Matrix& A;

    std::size_t rows() const { return A.row; }
    std::size_t cols() const { return A.col; }
    double apply(const Vector& x, Vector& y, double alpha, double beta) const {
        multiply(y, A, x, alpha, beta);
        return y.dot(y);
    }
    double apply_transposed(const Vector& x, Vector& y, double alpha, double beta) const {
        multiply_transposed(y, A, x, alpha, beta);
        return y.dot(y);
    }
};

// Products of a sparse matrix, packed once for the whole solve; the norms come
// out of the product loops.
struct SparseOperator {
    SparseMatrix& A;

    explicit SparseOperator(SparseMatrix& a) : A(a) { A.pack(); }
    std::size_t rows() const { return A.get_row(); }
    std::size_t cols() const { return A.get_col(); }
    double apply(const Vector& x, Vector& y, double alpha, double beta) const {
        return csr_multiply(A.csr(), x.data.data(), alpha, beta, y.data.data());
    }
    double apply_transposed(const Vector& x, Vector& y, double alpha, double beta) const {
        return csr_multiply(A.csr_transposed(), x.data.data(), alpha, beta, y.data.data());
    }
};

// Work vectors kept between solves: the solver runs one solve per frame, and
// fresh pages for them would cost more than the solve on large models.
struct Workspace {
    Vector r, s, p, q;
};

// Length n; the old contents are left as they are (each use overwrites them).
void fit(Vector& v, std::size_t n) {
    v.data.resize(n);
    v.row = n;
}

template <class Operator>
std::size_t cgls(Vector& x, const Operator& A, const Vector& b, double tol, std::size_t kmax) {
    bool ok = PLM_ASSERT_MSG(x.row == A.cols(), "x.row == A.col");
    ok = PLM_ASSERT_MSG(b.row == A.rows(), "b.row == A.row") && ok;
    if (!ok || !plm::detail::sized(x) || !plm::detail::sized(b)) return 0;

    const std::size_t rows = A.rows(), cols = A.cols();
    const std::size_t limit = std::min({rows, cols, kmax});
    if (limit == 0) return 0;

    thread_local Workspace w;
    Vector &r = w.r, &s = w.s, &p = w.p, &q = w.q;
    r.data.assign(b.data.begin(), b.data.end());
    r.row = rows;
    fit(s, cols);
    fit(p, cols);
    fit(q, rows);

    double rr = A.apply(x, r, -1.0, 1.0);               // r := b - A x
    double gamma = A.apply_transposed(r, s, 1.0, 0.0);  // s := A^T r
    p.data.assign(s.data.begin(), s.data.end());

    std::size_t k = 0;
    for (; k < limit; ++k) {
        if (tol > rr) break;  // a residual equal to tol goes on
        const double qq = A.apply(p, q, 1.0, 0.0);
        const double alpha = gamma / qq;
        // A p == 0 with the residual still above tol: A^T r vanished (a least
        // squares solution of an inconsistent system) or the direction
        // overflowed. Another step would put 0/0 into x.
        if (!(qq > 0.0) || !std::isfinite(qq) || !std::isfinite(alpha)) break;
        rr = plm::ops::axpy_norm2(rows, -alpha, q.data.data(), r.data.data());
        const double gamma_next = A.apply_transposed(r, s, 1.0, 0.0);
        const double beta = gamma_next / gamma;
        plm::ops::cgls_update(cols, alpha, beta, s.data.data(), x.data.data(), p.data.data());
        gamma = gamma_next;
    }
    return k;
}

}  // namespace

std::size_t solve_cgls(Vector& x, const Matrix& A, const Vector& b, double tol, std::size_t kmax) {
    return cgls(x, DenseOperator{A}, b, tol, kmax);
}

std::size_t solve_cgls_sparse_per_product(Vector& x, SparseMatrix& A, const Vector& b, double tol,
                                          std::size_t kmax) {
    return cgls(x, SparseOperator(A), b, tol, kmax);
}

// ---- sparse: one team per solve ----
//
// CGLS for a sparse matrix on one OpenMP team that lives for the whole solve.
//
// The team meets at four barriers per iteration instead of opening a parallel
// region per product and per vector loop. Every reduction is summed exactly
// as the per-product solve sums it (the same chunks, added in chunk order by
// each thread on its own), so the result is bit for bit that solve's, for any
// number of threads.

namespace {

// Work (non-zeros plus rows and columns) per thread of the team: with the
// fork paid once per solve, a thread pays off on less work than for a
// single product.
constexpr std::size_t kTeamWork = std::size_t(1) << 15;

// Work vectors and partial sums kept between solves (see cgls.cpp).
struct TeamWorkspace {
    std::vector<double> r, s, p, q;
    std::vector<double> rows_part, res_part, cols_part;
};

// Sum of the first n parts, in order, as PartialSums::total adds them.
double total(const std::vector<double>& part, std::size_t n) {
    double sum = 0.0;
    for (std::size_t c = 0; c < n; ++c) sum += part[c];
    return sum;
}

}  // namespace

std::size_t solve_cgls_sparse(Vector& x, SparseMatrix& M, const Vector& b, double tol, std::size_t kmax) {
    bool ok = PLM_ASSERT_MSG(x.row == M.get_col(), "x.row == A.col");
    ok = PLM_ASSERT_MSG(b.row == M.get_row(), "b.row == A.row") && ok;
    if (!ok || !plm::detail::sized(x) || !plm::detail::sized(b)) return 0;

    M.pack();
    const CsrMatrix& A = M.csr();
    const CsrMatrix& At = M.csr_transposed();
    const std::size_t rows = A.rows, cols = A.cols;
    const std::size_t limit = std::min({rows, cols, kmax});
    if (limit == 0) return 0;

    thread_local TeamWorkspace w;
    w.r.resize(rows);
    w.q.resize(rows);
    w.s.resize(cols);
    w.p.resize(cols);
    const std::size_t row_chunks = csr_chunks(A), col_chunks = csr_chunks(At);
    const std::size_t res_chunks = (rows + plm::ops::kChunk - 1) / plm::ops::kChunk;
    w.rows_part.resize(row_chunks);
    w.cols_part.resize(col_chunks);
    w.res_part.resize(res_chunks);
    double* r = w.r.data();
    double* q = w.q.data();
    double* s = w.s.data();
    double* p = w.p.data();
    double* xd = x.data.data();
    const double* bd = b.data.data();
    std::vector<double>& rows_part = w.rows_part;
    std::vector<double>& cols_part = w.cols_part;
    std::vector<double>& res_part = w.res_part;

    const int threads = plm::ops::team_size(A.nnz() + rows + cols, kTeamWork);
    std::size_t iterations = 0;
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        const std::size_t t = omp_get_thread_num(), T = omp_get_num_threads();
        const std::size_t a0 = csr_first_chunk(A, row_chunks, t, T), a1 = csr_first_chunk(A, row_chunks, t + 1, T);
        const std::size_t c0 = csr_first_chunk(At, col_chunks, t, T), c1 = csr_first_chunk(At, col_chunks, t + 1, T);
        const std::size_t e0 = res_chunks * t / T, e1 = res_chunks * (t + 1) / T;
        // This thread's columns: those of its chunks of the transpose, where it
        // also makes s.
        const std::size_t x0 = std::min(cols, c0 * kCsrRowChunk), x1 = std::min(cols, c1 * kCsrRowChunk);

        // r := b - A x; s := A^T r; p := s.
        for (std::size_t c = a0; c < a1; ++c) {
            const std::size_t i0 = c * kCsrRowChunk, i1 = std::min(rows, i0 + kCsrRowChunk);
            std::copy(bd + i0, bd + i1, r + i0);
            rows_part[c] = csr_multiply_chunk(A, xd, -1.0, 1.0, r, c);
        }
#pragma omp barrier
        for (std::size_t c = c0; c < c1; ++c) cols_part[c] = csr_multiply_chunk(At, r, 1.0, 0.0, s, c);
        std::copy(s + x0, s + x1, p + x0);
#pragma omp barrier
        double rr = total(rows_part, row_chunks);
        double gamma = total(cols_part, col_chunks);
        // Every thread has read the parts before the first product overwrites them.
#pragma omp barrier

        std::size_t k = 0;
        for (; k < limit; ++k) {
            if (tol > rr) break;  // a residual equal to tol goes on
            for (std::size_t c = a0; c < a1; ++c) rows_part[c] = csr_multiply_chunk(A, p, 1.0, 0.0, q, c);
#pragma omp barrier
            const double qq = total(rows_part, row_chunks);
            const double alpha = gamma / qq;
            // See cgls.cpp: A p == 0 with the residual above tol.
            if (!(qq > 0.0) || !std::isfinite(qq) || !std::isfinite(alpha)) break;
            for (std::size_t c = e0; c < e1; ++c) {
                const std::size_t i0 = c * plm::ops::kChunk, i1 = std::min(rows, i0 + plm::ops::kChunk);
                res_part[c] = plm::ops::axpy_norm2_range(i0, i1, -alpha, q, r);
            }
#pragma omp barrier
            for (std::size_t c = c0; c < c1; ++c) cols_part[c] = csr_multiply_chunk(At, r, 1.0, 0.0, s, c);
#pragma omp barrier
            rr = total(res_part, res_chunks);
            const double gamma_next = total(cols_part, col_chunks);
            const double beta = gamma_next / gamma;
            plm::ops::cgls_update_range(x0, x1, alpha, beta, s, xd, p);
            gamma = gamma_next;
#pragma omp barrier
        }
        if (t == 0) iterations = k;
    }
    return iterations;
}

}  // namespace plm
