// Supernodal multifrontal Cholesky factorisation of a sparse symmetric
// positive (semi-)definite matrix, in two phases: the symbolic analysis
// (fill-reducing ordering, elimination tree, supernodes, row structures,
// assembly maps) depends on the pattern alone and is kept for any number of
// numeric factorisations with new values on the same pattern.
//
// The dense work of large fronts goes to the BLAS (linalg/blas.h); small
// fronts run plain loops, since most fronts of a mesh-shaped matrix are tiny.
// Independent subtrees of the assembly tree are factorised and solved in
// parallel, and the largest fronts split their updates over the OpenMP
// threads, with the BLAS kept on one thread. The tasks and the splits follow
// from the pattern alone: results do not depend on the thread count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace plm {

class SparseCholesky {
public:
    struct Stats {
        std::size_t n = 0;
        std::size_t supernodes = 0;
        std::size_t factor_entries = 0;  // stored entries of L, explicit zeros of merged supernodes included
        double flops = 0;                // of one factorisation
        std::size_t largest_front = 0;
        std::size_t replaced_pivots = 0;  // of the last factorisation
    };

    // Analyses the pattern of an n by n symmetric matrix given by its lower
    // triangle in compressed columns: column c holds rows r >= c, each row at
    // most once (the diagonal may be absent). Entry k of a later `factorise`
    // call belongs to row_idx[k]. Returns false (and keeps nothing) when the
    // pattern is malformed.
    bool analyse(std::size_t n, const std::vector<int64_t>& col_ptr, const std::vector<int32_t>& row_idx);
    bool analysed() const { return analysed_; }
    // Drops the analysis and the factor.
    void clear();

    // Factorises A + shift*I, A given by its values in the analysed layout.
    // Pivots that rounding leaves below pivot_floor (> 0) are raised to it
    // and counted; a non-finite pivot fails the factorisation. Returns false
    // on failure or without an analysis.
    bool factorise(const double* values, double shift, double pivot_floor);
    bool factorised() const { return factorised_; }

    // x := (A + shift*I)^-1 x with the last factorisation; x has n entries.
    void solve(double* x) const;

    const Stats& stats() const { return stats_; }

private:
    struct Supernode {
        int32_t first = 0;      // first column (in the factor's order)
        int32_t width = 0;      // columns
        int32_t rows = 0;       // rows of the front: its columns, then the rows below
        int32_t parent = -1;    // supernode, -1 at a root
        int64_t row_begin = 0;  // into row_list
        int64_t factor_begin = 0;  // into factor_: rows by width, column-major
        int64_t assembly_begin = 0;  // into assembly_src_/assembly_dst_
        int64_t relative_begin = 0;  // into relative_: rows below the columns, as rows of the parent's front
    };

    // Front buffer and update stack of one thread.
    struct Workspace {
        std::vector<double> front, stack;
        std::size_t top = 0;
        std::size_t replaced = 0;
        bool ok = true;
    };

    // One front; with `split`, a large trailing update is cut into blocks by
    // its size, which go to up to `threads` OpenMP threads.
    void factorise_front(int32_t s, Workspace& ws, const double* values, double shift, double pivot_floor,
                         bool split, int threads);

    std::size_t n_ = 0;
    bool analysed_ = false, factorised_ = false;
    std::vector<int32_t> perm_;  // perm_[new] = old
    std::vector<Supernode> super_;
    std::vector<int32_t> row_list_;      // rows of every supernode's front, in the factor's order
    std::vector<int64_t> assembly_src_;  // value index of the input
    std::vector<int64_t> assembly_dst_;  // position in the front (column-major, leading dimension rows)
    std::vector<int32_t> relative_;
    std::vector<int32_t> child_begin_, child_list_;  // children of every supernode, in order
    std::vector<double> subtree_flops_;  // of every supernode's subtree
    std::vector<int32_t> subtree_first_;  // first supernode of every subtree
    // The triangular solves of one supernode; t receives (forward) or holds
    // (backward) the entries of the rows below its columns.
    void forward(int32_t s, double* w, double* t) const;
    void backward(int32_t s, double* w, double* t) const;

    std::vector<char> task_root_;        // of the current factorisation
    std::vector<int32_t> roots_, top_;   // its tasks' subtrees and the supernodes above them, in order
    mutable std::vector<std::vector<double>> root_sum_;  // forward solve: a task's sums for the rows above it
    std::vector<std::vector<double>> root_update_;  // a task root's update for its parent
    std::vector<Workspace> workspaces_;
    std::unique_ptr<double[]> factor_;
    mutable std::vector<double> work_, below_;  // the solve's permuted vector and gathered rows
    Stats stats_;
};

}  // namespace plm
