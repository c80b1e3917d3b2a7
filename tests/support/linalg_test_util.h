// Helpers shared by the tests of linear algebra and its users: plain-loop
// references, a scoped OpenMP thread count, pseudo-random vectors and matrix
// comparison.
#pragma once

#include <gtest/gtest.h>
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

// A vector of n entries from Lcg(seed).
inline Vector random_vector(std::size_t n, uint64_t seed) {
    Lcg rng(seed);
    Vector v(n);
    for (double& e : v.data) e = rng.next();
    return v;
}

// Same shape, and every entry within tol.
inline void expect_matrix_near(const Matrix& a, const Matrix& b, double tol) {
    ASSERT_EQ(a.row, b.row);
    ASSERT_EQ(a.col, b.col);
    for (std::size_t i = 0; i < a.data.size(); ++i) EXPECT_NEAR(a.data[i], b.data[i], tol) << "at " << i;
}

}  // namespace plm::test
