// The sparse Cholesky is checked through the residual of its solves against
// the matrix it was given, on patterns that reach its different paths: tiny
// fronts in plain loops, large fronts through the BLAS, the parallel subtrees.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "linalg/dense.h"
#include "linalg/sparse_cholesky.h"
#include "tests/support/linalg_test_util.h"

using namespace plm;

using plm::test::Lcg;
using plm::test::ThreadCount;

namespace {

// Lower triangle in compressed columns, plus a product with the full matrix.
struct Lower {
    std::size_t n = 0;
    std::vector<int64_t> ptr;
    std::vector<int32_t> idx;
    std::vector<double> val;

    std::vector<double> times(const std::vector<double>& x, double shift) const {
        std::vector<double> y(n, 0.0);
        for (std::size_t c = 0; c < n; ++c) {
            y[c] += shift * x[c];
            for (int64_t p = ptr[c]; p < ptr[c + 1]; ++p) {
                const std::size_t r = std::size_t(idx[p]);
                y[r] += val[p] * x[c];
                if (r != c) y[c] += val[p] * x[r];
            }
        }
        return y;
    }
};

// A grid of side k with `stencil` neighbours (4: edges, 8: edges and
// diagonals), random positive weights: a weighted graph Laplacian made
// definite by `ground` on the diagonal. Columns are numbered in random order
// so that the ordering has work to do.
Lower grid(int k, int stencil, double ground, uint64_t seed) {
    Lcg rng(seed);
    const std::size_t n = std::size_t(k) * k;
    std::vector<int32_t> label(n);
    for (std::size_t i = 0; i < n; ++i) label[i] = int32_t(i);
    for (std::size_t i = n - 1; i > 0; --i) std::swap(label[i], label[rng.below(i + 1)]);
    std::vector<std::vector<std::pair<int32_t, double>>> cols(n);
    std::vector<double> diag(n, ground);
    const auto link = [&](int a, int b) {
        const double w = 1.5 + rng.next();
        const int32_t la = label[a], lb = label[b];
        cols[std::min(la, lb)].push_back({std::max(la, lb), -w});
        diag[la] += w;
        diag[lb] += w;
    };
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            const int v = i * k + j;
            if (j + 1 < k) link(v, v + 1);
            if (i + 1 < k) link(v, v + k);
            if (stencil == 8 && i + 1 < k && j + 1 < k) link(v, v + k + 1);
            if (stencil == 8 && i + 1 < k && j > 0) link(v, v + k - 1);
        }
    Lower L;
    L.n = n;
    L.ptr.push_back(0);
    for (std::size_t c = 0; c < n; ++c) {
        L.idx.push_back(int32_t(c));
        L.val.push_back(diag[c]);
        for (const auto& [r, v] : cols[c]) {
            L.idx.push_back(r);
            L.val.push_back(v);
        }
        L.ptr.push_back(int64_t(L.idx.size()));
    }
    return L;
}

std::vector<double> random_values(std::size_t n, uint64_t seed) {
    Lcg rng(seed);
    std::vector<double> v(n);
    for (double& e : v) e = rng.next();
    return v;
}

// |A x - b| / |b| of a solve.
double relative_residual(const Lower& A, double shift, const std::vector<double>& x, const std::vector<double>& b) {
    const std::vector<double> Ax = A.times(x, shift);
    double num = 0, den = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        num += (Ax[i] - b[i]) * (Ax[i] - b[i]);
        den += b[i] * b[i];
    }
    return std::sqrt(num / den);
}

}  // namespace

TEST(SparseCholesky, SolvesMatchTheMatrixAcrossFrontSizes) {
    struct Case {
        const char* name;
        int side, stencil;
        double ground;
    };
    const Case cases[] = {
        {"single unknown", 1, 4, 2.0},
        {"small grid, plain loops", 6, 4, 0.1},
        {"grid with diagonals, BLAS fronts", 40, 8, 0.01},
        {"large grid, parallel subtrees", 110, 8, 0.001},
    };
    for (const Case& c : cases) {
        const Lower A = grid(c.side, c.stencil, c.ground, 7);
        SparseCholesky chol;
        ASSERT_TRUE(chol.analyse(A.n, A.ptr, A.idx)) << c.name;
        ASSERT_TRUE(chol.factorise(A.val.data(), 0.0, 1e-300)) << c.name;
        EXPECT_EQ(chol.stats().replaced_pivots, 0u) << c.name;
        const std::vector<double> b = random_values(A.n, 8);
        std::vector<double> x = b;
        chol.solve(x.data());
        EXPECT_LT(relative_residual(A, 0.0, x, b), 1e-12) << c.name;
    }
}

