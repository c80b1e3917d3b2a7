// The sparse Cholesky is checked through the residual of its solves against
// the matrix it was given and against dense solves, on patterns that reach
// its different paths: tiny fronts in plain loops, large fronts through the
// BLAS, the subtree tasks and the tiled fronts above them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "linalg/blas.h"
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

// The lower triangle by columns: each column's diagonal, then its entries
// below in the order given.
Lower lower_of(const std::vector<double>& diag, const std::vector<std::vector<std::pair<int32_t, double>>>& cols) {
    Lower L;
    L.n = diag.size();
    L.ptr.push_back(0);
    for (std::size_t c = 0; c < L.n; ++c) {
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
    return lower_of(diag, cols);
}

// A cube of side k with every point linked to its 26 neighbours, otherwise
// as grid(): its separators are planes, wide fronts at a size a dense solve
// still handles.
Lower cube(int k, double ground, uint64_t seed) {
    Lcg rng(seed);
    const std::size_t n = std::size_t(k) * k * k;
    std::vector<int32_t> label(n);
    for (std::size_t i = 0; i < n; ++i) label[i] = int32_t(i);
    for (std::size_t i = n - 1; i > 0; --i) std::swap(label[i], label[rng.below(i + 1)]);
    std::vector<std::vector<std::pair<int32_t, double>>> cols(n);
    std::vector<double> diag(n, ground);
    const auto at = [k](int x, int y, int z) { return (x * k + y) * k + z; };
    for (int x = 0; x < k; ++x)
        for (int y = 0; y < k; ++y)
            for (int z = 0; z < k; ++z)
                for (int dx = 0; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dz = -1; dz <= 1; ++dz) {
                            // Each pair once: the neighbours after this point.
                            if (dx == 0 && (dy < 0 || (dy == 0 && dz <= 0))) continue;
                            const int X = x + dx, Y = y + dy, Z = z + dz;
                            if (X >= k || Y < 0 || Y >= k || Z < 0 || Z >= k) continue;
                            const double w = 1.5 + rng.next();
                            const int32_t la = label[std::size_t(at(x, y, z))], lb = label[std::size_t(at(X, Y, Z))];
                            cols[std::size_t(std::min(la, lb))].push_back({std::max(la, lb), -w});
                            diag[std::size_t(la)] += w;
                            diag[std::size_t(lb)] += w;
                        }
    for (auto& col : cols) std::sort(col.begin(), col.end());
    return lower_of(diag, cols);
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
        bool tiled;  // a parallel plan with tiled fronts
    };
    const Case cases[] = {
        {"single unknown", 1, 4, 2.0, false},
        {"small grid, plain loops", 6, 4, 0.1, false},
        {"grid with diagonals, BLAS fronts", 40, 8, 0.01, false},
        {"large grid, subtree tasks and tiled fronts", 110, 8, 0.001, true},
    };
    for (const Case& c : cases) {
        const Lower A = grid(c.side, c.stencil, c.ground, 7);
        SparseCholesky chol;
        ASSERT_TRUE(chol.analyse(A.n, A.ptr, A.idx)) << c.name;
        EXPECT_EQ(chol.stats().tiled_fronts > 0, c.tiled) << c.name;
        ASSERT_TRUE(chol.factorise(A.val.data(), 0.0, 1e-300)) << c.name;
        EXPECT_EQ(chol.stats().replaced_pivots, 0u) << c.name;
        const std::vector<double> b = random_values(A.n, 8);
        std::vector<double> x = b;
        chol.solve(x.data());
        EXPECT_LT(relative_residual(A, 0.0, x, b), 1e-12) << c.name;
    }
}

TEST(SparseCholesky, AgreesWithADenseSolveInAnyNumbering) {
    // The same matrices with their unknowns numbered in several random
    // orders: the fronts come out differently each time, the solution not.
    struct Case {
        const char* name;
        bool tiled;
        Lower (*make)(uint64_t seed);
    };
    const Case cases[] = {
        {"small grid, fronts in order", false, [](uint64_t seed) { return grid(5, 8, 0.5, seed); }},
        // Fronts wider than a tile: tiles of columns, of rows below, and
        // updates for a parent.
        {"cube, tiled fronts", true, [](uint64_t seed) { return cube(11, 0.5, seed); }},
    };
    for (const Case& c : cases)
        for (uint64_t seed : {11u, 12u, 13u}) {
            const Lower A = c.make(seed);
            Matrix D(A.n, A.n);
            for (std::size_t col = 0; col < A.n; ++col)
                for (int64_t p = A.ptr[col]; p < A.ptr[col + 1]; ++p) {
                    D(std::size_t(A.idx[p]), col) = A.val[p];
                    D(col, std::size_t(A.idx[p])) = A.val[p];
                }
            const double shift = 0.25;
            for (std::size_t i = 0; i < A.n; ++i) D(i, i) += shift;
            const std::vector<double> b = random_values(A.n, seed + 100);
            Vector bv(A.n), expected(A.n);
            bv.data = b;
            {
                // The BLAS's own threads spin on a busy machine; one does.
                const int blas_threads = openblas_get_num_threads();
                openblas_set_num_threads(1);
                ASSERT_EQ(solve(D, expected, bv), 0) << c.name;
                openblas_set_num_threads(blas_threads);
            }

            SparseCholesky chol;
            ASSERT_TRUE(chol.analyse(A.n, A.ptr, A.idx)) << c.name;
            EXPECT_EQ(chol.stats().tiled_fronts > 0, c.tiled) << c.name;
            ASSERT_TRUE(chol.factorise(A.val.data(), shift, 1e-300)) << c.name;
            std::vector<double> x = b;
            chol.solve(x.data());
            double largest = 0;
            for (std::size_t i = 0; i < A.n; ++i) largest = std::max(largest, std::abs(expected(i)));
            for (std::size_t i = 0; i < A.n; ++i)
                ASSERT_NEAR(x[i], expected(i), 1e-11 * largest) << c.name << ", numbering " << seed << ", " << i;
        }
}

