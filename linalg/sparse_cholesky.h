// Supernodal multifrontal Cholesky factorisation of a sparse symmetric
// positive (semi-)definite matrix, in two phases: the symbolic analysis
// (fill-reducing ordering, elimination tree, supernodes, row structures,
// assembly maps) depends on the pattern alone and is kept for any number of
// numeric factorisations with new values on the same pattern.
//
// The dense work of large fronts goes to the BLAS (linalg/front_kernels.h);
// small fronts run plain loops, since most fronts of a mesh-shaped matrix are
// tiny. A large factorisation is one graph of tasks (linalg/task_graph.h):
// subtrees of the assembly tree, each factorised on one thread, and the
// fronts above them cut into tiles, each step on a tile a task of its own,
// so that no thread waits for a whole front while work is ready elsewhere.
// The BLAS runs on one thread in each task. The subtrees and the tiles follow
// from the pattern alone: results do not depend on the thread count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "linalg/task_graph.h"

namespace plm {

class SparseCholesky {
public:
    struct Stats {
        std::size_t n = 0;
        std::size_t supernodes = 0;
        std::size_t factor_entries = 0;  // stored entries of L, explicit zeros of merged supernodes included
        double flops = 0;                // of one factorisation
        std::size_t largest_front = 0;
        std::size_t subtree_tasks = 0;   // subtrees factorised each on one thread (0: one sequence of fronts)
        std::size_t tiled_fronts = 0;    // fronts above them, cut into tiles
        std::size_t tasks = 0;           // of the graph that runs a factorisation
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

    // One front on the calling thread, its children's updates taken from the
    // stack (or from their own buffers), its own pushed (or put in its own
    // buffer when its parent is a tiled front).
    void factorise_front(int32_t s, Workspace& ws, const double* values, double shift, double pivot_floor);

    // The plan of a factorisation, the last step of the analysis (see
    // sparse_cholesky_tiles.cpp): the subtree tasks and the tiled fronts, with
    // the graph of their tasks.
    void plan();
    // What one task of the graph does.
    struct Job {
        enum Kind : int8_t { subtree, assemble, factor, solve, update, done } kind = done;
        int32_t s = 0;          // the subtree's root or the front
        int32_t i = 0, k = 0;   // the tile (row, column) written
        int32_t j = 0;          // the tile column of pivots it applies
    };
    void run_job(const Job& job, Workspace& ws, const double* values, double shift, double pivot_floor);
    // The tile's columns or rows [edge(s, t), edge(s, t + 1)) of tiled front s.
    int32_t edge(int32_t s, int32_t t) const { return tile_edge_[std::size_t(tile_begin_[s] + t)]; }
    // Column col of tiled front s, from its first stored row `first` down,
    // with its leading dimension: the factor's columns hold every row, the
    // update's columns the rows below the front's columns.
    double* front_column(int32_t s, int32_t col, int32_t& first, int& ld);
    // Entry (row, col) of tiled front s, stored.
    double* front_entry(int32_t s, int32_t row, int32_t col, int& ld);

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

    std::vector<char> task_root_;        // the root of a subtree task
    std::vector<int32_t> roots_, top_;   // the subtree tasks' roots and the supernodes above them, in order
    std::vector<int32_t> tile_begin_;    // of each supernode above the tasks: its first tile edge
    std::vector<int32_t> tile_edge_;     // tile edges of those fronts: 0, ..., width, ..., rows
    std::vector<Job> jobs_;              // of each task of graph_
    TaskGraph graph_;
    mutable std::vector<std::vector<double>> root_sum_;  // forward solve: a task's sums for the rows above it
    // The updates for their parents of the task roots and the supernodes
    // above the tasks, each rows below its columns by the same, column-major,
    // in one block left unset (every factorisation writes all of it before
    // reading it); -1 for the others.
    std::vector<int64_t> update_begin_;
    std::unique_ptr<double[]> updates_;
    double* update_of(int32_t s) { return updates_.get() + update_begin_[std::size_t(s)]; }
    std::vector<Workspace> workspaces_;
    std::unique_ptr<double[]> factor_;
    mutable std::vector<double> work_, below_;  // the solve's permuted vector and gathered rows
    Stats stats_;
};

}  // namespace plm
