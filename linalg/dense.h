// Dense vectors and column-major matrices of doubles on BLAS and LAPACK.
//
// Shape and index errors are reported through PLM_ASSERT and then leave every
// operand untouched; element access out of range yields a scratch value.
// LAPACK failures are printed to the console and returned as the LAPACK info.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace plm {

class Vector {
public:
    std::vector<double> data;
    std::size_t row = 0;  // the length; always data.size()

    Vector() = default;
    explicit Vector(std::size_t n) : data(n, 0.0), row(n) {}
    // n values; a list of another length is reported and gives n zeros.
    Vector(std::size_t n, std::initializer_list<double> initial);

    double& operator()(std::size_t i);
    double operator()(std::size_t i) const;
    double& operator[](std::size_t i) { return (*this)(i); }
    double operator[](std::size_t i) const { return (*this)(i); }

    // Zeroes in place when n equals the length (no reallocation); otherwise
    // becomes n zeros.
    void resize(std::size_t n);
    // this := a*X + b*this.
    void axpby(const Vector& X, double a, double b);
    double dot(const Vector& rhs) const;
};

class Matrix {
public:
    std::vector<double> data;     // element (i, j) at i + j*ld
    std::vector<int64_t> pivots;  // LU pivots of the last invert or solve
    std::size_t row = 0, col = 0;
    std::size_t ld = 0;           // leading dimension; always row
    bool symmetric = false;       // products read only the upper triangle

    Matrix() = default;
    Matrix(std::size_t r, std::size_t c);
    // Values in storage (column-major) order; a list of another length is
    // reported and gives zeros.
    Matrix(std::size_t r, std::size_t c, std::initializer_list<double> initial);

    double& operator()(std::size_t i, std::size_t j);
    double operator()(std::size_t i, std::size_t j) const;

    // Frees the storage; the shape becomes 0 by 0 and `symmetric` false.
    void clear();
    // Same shape: zeroes in place. Otherwise r by c zeros. Keeps `symmetric`.
    void resize(std::size_t r, std::size_t c);
    // this := a*X + b*this over all stored elements.
    void axpby(const Matrix& X, double a, double b);
    // In-place inverse of a square matrix. Returns the LAPACK info (0 on
    // success, -1 for a matrix that is not square or empty); on failure the
    // matrix keeps its old values.
    int64_t invert();
    // this := alpha*op(A)*B + beta*this, op(A) = transpose(A) when transA.
    void multiply(const Matrix& A, bool transA, const Matrix& B, double alpha = 1.0, double beta = 0.0);
};

// y := a*x + b*y on n doubles; with b == 1 no scaling, with b == 0 y is
// overwritten.
void blas_axpby(int64_t n, double a, const double* x, double b, double* y);

// y := alpha*M*V + beta*y (the upper triangle when M is symmetric).
void multiply(Vector& y, const Matrix& M, const Vector& V, double alpha = 1.0, double beta = 0.0);
// y := alpha*transpose(M)*V + beta*y.
void multiply_transposed(Vector& y, const Matrix& M, const Vector& V, double alpha = 1.0,
                         double beta = 0.0);

// Solves A x = b. A receives its LU factors and pivots. Returns the LAPACK
// info; on failure (singular A, bad shape) A and x keep their old values.
int64_t solve(Matrix& A, Vector& x, const Vector& b);
// Solves A X = B for all columns of B, as above.
int64_t solve(Matrix& A, Matrix& X, const Matrix& B);

// Thin entry to dgesv on raw column-major arrays (layout 102); returns the
// info, without printing anything.
int64_t gesv(int layout, int64_t n, int64_t nrhs, double* a, int64_t lda, int64_t* ipiv, double* b,
             int64_t ldb);

namespace detail {
// Reports a Vector whose `row` disagrees with its storage; used before raw
// pointers are handed to a kernel.
bool sized(const Vector& v);
}  // namespace detail

}  // namespace plm
