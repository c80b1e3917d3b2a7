#include "linalg/sparse_lu.h"

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCore>
#include <Eigen/SparseLU>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <new>
#include <vector>

#include "core/assert.h"

namespace plm {

namespace {

using EigenColumns = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;
using EigenRows = Eigen::SparseMatrix<double, Eigen::RowMajor, int>;
using Permutation = Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int>;

// Minimum degree on A + A^T. SparseLU reads a column ordering the other way
// round from the one the symmetric ordering hands back; given as it comes,
// the factors of a mesh Laplacian grow more than tenfold.
struct SymmetricMinimumDegree {
    using PermutationType = Permutation;
    template <class MatrixType>
    void operator()(const MatrixType& A, PermutationType& perm) {
        Eigen::AMDOrdering<int> order;
        PermutationType p;
        order(A, p);
        perm = p.inverse();
    }
};

// The diagonal stays the pivot while it holds a tenth of its column's
// largest entry: the ordering's fill is kept without giving up stability.
constexpr double kDiagonalPivotShare = 0.1;

// A pivot this small against the largest one is rounding left of a zero:
// the matrix is singular to working precision.
bool negligible_pivot(double smallest, double largest, std::size_t n) {
    return !(smallest > static_cast<double>(n) * std::numeric_limits<double>::epsilon() * largest);
}

}  // namespace

struct SparseLU::Factor : Eigen::SparseLU<EigenColumns, SymmetricMinimumDegree> {
    // Smallest and largest |pivot|: U's diagonal, kept in the supernodes of L.
    std::pair<double, double> pivot_range() const {
        double lo = std::numeric_limits<double>::infinity(), hi = 0;
        for (Eigen::Index j = 0; j < cols(); ++j)
            for (SCMatrix::InnerIterator it(m_Lstore, j); it; ++it)
                if (it.index() == j) {
                    lo = std::min(lo, std::abs(it.value()));
                    hi = std::max(hi, std::abs(it.value()));
                    break;
                }
        return {lo, hi};
    }
};

SparseLU::SparseLU() = default;
SparseLU::~SparseLU() = default;

bool SparseLU::factorise(const CsrMatrix& A) {
    factor_.reset();
    factorised_ = false;
    n_ = 0;
    error_.clear();
    if (A.rows != A.cols) {
        error_ = "the matrix is not square";
        return false;
    }
    for (double v : A.val) {
        if (!std::isfinite(v)) {
            error_ = "the matrix holds an entry that is not finite";
            return false;
        }
    }
    if (A.rows > static_cast<std::size_t>(Eigen::NumTraits<int>::highest()) ||
        A.nnz() > static_cast<std::size_t>(Eigen::NumTraits<int>::highest())) {
        error_ = "the matrix is too large";
        return false;
    }
    const int n = static_cast<int>(A.rows);
    if (n == 0) {
        factorised_ = true;
        return true;
    }
    try {
        auto factor = std::make_unique<Factor>();
        // Eigen's offsets are ints; the packed rows keep 64-bit ones.
        std::vector<int> row_ptr(A.row_ptr.begin(), A.row_ptr.end());
        const Eigen::Map<const EigenRows> packed(n, n, static_cast<int>(A.nnz()), row_ptr.data(), A.col_idx.data(),
                                                 A.val.data());
        EigenColumns columns = packed;
        columns.makeCompressed();
        factor->setPivotThreshold(kDiagonalPivotShare);
        factor->analyzePattern(columns);
        factor->factorize(columns);
        if (factor->info() != Eigen::Success) {
            error_ = "the matrix is singular";
            return false;
        }
        const auto [smallest, largest] = factor->pivot_range();
        if (negligible_pivot(smallest, largest, A.rows)) {
            error_ = "the matrix is singular";
            return false;
        }
        factor_ = std::move(factor);
    } catch (const std::bad_alloc&) {
        error_ = "out of memory";
        return false;
    }
    n_ = A.rows;
    factorised_ = true;
    return true;
}

std::size_t SparseLU::factor_entries() const {
    if (!factor_) return 0;
    return static_cast<std::size_t>(factor_->nnzL() + factor_->nnzU());
}

void SparseLU::solve(Matrix& X) const {
    if (!PLM_ASSERT(factorised_ && X.row == n_)) return;
    if (n_ == 0 || X.col == 0) return;
    Eigen::Map<Eigen::MatrixXd> x(X.data.data(), static_cast<Eigen::Index>(X.row), static_cast<Eigen::Index>(X.col));
    const Eigen::MatrixXd b = x;
    x = factor_->solve(b);
}

void SparseLU::solve_transposed(Matrix& X) const {
    if (!PLM_ASSERT(factorised_ && X.row == n_)) return;
    if (n_ == 0 || X.col == 0) return;
    Eigen::Map<Eigen::MatrixXd> x(X.data.data(), static_cast<Eigen::Index>(X.row), static_cast<Eigen::Index>(X.col));
    const Eigen::MatrixXd b = x;
    x = factor_->transpose().solve(b);
}

}  // namespace plm
