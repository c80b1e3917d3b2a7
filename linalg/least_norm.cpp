/*
 * Moves x by J^T y, where y solves the shifted normal system for the residual b - J x. The work
 * splits into results of different lifetimes: the pattern of J J^T with its symbolic analysis
 * lasts until J's pattern changes, while the values and the factor serve one solve.
 * analyse_pattern and factorise_ahead can make these early and leave them, with their times, in
 * members that solve then consumes. The analysis has to come before normal_values, which fills the
 * layout that analyse built.
 */
#include "linalg/least_norm.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <omp.h>

#include "core/assert.h"
#include "linalg/vector_ops.h"

namespace plm {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// An empty vector passes; a single NaN or infinity fails the whole vector.
bool finite(const std::vector<double>& v) {
    for (double e : v)
        if (!std::isfinite(e)) return false;
    return true;
}

}  // namespace

// The pattern arrays keep their old contents, so have_pattern_ alone decides whether they may be
// used. The count of analyses is not reset.
void LeastNormSolver::forget() {
    have_pattern_ = false;
    pending_analysis_ = -1.0;
    ahead_ready_ = false;
    cholesky_.clear();
}

// True means that an analysis ran, even if the Cholesky analysis refused the pattern;
// factorise_ahead tests have_pattern_ to learn that.
bool LeastNormSolver::analyse_pattern(const CsrMatrix& J, const CsrMatrix& Jt) {
    if (same_pattern(J)) return false;
    const Clock::time_point t0 = Clock::now();
    forget();
    analyse(J, Jt);
    // Stored after forget(), which resets it to -1.
    pending_analysis_ = seconds_since(t0);
    return true;
}

bool LeastNormSolver::factorise_ahead(const CsrMatrix& J, const CsrMatrix& Jt) {
    // Withdrawn before any early return, since the factorisation below overwrites the factor that
    // the old offer referred to.
    ahead_ready_ = false;
    if (J.rows == 0 || !finite(J.val)) return false;
    analyse_pattern(J, Jt);
    if (!have_pattern_) return false;
    Clock::time_point t0 = Clock::now();
    const double largest = normal_values(J);
    ahead_product_ = seconds_since(t0);
    // Has to stay the same formula as in solve, or a factor made ahead would differ from the plain
    // one. A largest diagonal of 4 gives 4e-13; a zero J gives 1e-13.
    const double shift = largest > 0 ? kRegularisation * largest : kRegularisation;
    t0 = Clock::now();
    if (!cholesky_.factorise(normal_val_.data(), shift, shift)) return false;
    ahead_factorisation_ = seconds_since(t0);
    ahead_values_.assign(J.val.begin(), J.val.end());
    ahead_ready_ = true;
    return true;
}

// The tests run in this order because memcmp may read only once both lengths are known to agree.
bool LeastNormSolver::same_pattern(const CsrMatrix& J) const {
    return have_pattern_ && J.rows == rows_ && J.cols == cols_ && J.row_ptr.size() == row_ptr_.size() &&
           J.col_idx.size() == col_idx_.size() &&
           std::memcmp(J.row_ptr.data(), row_ptr_.data(), row_ptr_.size() * sizeof(int64_t)) == 0 &&
           std::memcmp(J.col_idx.data(), col_idx_.data(), col_idx_.size() * sizeof(int32_t)) == 0;
}

