// Exact least-norm correction of a sparse linear system J x = b:
//
//     x := x + J^T (J J^T + eps I)^-1 (b - J x),
//
// the point nearest to the start x at which the linearised residual vanishes
// (for consistent rows), by a sparse Cholesky factorisation of J J^T. The
// tiny eps = kRegularisation * max diag(J J^T) keeps rank-deficient row sets
// (redundant conditions) factorisable; it moves the result by a relative
// amount of about eps over the smallest non-zero eigenvalue of J J^T. With
// inconsistent rows (more independent conditions than unknowns) the result
// is the eps-regularised least-squares point, which rounding in the nearly
// singular J J^T may move by up to about 1e-3 relative; the squared
// residual it reaches agrees with the least-squares one to about 1e-6.
//
// The symbolic analysis depends only on J's packed pattern (shape and the
// positions of its non-zeros). It is kept between calls and reused as long as
// the pattern is the same; every call compares the pattern with the analysed
// one (a pass over the index arrays, cheap beside a factorisation), so the
// caller needs no key and cannot get a stale analysis: an entry that became
// exactly zero and was dropped by the pack also counts as a change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "linalg/dense.h"
#include "linalg/sparse_cholesky.h"
#include "linalg/sparse_matrix.h"

namespace plm {

class LeastNormSolver {
public:
    static constexpr double kRegularisation = 1e-13;

    // What the last call did, with its split in seconds.
    struct Report {
        bool solved = false;    // a correction was made (not skipped by tol)
        bool analysed = false;  // this call ran a new symbolic analysis
        bool ahead = false;     // it took the factorisation made by factorise_ahead
        double product = 0;     // J J^T values (and pattern on a new analysis)
        double analysis = 0;
        double factorisation = 0;
        double solve = 0;       // right-hand side, triangular solves, x update
        double residual2_before = 0;  // |b - J x|^2 at the start
        std::size_t replaced_pivots = 0;
    };

    // The correction above, in place. As with CGLS, a start whose squared
    // residual |b - J x|^2 is already below tol is left as it is. Returns
    // false and leaves x untouched on a shape mismatch, a non-finite entry in
    // x, b or J, or a failed factorisation. A J without rows leaves x as it
    // is (and returns true).
    bool solve(Vector& x, SparseMatrix& J, const Vector& b, double tol = 0.0);

    // The symbolic analysis for J's packed pattern (Jt its packed transpose),
    // run now unless the kept one is for the same pattern; the next solve
    // with that pattern reuses it and reports it as its own. It reads J and
    // Jt alone and touches nothing solve() shares with other objects, so it
    // may run on another thread while the caller works on anything but this
    // solver and J. Returns whether it analysed.
    bool analyse_pattern(const CsrMatrix& J, const CsrMatrix& Jt);
    // Whether a solve with J would run a new analysis.
    bool needs_analysis(const CsrMatrix& J) const { return !same_pattern(J); }

    // The values of J J^T for J's present values and their factorisation,
    // made now (after analyse_pattern's analysis when the pattern is new).
    // The next solve with J takes them as its own, and reports their times,
    // when J's values are still those they were made for (it compares them);
    // otherwise it makes its own. The same terms in the same order: the result
    // is the plain solve's bit for bit. Like analyse_pattern it reads J and Jt
    // alone, so it may run on another thread while the caller works on
    // anything but this solver and J. Returns whether a factorisation is ready.
    bool factorise_ahead(const CsrMatrix& J, const CsrMatrix& Jt);

    // Drops the analysis and the factor; the next call analyses afresh.
    void forget();

    const Report& report() const { return report_; }
    // Symbolic analyses run so far.
    std::size_t analyses() const { return analyses_; }
    const SparseCholesky& cholesky() const { return cholesky_; }

private:
    bool same_pattern(const CsrMatrix& J) const;
    void analyse(const CsrMatrix& J, const CsrMatrix& Jt);
    // Values of the lower triangle of J J^T in the analysed layout; returns
    // the largest diagonal entry.
    double normal_values(const CsrMatrix& J);

    // The analysed pattern of J.
    std::size_t rows_ = 0, cols_ = 0;
    std::vector<int64_t> row_ptr_;
    std::vector<int32_t> col_idx_;
    bool have_pattern_ = false;
    // Lower triangle of J J^T in compressed columns (column i: rows j >= i of
    // J that share an unknown with row i).
    std::vector<int64_t> normal_ptr_;
    std::vector<int32_t> normal_idx_;
    std::vector<double> normal_val_;
    std::vector<double> rhs_;
    std::vector<std::vector<double>> spread_;  // a row of J over the unknowns, per thread

    SparseCholesky cholesky_;
    Report report_;
    std::size_t analyses_ = 0;
    // Seconds of an analysis run by analyse_pattern that no solve has
    // reported yet; negative when there is none.
    double pending_analysis_ = -1.0;
    // A factorisation made by factorise_ahead that no solve has taken: for J's
    // values `ahead_values_`, with its shift and times.
    bool ahead_ready_ = false;
    std::vector<double> ahead_values_;
    double ahead_product_ = 0, ahead_factorisation_ = 0;
};

}  // namespace plm
