// The plan of a large factorisation and its tasks: subtrees of the assembly
// tree, each on one thread, and the fronts above them cut into tiles.
//
// A tiled front keeps its columns where the factor holds them and its update
// for the parent in a buffer of its own, so that nothing is copied out. Its
// rows and columns are cut at the same edges, the columns' edges first, then
// those of the rows below them; tile (i, k), i >= k, is written by its
// assembly, then by the updates of tile columns 0, 1, ... in turn, and, in a
// column of pivots, last by the factorisation of its diagonal or the solve
// below it. Each write of a tile is a task that follows the one before, so
// every entry gets its terms in one order whatever thread runs what.
#include <algorithm>
#include <numeric>
#include <omp.h>

#include "linalg/front_kernels.h"
#include "linalg/sparse_cholesky.h"

namespace plm {

namespace {

// Below this much work a factorisation is its fronts in order on one thread.
constexpr double kParallelFlops = 2e7;
// Above it, the subtrees of at most this share of the work are one task each.
constexpr double kTaskShare = 1.0 / 32;
// Rows and columns of a tile: large enough for the BLAS to run near its best,
// small enough that a front has work for many threads.
constexpr int32_t kTile = 128;

}  // namespace

void SparseCholesky::plan() {
    const int32_t ns = int32_t(super_.size());
    task_root_.assign(std::size_t(ns), 0);
    update_begin_.assign(std::size_t(ns), -1);
    updates_.reset();
    roots_.clear();
    top_.clear();
    jobs_.clear();
    graph_.clear();
    tile_begin_.assign(std::size_t(ns), -1);
    tile_edge_.clear();
    stats_.subtree_tasks = stats_.tiled_fronts = stats_.tasks = 0;
    if (ns <= 1 || stats_.flops < kParallelFlops) {
        top_.resize(std::size_t(ns));
        std::iota(top_.begin(), top_.end(), 0);
        return;
    }

    // Subtrees of at most the grain (or single supernodes) whose parent is
    // above the grain are tasks; the supernodes above them are tiled.
    const double grain = stats_.flops * kTaskShare;
    std::vector<char> above(std::size_t(ns), 0);
    for (int32_t s = ns - 1; s >= 0; --s) {
        const int32_t p = super_[s].parent;
        if (p >= 0 && !above[p]) continue;  // inside a task
        if (subtree_flops_[s] <= grain || subtree_first_[s] == s) {
            task_root_[s] = 1;
            roots_.push_back(s);
        } else {
            above[s] = 1;
        }
    }
    for (int32_t s = 0; s < ns; ++s)
        if (above[s]) top_.push_back(s);
    std::sort(roots_.begin(), roots_.end(),
              [&](int32_t a, int32_t b) { return subtree_flops_[a] > subtree_flops_[b]; });

    // The task after which a supernode's update for its parent is complete.
    std::vector<int32_t> finished(std::size_t(ns), -1);
    const auto add = [&](Job job, double cost) {
        jobs_.push_back(job);
        return graph_.add(cost);
    };
    for (int32_t r : roots_) finished[r] = add({Job::subtree, r, 0, 0, 0}, subtree_flops_[r]);

    std::vector<int32_t> writer;  // the last task so far to write each tile
    for (int32_t s : top_) {
        const Supernode& S = super_[s];
        tile_begin_[s] = int32_t(tile_edge_.size());
        for (int32_t e = 0; e < S.width; e += kTile) tile_edge_.push_back(e);
        for (int32_t e = S.width; e < S.rows; e += kTile) tile_edge_.push_back(e);
        tile_edge_.push_back(S.rows);
        const int32_t q = int32_t(tile_edge_.size()) - tile_begin_[s] - 1;
        const int32_t p = (S.width + kTile - 1) / kTile;
        const auto size = [&](int32_t t) { return double(edge(s, t + 1) - edge(s, t)); };
        writer.assign(std::size_t(q) * q, -1);
        const auto last = [&](int32_t i, int32_t k) -> int32_t& { return writer[std::size_t(i) * q + k]; };

        for (int32_t k = 0; k < q; ++k) {
            const int32_t id = add({Job::assemble, s, 0, k, 0}, size(k) * (S.rows - edge(s, k)));
            for (int32_t c = child_begin_[s]; c < child_begin_[s + 1]; ++c)
                graph_.depends(id, finished[child_list_[c]]);
            for (int32_t i = k; i < q; ++i) last(i, k) = id;
        }
        for (int32_t j = 0; j < p; ++j) {
            const double bj = size(j);
            const int32_t diag = add({Job::factor, s, j, j, j}, bj * bj * bj / 3);
            graph_.depends(diag, last(j, j));
            last(j, j) = diag;
            for (int32_t i = j + 1; i < q; ++i) {
                const int32_t id = add({Job::solve, s, i, j, j}, size(i) * bj * bj);
                graph_.depends(id, diag);
                graph_.depends(id, last(i, j));
                last(i, j) = id;
            }
            for (int32_t k = j + 1; k < q; ++k)
                for (int32_t i = k; i < q; ++i) {
                    const int32_t id = add({Job::update, s, i, k, j}, (i == k ? 1.0 : 2.0) * size(i) * size(k) * bj);
                    graph_.depends(id, last(i, j));
                    if (i != k) graph_.depends(id, last(k, j));
                    graph_.depends(id, last(i, k));
                    last(i, k) = id;
                }
        }
        if (S.parent >= 0 && S.rows > S.width) {
            const int32_t id = add({Job::done, s, 0, 0, 0}, 0.0);
            for (int32_t k = p; k < q; ++k)
                for (int32_t i = k; i < q; ++i) graph_.depends(id, last(i, k));
            finished[s] = id;
        }
    }
    // Room for the updates that go to a parent above the tasks.
    int64_t room = 0;
    for (int32_t s = 0; s < ns; ++s) {
        const Supernode& S = super_[s];
        const int32_t p = S.parent;
        if (p < 0 || !above[p]) continue;
        update_begin_[s] = room;
        room += int64_t(S.rows - S.width) * (S.rows - S.width);
    }
    updates_.reset(new double[std::size_t(room)]);
    stats_.subtree_tasks = roots_.size();
    stats_.tiled_fronts = top_.size();
    stats_.tasks = graph_.size();
}

double* SparseCholesky::front_column(int32_t s, int32_t col, int32_t& first, int& ld) {
    const Supernode& S = super_[s];
    if (col < S.width) {
        first = 0;
        ld = S.rows;
        return factor_.get() + S.factor_begin + std::size_t(col) * S.rows;
    }
    first = S.width;
    ld = S.rows - S.width;
    return update_of(s) + std::size_t(col - S.width) * std::size_t(ld);
}

double* SparseCholesky::front_entry(int32_t s, int32_t row, int32_t col, int& ld) {
    int32_t first;
    return front_column(s, col, first, ld) + (row - first);
}

void SparseCholesky::run_job(const Job& job, Workspace& ws, const double* values, double shift,
                             double pivot_floor) {
    const int32_t s = job.s;
    switch (job.kind) {
    case Job::subtree:
        for (int32_t f = subtree_first_[s]; f <= s && ws.ok; ++f) factorise_front(f, ws, values, shift, pivot_floor);
        return;
    case Job::done:
        return;
    case Job::assemble: {
        // Tile column k: cleared from its first row down, the matrix's
        // values and the shift added, then the children's updates.
        const Supernode& S = super_[s];
        const int32_t c0 = edge(s, job.k), c1 = edge(s, job.k + 1);
        int ld;
        for (int32_t col = c0; col < c1; ++col) {
            double* a = front_entry(s, c0, col, ld);
            std::fill(a, a + (S.rows - c0), 0.0);
        }
        if (c0 < S.width) {
            double* L = factor_.get() + S.factor_begin;
            const int64_t begin = S.assembly_begin;
            const int64_t end =
                s + 1 < int32_t(super_.size()) ? super_[s + 1].assembly_begin : int64_t(assembly_src_.size());
            // The entries go column by column: those of this tile column are one run.
            const int64_t* dst = assembly_dst_.data();
            const int64_t m = S.rows;
            const int64_t q0 = std::partition_point(dst + begin, dst + end, [&](int64_t d) { return d / m < c0; }) - dst;
            const int64_t q1 = std::partition_point(dst + q0, dst + end, [&](int64_t d) { return d / m < c1; }) - dst;
            for (int64_t q = q0; q < q1; ++q) L[dst[q]] += values[assembly_src_[q]];
            for (int32_t col = c0; col < c1; ++col) L[std::size_t(col) * S.rows + col] += shift;
        }
        for (int32_t k = child_begin_[s + 1] - 1; k >= child_begin_[s]; --k) {
            const Supernode& C = super_[child_list_[k]];
            const int mc = C.rows - C.width;
            const double* U = update_of(child_list_[k]);
            const int32_t* rel = relative_.data() + C.relative_begin;
            // The child's columns that land in this tile column: one run, as
            // its rows are in the front's order.
            const int j0 = int(std::lower_bound(rel, rel + mc, c0) - rel);
            const int j1 = int(std::lower_bound(rel + j0, rel + mc, c1) - rel);
            for (int j = j0; j < j1; ++j) {
                int32_t first;
                double* a = front_column(s, rel[j], first, ld);
                const double* uj = U + std::size_t(j) * mc;
                for (int i = j; i < mc; ++i) a[rel[i] - first] += uj[i];
            }
        }
        return;
    }
    case Job::factor: {
        const int32_t e0 = edge(s, job.j), b = edge(s, job.j + 1) - e0;
        int ld;
        double* a = front_entry(s, e0, e0, ld);
        if (!front::factor_columns(a, ld, b, b, pivot_floor, ws.replaced)) ws.ok = false;
        return;
    }
    case Job::solve: {
        const int32_t e0 = edge(s, job.j), b = edge(s, job.j + 1) - e0;
        const int32_t r0 = edge(s, job.i), rows = edge(s, job.i + 1) - r0;
        int ld;
        const double* diag = front_entry(s, e0, e0, ld);
        front::solve_panel(diag, front_entry(s, r0, e0, ld), ld, rows, b);
        return;
    }
    case Job::update: {
        const int32_t e0 = edge(s, job.j), b = edge(s, job.j + 1) - e0;
        const int32_t r0 = edge(s, job.i), rows = edge(s, job.i + 1) - r0;
        const int32_t k0 = edge(s, job.k), cols = edge(s, job.k + 1) - k0;
        int ldp, ldc;
        const double* Pi = front_entry(s, r0, e0, ldp);
        double* C = front_entry(s, r0, k0, ldc);
        if (job.i == job.k)
            front::tile_syrk(Pi, ldp, C, ldc, rows, b);
        else
            front::tile_gemm(Pi, front_entry(s, k0, e0, ldp), ldp, C, ldc, rows, cols, b);
        return;
    }
    }
}

}  // namespace plm