void LeastNormSolver::analyse(const CsrMatrix& J, const CsrMatrix& Jt) {
    rows_ = J.rows;
    cols_ = J.cols;
    row_ptr_ = J.row_ptr;
    col_idx_ = J.col_idx;

    // Row j >= i joins column i when the two rows of J share an unknown.
    // Every thread takes a run of columns in one pass, each column sorted as
    // it is found, into a list of its own; the lists are then placed in
    // column order. The same pattern on any number of threads.
    const std::size_t n = rows_;
    normal_ptr_.assign(n + 1, 0);
    const int threads = plm::ops::team_size(J.nnz() * 8, std::size_t(1) << 16);
    std::vector<std::vector<int32_t>> found(static_cast<std::size_t>(threads));
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        const std::size_t t = std::size_t(omp_get_thread_num()), T = std::size_t(omp_get_num_threads());
        // T is the size of the team actually running. For n = 10 and T = 4 the runs are 0-2, 2-5,
        // 5-7 and 7-10, ends excluded, so they meet without gap or overlap.
        const std::size_t i0 = n * t / T, i1 = n * (t + 1) / T;
        std::vector<int32_t>& mine = found[t];
        mine.reserve(std::size_t(J.row_ptr[i1] - J.row_ptr[i0]) * 2);
        // Holds the last column in which each row was listed. Column numbers never repeat within a
        // thread, so it needs no clearing between columns.
        std::vector<int32_t> mark(n, -1);
        for (std::size_t i = i0; i < i1; ++i) {
            const std::size_t first = mine.size();
            for (int64_t p = J.row_ptr[i]; p < J.row_ptr[i + 1]; ++p) {
                const std::size_t k = std::size_t(J.col_idx[p]);
                for (int64_t q = Jt.row_ptr[k]; q < Jt.row_ptr[k + 1]; ++q) {
                    const int32_t j = Jt.col_idx[q];
                    // Drops the upper triangle, and a row already listed because it shares more
                    // than one unknown with row i.
                    if (std::size_t(j) < i || mark[std::size_t(j)] == int32_t(i)) continue;
                    mark[std::size_t(j)] = int32_t(i);
                    mine.push_back(j);
                }
            }
            std::sort(mine.begin() + std::ptrdiff_t(first), mine.end());
            // Kept one place up, so that the running sum below turns lengths into starts.
            normal_ptr_[i + 1] = int64_t(mine.size() - first);
        }
#pragma omp barrier
#pragma omp single
        {
            // The barrier before this ensures that every length is in. Lengths 3, 2, 1 become
            // starts 0, 3, 5, 6. The wait that ends the single block keeps the copies from
            // starting before the resize.
            for (std::size_t i = 0; i < n; ++i) normal_ptr_[i + 1] += normal_ptr_[i];
            normal_idx_.resize(std::size_t(normal_ptr_[n]));
        }
        std::copy(mine.begin(), mine.end(), normal_idx_.begin() + normal_ptr_[i0]);
    }
    normal_val_.assign(normal_idx_.size(), 0.0);
    // A refusal leaves have_pattern_ false, so the next call analyses again.
    have_pattern_ = cholesky_.analyse(rows_, normal_ptr_, normal_idx_);
    ++analyses_;
}

// Needs the analysed pattern to be J's own, because it walks J's rows through normal_ptr_ and
// normal_idx_.
double LeastNormSolver::normal_values(const CsrMatrix& J) {
    const long long n = static_cast<long long>(rows_);
    const int threads = plm::ops::team_size(normal_idx_.size() * 8, std::size_t(1) << 16);
    double largest = 0.0;
    spread_.resize(std::size_t(threads));
    // Every use puts back the zeros it overwrote, so a kept vector is clean.
    for (std::vector<double>& d : spread_)
        if (d.size() != cols_) d.assign(cols_, 0.0);
#pragma omp parallel num_threads(threads) if (threads > 1) reduction(max : largest)
    {
        // Row i of J spread over the unknowns; each entry of column i is then
        // a short dot product with another row.
        std::vector<double>& dense = spread_[std::size_t(omp_get_thread_num())];
#pragma omp for schedule(dynamic, 256)
        // Each column has its own range of normal_val_, so threads never write the same entry.
        for (long long i = 0; i < n; ++i) {
            for (int64_t p = J.row_ptr[i]; p < J.row_ptr[i + 1]; ++p) dense[J.col_idx[p]] = J.val[p];
            for (int64_t q = normal_ptr_[i]; q < normal_ptr_[i + 1]; ++q) {
                const std::size_t j = std::size_t(normal_idx_[q]);
                double s = 0.0;
                // Unknowns missing from row i contribute zero. If row i has 2 at unknown 0 and 3
                // at unknown 4, and row j has 5 at unknown 4, s is 15.
                for (int64_t p = J.row_ptr[j]; p < J.row_ptr[j + 1]; ++p) s += J.val[p] * dense[J.col_idx[p]];
                normal_val_[q] = s;
                if (j == std::size_t(i)) largest = std::max(largest, s);
            }
            // Clears just the places written, which costs the row's length and not the number of
            // unknowns.
            for (int64_t p = J.row_ptr[i]; p < J.row_ptr[i + 1]; ++p) dense[J.col_idx[p]] = 0.0;
        }
    }
    return largest;
}