TEST(SparseCholesky, NewValuesOnTheSamePatternAndAnyThreadCount) {
    // Large enough for subtree tasks and for tiled fronts above them, and for
    // an analysis spread over threads: the analysis and the solution are the
    // same bit for bit on any thread count.
    const Lower A = grid(200, 8, 0.001, 21);
    Lower B = A;
    Lcg rng(22);
    // Weaker links keep the diagonal dominant.
    for (std::size_t c = 0; c < B.n; ++c)
        for (int64_t p = B.ptr[c]; p < B.ptr[c + 1]; ++p)
            if (std::size_t(B.idx[p]) != c) B.val[p] *= 1.0 - 0.5 * std::abs(rng.next());
    const std::vector<double> b = random_values(A.n, 23);

    std::vector<double> one;
    SparseCholesky::Stats first;
    for (int threads : {1, 2, 3, 4, 8}) {
        ThreadCount count(threads);
        SparseCholesky chol;
        ASSERT_TRUE(chol.analyse(A.n, A.ptr, A.idx));
        ASSERT_GT(chol.stats().largest_front, 400u) << "no front large enough to split its update";
        ASSERT_GT(chol.stats().tiled_fronts, 0u);
        if (threads == 1) first = chol.stats();
        EXPECT_EQ(chol.stats().factor_entries, first.factor_entries) << threads << " threads";
        EXPECT_EQ(chol.stats().supernodes, first.supernodes) << threads << " threads";
        EXPECT_EQ(chol.stats().flops, first.flops) << threads << " threads";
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
    // Ungrounded Laplacians: constants are in their null space. The floor
    // keeps the factorisation going; a consistent right-hand side (zero sum)
    // is then solved.
    struct Case {
        const char* name;
        Lower A;
        bool tiled;
    };
    const Case cases[] = {
        {"grid, fronts in order", grid(12, 4, 0.0, 31), false},
        {"cube, tiled fronts", cube(11, 0.0, 31), true},
    };
    for (const Case& c : cases) {
        SparseCholesky chol;
        ASSERT_TRUE(chol.analyse(c.A.n, c.A.ptr, c.A.idx)) << c.name;
        EXPECT_EQ(chol.stats().tiled_fronts > 0, c.tiled) << c.name;
        ASSERT_TRUE(chol.factorise(c.A.val.data(), 0.0, 1e-10)) << c.name;
        EXPECT_GE(chol.stats().replaced_pivots, 1u) << c.name;
        std::vector<double> b = random_values(c.A.n, 32);
        double mean = 0;
        for (double v : b) mean += v / double(b.size());
        for (double& v : b) v -= mean;
        std::vector<double> x = b;
        chol.solve(x.data());
        EXPECT_LT(relative_residual(c.A, 0.0, x, b), 1e-6) << c.name;
    }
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

    // A hub linked to every unknown of a cube is ordered last, into a tiled
    // front: its NaN pivot fails the factorisation there, on any thread count.
    const Lower cubic = cube(11, 0.5, 42);
    Lower H;
    H.n = cubic.n + 1;
    H.ptr.push_back(0);
    for (std::size_t c = 0; c < cubic.n; ++c) {
        for (int64_t p = cubic.ptr[c]; p < cubic.ptr[c + 1]; ++p) {
            H.idx.push_back(cubic.idx[p]);
            H.val.push_back(cubic.val[p]);
        }
        H.idx.push_back(int32_t(cubic.n));
        H.val.push_back(-0.01);
        H.ptr.push_back(int64_t(H.idx.size()));
    }
    H.idx.push_back(int32_t(cubic.n));
    H.val.push_back(std::numeric_limits<double>::quiet_NaN());
    H.ptr.push_back(int64_t(H.idx.size()));
    SparseCholesky hub;
    ASSERT_TRUE(hub.analyse(H.n, H.ptr, H.idx));
    ASSERT_GT(hub.stats().tiled_fronts, 0u);
    for (int threads : {1, 8}) {
        ThreadCount count(threads);
        EXPECT_FALSE(hub.factorise(H.val.data(), 0.0, 1e-300)) << threads << " threads";
        EXPECT_FALSE(hub.factorised()) << threads << " threads";
        H.val.back() = 100.0;
        EXPECT_TRUE(hub.factorise(H.val.data(), 0.0, 1e-300)) << threads << " threads";
        H.val.back() = std::numeric_limits<double>::quiet_NaN();
    }
}
