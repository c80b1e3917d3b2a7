// Level-1 loops on raw double arrays, shared by the dense and the sparse code.
//
// Short vectors run on the calling thread (a library call or a thread wake-up
// costs more than the loop); long ones are split over the OpenMP team.
// Reductions sum fixed-size chunks and then add the chunk sums in order, so a
// result does not depend on the number of threads.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace plm::ops {

// Elements per thread of a loop: a vector shorter than twice this stays on
// the calling thread, a longer one gets one thread per this many elements,
// up to the OpenMP thread count.
inline constexpr std::size_t kParallelLength = std::size_t(1) << 15;

// Threads for `work` units when each thread should get at least `grain`
// (1 inside a parallel region).
int team_size(std::size_t work, std::size_t grain);
// Elements per partial sum of a reduction.
inline constexpr std::size_t kChunk = 4096;

// One partial sum per chunk, added up in chunk order so a result does not
// depend on which thread made which sum. Stack storage up to 1024 chunks.
class PartialSums {
public:
    explicit PartialSums(std::size_t chunks) : n_(chunks) {
        if (chunks > local_.size()) heap_.resize(chunks);
    }
    double& operator[](std::size_t c) { return heap_.empty() ? local_[c] : heap_[c]; }
    double total() const {
        const double* p = heap_.empty() ? local_.data() : heap_.data();
        double sum = 0.0;
        for (std::size_t c = 0; c < n_; ++c) sum += p[c];
        return sum;
    }

private:
    std::size_t n_;
    std::array<double, 1024> local_;
    std::vector<double> heap_;
};

double dot(std::size_t n, const double* x, const double* y);

// y := a*x + b*y. With b == 1 only the addition runs; with b == 0 the old y is
// overwritten, so a NaN or Inf already in y does not survive.
void axpby(std::size_t n, double a, const double* x, double b, double* y);

// y := y + a*x; returns the new y.y, summed over chunks of kChunk elements.
double axpy_norm2(std::size_t n, double a, const double* x, double* y);
// The same on elements [begin, end) alone (one chunk's part of the sum).
double axpy_norm2_range(std::size_t begin, std::size_t end, double a, const double* x, double* y);

// The two updates that end a CGLS iteration, in one pass:
// x := x + alpha*p (with the old p), then p := s + beta*p.
void cgls_update(std::size_t n, double alpha, double beta, const double* s, double* x, double* p);
// The same on elements [begin, end) alone.
void cgls_update_range(std::size_t begin, std::size_t end, double alpha, double beta, const double* s, double* x,
                       double* p);

}  // namespace plm::ops
