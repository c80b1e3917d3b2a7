// Every BLAS and LAPACK declaration the program uses, in one place.
//
// The library is OpenBLAS built with 64-bit integers (`pkg-config openblas64`
// puts its cblas.h ahead of the 32-bit one on the include path). The LAPACK
// entries have no header in that package, so the three we call are declared
// here by hand with 64-bit integer arguments.
#pragma once

#include <cblas.h>
#include <cstdint>

// A 32-bit cblas.h found first would silently truncate every size and pivot.
static_assert(sizeof(blasint) == 8, "cblas.h is not the 64-bit-integer OpenBLAS header");
static_assert(sizeof(blasint) == sizeof(int64_t), "blasint must match the LAPACK declarations");

extern "C" {

// LU factorisation with partial pivoting and solve of A X = B.
void dgesv_(const int64_t* n, const int64_t* nrhs, double* a, const int64_t* lda, int64_t* ipiv,
            double* b, const int64_t* ldb, int64_t* info);

// LU factorisation with partial pivoting, in place.
void dgetrf_(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, int64_t* ipiv,
             int64_t* info);

// Inverse from the LU factors of dgetrf_, in place.
void dgetri_(const int64_t* n, double* a, const int64_t* lda, const int64_t* ipiv, double* work,
             const int64_t* lwork, int64_t* info);

// Worker thread count of the library (also declared by cblas.h).
void openblas_set_num_threads(int num_threads);

}  // extern "C"
