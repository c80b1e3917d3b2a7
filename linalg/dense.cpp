/*
 * Implements dense vectors and matrices as checked wrappers around BLAS, LAPACK and the vector
 * kernels. An operation first tests the shapes, then uses sized to confirm that the public members
 * agree with the storage, and only then passes raw pointers on. Products go through
 * Matrix::multiply or gemv, which pick a symmetric or a general routine; both solve overloads end
 * in lu_solve. Since LAPACK works in place, invert and lu_solve copy the old values first and put
 * them back on failure.
 */
#include "linalg/dense.h"

#include <algorithm>

#include "core/assert.h"
#include "core/messages.h"
#include "linalg/blas.h"
#include "linalg/vector_ops.h"

namespace plm {

namespace {

// Target of element access with a bad index, so that nothing outside the
// storage is read or written.
double& scratch() {
    // One scratch value per thread keeps bad accesses on different threads apart. It is zeroed on
    // each call, so a value stored by an earlier bad write is not read back.
    thread_local double s;
    s = 0.0;
    return s;
}

using plm::detail::sized;

// The public members must agree before raw pointers are handed out.
bool sized(const Matrix& m) {
    // Later code relies on ld == row: invert and lu_solve pass the row count to LAPACK as the
    // leading dimension.
    return PLM_ASSERT_MSG(m.ld == m.row && m.data.size() == m.ld * m.col && m.pivots.size() == m.row,
                          "ld == row && data.size() == ld*col && pivots.size() == row");
}

// BLAS wants a leading dimension of at least 1 even for empty matrices.
int64_t lead(const Matrix& m) { return static_cast<int64_t>(std::max<std::size_t>(m.ld, 1)); }

// y := beta*y; beta == 0 overwrites, so a NaN in y does not survive.
void scale(std::size_t n, double beta, double* y) {
    if (beta == 1.0) return;
    if (beta == 0.0) {
        std::fill(y, y + n, 0.0);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) y[i] *= beta;
}

// For the factorizations and solves used here, a positive info means an exactly zero pivot, so the
// matrix is singular; a negative one names a bad argument. The value is passed through so that
// callers can return it directly.
int64_t report_lapack(const char* what, int64_t info) {
    if (info != 0) {
        message("%s failed: LAPACK info %lld\n", what, static_cast<long long>(info));
    }
    return info;
}

}  // namespace

// ---------------------------------------------------------------- Vector

Vector::Vector(std::size_t n, std::initializer_list<double> initial) : data(n, 0.0), row(n) {
    const std::size_t i = n;
    if (PLM_ASSERT(initial.size() == i)) std::copy(initial.begin(), initial.end(), data.begin());
}

double& Vector::operator()(std::size_t i) {
    // The bound is the storage size and not row, so the access stays inside data even if the
    // public row was changed.
    if (!PLM_ASSERT(i < data.size())) return scratch();
    return data[i];
}

double Vector::operator()(std::size_t i) const {
    if (!PLM_ASSERT(i < data.size())) return 0.0;
    return data[i];
}

void Vector::resize(std::size_t n) {
    // Both members are tested because either can be changed from outside; when they disagree, the
    // assignment below makes them agree again.
    if (n == row && data.size() == n) {
        std::fill(data.begin(), data.end(), 0.0);
        return;
    }
    data.assign(n, 0.0);
    row = n;
}

void Vector::axpby(const Vector& X, double a, double b) {
    if (!PLM_ASSERT(X.row == this->row) || !sized(X) || !sized(*this)) return;
    blas_axpby(static_cast<int64_t>(row), a, X.data.data(), b, data.data());
}

double Vector::dot(const Vector& rhs) const {
    if (!PLM_ASSERT(rhs.row == this->row) || !sized(rhs) || !sized(*this)) return 0.0;
    if (row == 0) return 0.0;
    return plm::ops::dot(row, data.data(), rhs.data.data());
}

void blas_axpby(int64_t n, double a, const double* x, double b, double* y) {
    // A negative n must stop here, since the cast to size_t would turn it into a huge count.
    if (n <= 0) return;
    plm::ops::axpby(static_cast<std::size_t>(n), a, x, b, y);
}

// ---------------------------------------------------------------- Matrix

Matrix::Matrix(std::size_t r, std::size_t c) : data(r * c, 0.0), pivots(r, 0), row(r), col(c), ld(r) {}

Matrix::Matrix(std::size_t r, std::size_t c, std::initializer_list<double> initial) : Matrix(r, c) {
    if (PLM_ASSERT_MSG(r * c == initial.size(), "r*c == initial.size()"))
        std::copy(initial.begin(), initial.end(), data.begin());
}

double& Matrix::operator()(std::size_t i, std::size_t j) {
    if (!PLM_ASSERT(i < this->row && j < this->col) || !sized(*this)) return scratch();
    // Columns lie one after another: with ld = 3, element (1, 2) is at 1 + 2*3 = 7.
    return data[i + j * ld];
}

double Matrix::operator()(std::size_t i, std::size_t j) const {
    if (!PLM_ASSERT(i < this->row && j < this->col) || !sized(*this)) return 0.0;
    return data[i + j * ld];
}

void Matrix::clear() {
    data = {};
    pivots = {};
    row = col = ld = 0;
    symmetric = false;
}

void Matrix::resize(std::size_t r, std::size_t c) {
    if (r == row && c == col && data.size() == r * c) {
        std::fill(data.begin(), data.end(), 0.0);
        return;
    }
    row = r;
    col = c;
    ld = r;
    pivots.assign(r, 0);
    data.assign(r * c, 0.0);
}

void Matrix::axpby(const Matrix& X, double a, double b) {
    if (!PLM_ASSERT(X.data.size() == this->data.size())) return;
    blas_axpby(static_cast<int64_t>(data.size()), a, X.data.data(), b, data.data());
}

int64_t Matrix::invert() {
    const Matrix& X = *this;
    const std::size_t N = col;
    const bool square = PLM_ASSERT(X.col == X.row);
    // An empty matrix is refused here, while solve accepts an empty system and returns 0.
    if (!PLM_ASSERT(N > 0) || !square || !sized(X)) return -1;

    const std::vector<double> before = data;
    const int64_t n = static_cast<int64_t>(N);
    int64_t info = 0;
    // dgetrf replaces the matrix by its LU factors, from which dgetri then builds the inverse with
    // the same pivots. If the factorization fails, dgetri is skipped.
    dgetrf_(&n, &n, data.data(), &n, pivots.data(), &info);
    if (info == 0) {
        // N doubles are the least workspace dgetri accepts.
        std::vector<double> work(N);
        dgetri_(&n, data.data(), &n, pivots.data(), work.data(), &n, &info);
    }
    // Only the values are put back; pivots keeps what the factorization wrote.
    if (info != 0) data = before;  // never leave LU factors where the inverse should be
    return report_lapack("invert", info);
}

void Matrix::multiply(const Matrix& A, bool transA, const Matrix& B, double alpha, double beta) {
    const std::size_t A_row = transA ? A.col : A.row;
    const std::size_t A_col = transA ? A.row : A.col;
    const std::size_t B_row = B.row, B_col = B.col;
    // Each check is evaluated before ok is combined, so one call reports every mismatch.
    bool ok = PLM_ASSERT(this->row == A_row);
    ok = PLM_ASSERT(this->col == B_col) && ok;
    ok = PLM_ASSERT(A_col == B_row) && ok;
    if (!ok || !sized(A) || !sized(B) || !sized(*this)) return;
    if (A.symmetric && !PLM_ASSERT(A.row == A.col)) return;
    // B must be square only when it will be used as the symmetric operand, which a transposed or
    // symmetric A rules out.
    if (B.symmetric && !transA && !A.symmetric && !PLM_ASSERT(B.row == B.col)) return;

    if (row == 0 || col == 0) return;
    // With no inner dimension the product is zero and only beta*this is left: a 3 by 0 matrix
    // times a 0 by 2 one still scales a 3 by 2 result.
    if (A_col == 0) {
        scale(data.size(), beta, data.data());
        return;
    }
    // BLAS must not write the operand it reads.
    Matrix copyA, copyB;
    const Matrix* pa = &A;
    const Matrix* pb = &B;
    // The copy is made only when the operand is this very object; otherwise the empty copyA costs
    // nothing.
    if (pa == this) pa = &(copyA = A);
    if (pb == this) pb = &(copyB = B);

    const int64_t M = static_cast<int64_t>(row), N = static_cast<int64_t>(col);
    if (pa->symmetric) {
        // transA plays no part here, since a symmetric A equals its transpose.
        cblas_dsymm(CblasColMajor, CblasLeft, CblasUpper, M, N, alpha, pa->data.data(), lead(*pa),
                    pb->data.data(), lead(*pb), beta, data.data(), lead(*this));
    } else if (pb->symmetric && !transA) {
        // cblas_dsymm takes the symmetric matrix first whichever side it stands on, so B precedes
        // A although the product is A*B.
        cblas_dsymm(CblasColMajor, CblasRight, CblasUpper, M, N, alpha, pb->data.data(), lead(*pb),
                    pa->data.data(), lead(*pa), beta, data.data(), lead(*this));
    } else {
        // M, N and A_col describe op(A), but the leading dimension is that of A as stored. A 4 by
        // 3 A with transA gives M = 3, an inner size of 4 and a leading dimension of 4.
        cblas_dgemm(CblasColMajor, transA ? CblasTrans : CblasNoTrans, CblasNoTrans, M, N,
                    static_cast<int64_t>(A_col), alpha, pa->data.data(), lead(*pa), pb->data.data(),
                    lead(*pb), beta, data.data(), lead(*this));
    }
}

// ---------------------------------------------------------------- products and solves

namespace {

// y := alpha*op(M)*V + beta*y once the shapes are known to fit.
void gemv(Vector& y, const Matrix& M, bool trans, const Vector& V, double alpha, double beta) {
    if (!sized(M) || !sized(V) || !sized(y)) return;
    // Overlap is refused here, whereas Matrix::multiply copies the operand.
    if (!PLM_ASSERT_MSG(&y != &V, "&y != &V")) return;
    if (M.symmetric && !PLM_ASSERT(M.row == M.col)) return;
    if (y.row == 0) return;
    if (V.row == 0) {
        scale(y.row, beta, y.data.data());
        return;
    }
    // cblas_dgemv wants the shape of M as stored, also when it multiplies by the transpose.
    const int64_t r = static_cast<int64_t>(M.row), c = static_cast<int64_t>(M.col);
    if (M.symmetric) {
        cblas_dsymv(CblasColMajor, CblasUpper, r, alpha, M.data.data(), lead(M), V.data.data(), 1, beta,
                    y.data.data(), 1);
    } else {
        cblas_dgemv(CblasColMajor, trans ? CblasTrans : CblasNoTrans, r, c, alpha, M.data.data(), lead(M),
                    V.data.data(), 1, beta, y.data.data(), 1);
    }
}

// x := the solution of A x = b for nrhs right-hand sides; A receives its LU
// factors. On failure A and x keep their old values.
int64_t lu_solve(Matrix& A, std::vector<double>& x, const std::vector<double>& b, int64_t nrhs) {
    const std::vector<double> A_before = A.data;
    std::vector<double> x_before = x;
    // dgesv reads the right-hand sides from x and overwrites them with the solution, so b itself
    // is not touched. x and b may be the same vector, because x_before was copied first.
    x = b;
    const int64_t n = static_cast<int64_t>(A.row);
    int64_t info = 0;
    dgesv_(&n, &nrhs, A.data.data(), &n, A.pivots.data(), x.data(), &n, &info);
    if (info != 0) {
        A.data = A_before;
        x = std::move(x_before);
    }
    return report_lapack("solve", info);
}

}  // namespace

void multiply(Vector& y, const Matrix& M, const Vector& V, double alpha, double beta) {
    if (!PLM_ASSERT_MSG(M.row == y.row && M.col == V.row, "M.row == this->row && M.col == V.row")) return;
    gemv(y, M, false, V, alpha, beta);
}

void multiply_transposed(Vector& y, const Matrix& M, const Vector& V, double alpha, double beta) {
    if (!PLM_ASSERT_MSG(M.col == y.row && M.row == V.row, "M.col == this->row && M.row == V.row")) return;
    gemv(y, M, true, V, alpha, beta);
}

int64_t solve(Matrix& A, Vector& x, const Vector& b) {
    bool ok = PLM_ASSERT(A.col == x.row);
    ok = PLM_ASSERT(A.row == b.row) && ok;
    ok = PLM_ASSERT(A.col == A.row) && ok;
    // x must already have its final shape, as nothing here resizes it.
    if (!ok || !sized(A) || !sized(x) || !sized(b)) return -1;
    if (A.row == 0) return 0;

    return lu_solve(A, x.data, b.data, 1);
}

int64_t solve(Matrix& A, Matrix& x, const Matrix& b) {
    bool ok = PLM_ASSERT(A.col == x.row);
    ok = PLM_ASSERT(A.row == b.row) && ok;
    ok = PLM_ASSERT(x.col == b.col) && ok;
    ok = PLM_ASSERT(A.col == A.row) && ok;
    if (!ok || !sized(A) || !sized(x) || !sized(b)) return -1;
    if (A.row == 0 || b.col == 0) return 0;

    // lu_solve uses A.row as the leading dimension of x as well, which holds because x.row equals
    // A.col and A is square.
    return lu_solve(A, x.data, b.data, static_cast<int64_t>(b.col));
}

int64_t gesv(int layout, int64_t n, int64_t nrhs, double* a, int64_t lda, int64_t* ipiv, double* b,
             int64_t ldb) {
    if (!PLM_ASSERT(layout == 102)) return -1;  // column-major only
    // Null pointers pass when n is 0, and a null b also when there are no right-hand sides.
    if (n > 0 && !PLM_ASSERT(a && ipiv && (nrhs == 0 || b))) return -1;
    int64_t info = 0;
    // This works directly on the caller's arrays: a receives the LU factors and b the solution,
    // and nothing is restored on failure.
    dgesv_(&n, &nrhs, a, &lda, ipiv, b, &ldb, &info);
    return info;
}

bool plm::detail::sized(const Vector& v) { return PLM_ASSERT_MSG(v.data.size() == v.row, "row == data.size()"); }

}  // namespace plm
