// Least-squares solves by conjugate gradients on the normal equations (CGLS).
#pragma once

#include <cstddef>

#include "linalg/dense.h"
#include "linalg/sparse_matrix.h"

namespace plm {

// Least squares min |A x - b| by conjugate gradients on the normal equations,
// starting from x. Stops when tol > |r|^2, after min(rows, cols, kmax)
// iterations, or when the search direction vanishes (x then stays finite).
// Returns the number of iterations run.
std::size_t solve_cgls(Vector& x, const Matrix& A, const Vector& b, double tol, std::size_t kmax);

// The same for a sparse A; one pack and one OpenMP team serve the whole solve.
std::size_t solve_cgls_sparse(Vector& x, SparseMatrix& A, const Vector& b, double tol, std::size_t kmax);
// The same solve with a parallel region per product and vector loop; the
// team solve must match it bit for bit. For tests and benchmarks.
std::size_t solve_cgls_sparse_per_product(Vector& x, SparseMatrix& A, const Vector& b, double tol,
                                          std::size_t kmax);

}  // namespace plm
