// The worker threads of the math code: OpenBLAS and the OpenMP loops.
#pragma once

namespace plm {

// Worker threads of the BLAS and of the threaded loops.
void set_math_threads(int n);

}  // namespace plm