// x is written only by the last product, so each failure before it leaves x as it was.
bool LeastNormSolver::solve(Vector& x, SparseMatrix& J, const Vector& b, double tol) {
    report_ = Report();
    // An analysis made ahead for this call is reported as this call's.
    if (pending_analysis_ >= 0) {
        report_.analysed = true;
        report_.analysis = pending_analysis_;
        pending_analysis_ = -1.0;
    }
    bool ok = PLM_ASSERT_MSG(x.row == J.get_col(), "x.row == A.col");
    ok = PLM_ASSERT_MSG(b.row == J.get_row(), "b.row == A.row") && ok;
    if (!ok || !plm::detail::sized(x) || !plm::detail::sized(b)) return false;
    if (b.row == 0) return true;
    J.pack();
    const CsrMatrix& A = J.csr();
    if (!finite(x.data) || !finite(b.data) || !finite(A.val)) return false;

    // The residual of the start first: a start within tol needs no factor.
    Clock::time_point t0 = Clock::now();
    // Starts as b and becomes b - A x in place; the product also returns the squared norm of the
    // result.
    rhs_.assign(b.data.begin(), b.data.end());
    report_.residual2_before = csr_multiply(A, x.data.data(), -1.0, 1.0, rhs_.data());
    // The comparison is strict, so tol = 0 never skips the correction, even for a zero residual.
    if (tol > report_.residual2_before) return true;
    report_.solve = seconds_since(t0);

    t0 = Clock::now();
    if (!same_pattern(A)) {
        // Also discards a factorisation made ahead, which belonged to the old pattern.
        forget();
        analyse(A, J.csr_transposed());
        report_.analysed = true;
        report_.analysis = seconds_since(t0);
        if (!have_pattern_) return false;
        // Restarted so that the analysis is not counted again in the product time.
        t0 = Clock::now();
    }
    // Compares bits, not rounded values: any difference means a new factorisation.
    const bool ahead = ahead_ready_ && ahead_values_.size() == A.val.size() &&
                       std::memcmp(ahead_values_.data(), A.val.data(), A.val.size() * sizeof(double)) == 0;
    // Cleared on both paths: the factor is either taken now or overwritten below. A second solve
    // with the same values factorises again.
    ahead_ready_ = false;
    if (ahead) {
        report_.ahead = true;
        report_.product = ahead_product_;
        report_.factorisation = ahead_factorisation_;
    } else {
        const double largest = normal_values(A);
        report_.product = seconds_since(t0);

        // eps relative to the matrix; a J of zeros still gets a positive floor.
        const double shift = largest > 0 ? kRegularisation * largest : kRegularisation;
        t0 = Clock::now();
        const bool factored = cholesky_.factorise(normal_val_.data(), shift, shift);
        report_.factorisation = seconds_since(t0);
        if (!factored) {
            report_.replaced_pivots = cholesky_.stats().replaced_pivots;
            return false;
        }
    }
    report_.replaced_pivots = cholesky_.stats().replaced_pivots;

    t0 = Clock::now();
    cholesky_.solve(rhs_.data());
    // The triangular solves can overflow, so the result is tested before it reaches x.
    if (!finite(rhs_)) return false;
    csr_multiply(J.csr_transposed(), rhs_.data(), 1.0, 1.0, x.data.data());
    // Added to the time of the residual, which was stored earlier.
    report_.solve += seconds_since(t0);
    report_.solved = true;
    return true;
}

}  // namespace plm
