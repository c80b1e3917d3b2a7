/*
 * Gives OpenBLAS and OpenMP the same thread count, which must be positive.
 */
#include "linalg/math_threads.h"

#include <omp.h>

#include "core/assert.h"
#include "linalg/blas.h"

namespace plm {

void set_math_threads(int n) {
    if (!PLM_ASSERT(n > 0)) return;
    openblas_set_num_threads(n);
    omp_set_num_threads(n);
}

}  // namespace plm
