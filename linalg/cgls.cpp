// Conjugate gradients on the normal equations (CGLS), one implementation for
// the dense and the sparse matrix.
#include "linalg/cgls.h"

#include <algorithm>
#include <cmath>

#include "core/assert.h"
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

}  // namespace plm