TEST(SparseCholesky, AgreesWithDenseLuOnASmallMatrix) {
    const Lower A = grid(5, 8, 0.5, 11);
    Matrix D(A.n, A.n);
    for (std::size_t c = 0; c < A.n; ++c)
        for (int64_t p = A.ptr[c]; p < A.ptr[c + 1]; ++p) {
            D(std::size_t(A.idx[p]), c) = A.val[p];
            D(c, std::size_t(A.idx[p])) = A.val[p];
        }
    const double shift = 0.25;
    for (std::size_t i = 0; i < A.n; ++i) D(i, i) += shift;
    const std::vector<double> b = random_values(A.n, 12);
    Vector bv(A.n), expected(A.n);
    bv.data = b;
    ASSERT_EQ(solve(D, expected, bv), 0);

    SparseCholesky chol;
    ASSERT_TRUE(chol.analyse(A.n, A.ptr, A.idx));
    ASSERT_TRUE(chol.factorise(A.val.data(), shift, 1e-300));
    std::vector<double> x = b;
    chol.solve(x.data());
    for (std::size_t i = 0; i < A.n; ++i) EXPECT_NEAR(x[i], expected(i), 1e-12) << i;
}

TEST(SparseCholesky, NewValuesOnTheSamePatternAndAnyThreadCount) {
    // Large enough for parallel subtrees and for top fronts whose updates
    // are split: the solution is the same bit for bit on any thread count.
    const Lower A = grid(200, 8, 0.001, 21);
    Lower B = A;
    Lcg rng(22);
    // Weaker links keep the diagonal dominant.
    for (std::size_t c = 0; c < B.n; ++c)
        for (int64_t p = B.ptr[c]; p < B.ptr[c + 1]; ++p)
            if (std::size_t(B.idx[p]) != c) B.val[p] *= 1.0 - 0.5 * std::abs(rng.next());
    const std::vector<double> b = random_values(A.n, 23);

    SparseCholesky chol;
    ASSERT_TRUE(chol.analyse(A.n, A.ptr, A.idx));
    ASSERT_GT(chol.stats().largest_front, 400u) << "no front large enough to split its update";
    std::vector<double> one;
    for (int threads : {1, 3, 8}) {
        ThreadCount count(threads);
        ASSERT_TRUE(chol.factorise(A.val.data(), 0.0, 1e-300));
        ASSERT_TRUE(chol.factorise(B.val.data(), 0.0, 1e-300));
        std::vector<double> x = b;
        chol.solve(x.data());
        EXPECT_LT(relative_residual(B, 0.0, x, b), 1e-12) << threads << " threads";
        if (one.empty()) {
            one = x;
        } else {
            for (std::size_t i = 0; i < x.size(); ++i) ASSERT_EQ(x[i], one[i]) << threads << " threads, entry " << i;
        }
    }
}

TEST(SparseCholesky, SingularMatrixGetsItsPivotsRaised) {
    // An ungrounded Laplacian: constants are in its null space. The floor
    // keeps the factorisation going; a consistent right-hand side (zero sum)
    // is then solved.
    const Lower A = grid(12, 4, 0.0, 31);
    SparseCholesky chol;
    ASSERT_TRUE(chol.analyse(A.n, A.ptr, A.idx));
    ASSERT_TRUE(chol.factorise(A.val.data(), 0.0, 1e-10));
    EXPECT_GE(chol.stats().replaced_pivots, 1u);
    std::vector<double> b = random_values(A.n, 32);
    double mean = 0;
    for (double v : b) mean += v / double(b.size());
    for (double& v : b) v -= mean;
    std::vector<double> x = b;
    chol.solve(x.data());
    EXPECT_LT(relative_residual(A, 0.0, x, b), 1e-6);
}

TEST(SparseCholesky, RefusesMalformedPatternsAndNonFiniteValues) {
    struct Case {
        const char* name;
        std::size_t n;
        std::vector<int64_t> ptr;
        std::vector<int32_t> idx;
    };
    const Case bad[] = {
        {"row above the diagonal", 2, {0, 1, 2}, {0, 0}},
        {"row outside", 2, {0, 2, 3}, {0, 2, 1}},
        {"pointer count", 2, {0, 1}, {0}},
        {"pointer end", 2, {0, 1, 3}, {0, 1}},
    };
    for (const Case& c : bad) {
        SparseCholesky chol;
        EXPECT_FALSE(chol.analyse(c.n, c.ptr, c.idx)) << c.name;
        EXPECT_FALSE(chol.analysed()) << c.name;
        EXPECT_FALSE(chol.factorise(std::vector<double>(c.idx.size(), 1.0).data(), 0.0, 1.0)) << c.name;
    }

    SparseCholesky empty;
    EXPECT_TRUE(empty.analyse(0, {0}, {}));
    EXPECT_TRUE(empty.factorise(nullptr, 0.0, 1.0));

    const Lower A = grid(4, 4, 1.0, 41);
    SparseCholesky chol;
    ASSERT_TRUE(chol.analyse(A.n, A.ptr, A.idx));
    std::vector<double> v = A.val;
    v[3] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(chol.factorise(v.data(), 0.0, 1e-300));
    EXPECT_FALSE(chol.factorised());
}
