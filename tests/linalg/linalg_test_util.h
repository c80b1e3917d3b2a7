// Helpers shared by the linear-algebra tests: plain-loop references and a
// scoped OpenMP thread count.
#pragma once

#include <omp.h>

#include <cstdint>
#include <vector>

#include "linalg/dense.h"

namespace plm::test {

// Sets the OpenMP thread count for one scope.
class ThreadCount {
public:
    explicit ThreadCount(int n) : old_(omp_get_max_threads()) { omp_set_num_threads(n); }
    ~ThreadCount() { omp_set_num_threads(old_); }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

private:
    int old_;
};

// op(M)*v by plain loops over every element (reads the full matrix).
inline std::vector<double> reference_product(const Matrix& M, bool trans, const std::vector<double>& v) {
    const std::size_t n = trans ? M.col : M.row;
    std::vector<double> y(n, 0.0);
    for (std::size_t i = 0; i < M.row; ++i)
        for (std::size_t j = 0; j < M.col; ++j) {
            const double m = M.data[i + j * M.row];
            if (trans)
                y[j] += m * v[i];
            else
                y[i] += m * v[j];
        }
    return y;
}

// Small deterministic pseudo-random numbers in [-1, 1).
class Lcg {
public:
    explicit Lcg(uint64_t seed) : s_(seed) {}
    double next() {
        s_ = s_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s_ >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }
    uint64_t below(uint64_t n) {
        s_ = s_ * 6364136223846793005ull + 1442695040888963407ull;
        return (s_ >> 33) % n;
    }

private:
    uint64_t s_;
};

}  // namespace plm::test
