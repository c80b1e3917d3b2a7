#include "linalg/sparse_cholesky.h"

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCore>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>
#include <omp.h>

#include "core/assert.h"
#include "linalg/blas.h"
#include "linalg/front_kernels.h"
#include "linalg/vector_ops.h"

namespace plm {

namespace {

// Relaxed amalgamation: a child supernode joins its parent when the merged
// width and its share of explicit zeros stay under one of these bounds.
// Fewer, wider fronts trade a few zeros for much less indexing.
struct Relax {
    int width;
    double zeros;
};
constexpr Relax kRelax[] = {{4, 1.0}, {16, 0.8}, {48, 0.1}, {1 << 30, 0.05}};

// The ordering's matrix: only its pattern is read, so one byte a value.
using Pattern = Eigen::SparseMatrix<char, Eigen::ColMajor, int>;

// Room for a pattern of `entries` stored entries and the elbow room the
// minimum-degree walk asks for, so that it neither copies nor grows it.
void size_for_ordering(Pattern& C, int64_t entries, std::size_t n) {
    C.resizeNonZeros(entries + entries / 5 + 2 * int64_t(n));
    C.resizeNonZeros(entries);
}

// C := both triangles of the lower-triangle pattern with the diagonal (the
// ordering wants it: without it every node reads as already eliminated).
// A column lists its diagonal, then the columns before it, then its own
// rows: ties in the ordering are broken in this order.
void symmetric_pattern(Pattern& C, std::size_t n, const std::vector<int64_t>& col_ptr,
                       const std::vector<int32_t>& row_idx) {
    C.resize(int(n), int(n));
    int* outer = C.outerIndexPtr();
    std::fill(outer, outer + n + 1, 0);
    for (std::size_t c = 0; c < n; ++c)
        for (int64_t p = col_ptr[c]; p < col_ptr[c + 1]; ++p)
            if (std::size_t(row_idx[p]) != c) {
                ++outer[c + 1];
                ++outer[std::size_t(row_idx[p]) + 1];
            }
    for (std::size_t c = 0; c < n; ++c) outer[c + 1] += outer[c] + 1;
    size_for_ordering(C, outer[n], n);
    int* inner = C.innerIndexPtr();
    std::vector<int> next(outer, outer + n);
    for (std::size_t c = 0; c < n; ++c) inner[next[c]++] = int(c);
    for (std::size_t c = 0; c < n; ++c)
        for (int64_t p = col_ptr[c]; p < col_ptr[c + 1]; ++p) {
            const int32_t r = row_idx[p];
            if (std::size_t(r) == c) continue;
            inner[next[c]++] = r;
            inner[next[r]++] = int(c);
        }
}

// Fill-reducing order of the pattern (lower triangle in compressed columns)
// by approximate minimum degree. Returns perm[new] = old.
std::vector<int32_t> minimum_degree_order(std::size_t n, const std::vector<int64_t>& col_ptr,
                                          const std::vector<int32_t>& row_idx) {
    Pattern C;
    symmetric_pattern(C, n, col_ptr, row_idx);
    Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> perm;
    Eigen::internal::minimum_degree_ordering(C, perm);
    return std::vector<int32_t>(perm.indices().data(), perm.indices().data() + n);
}

}  // namespace

void SparseCholesky::clear() {
    *this = SparseCholesky();
}

bool SparseCholesky::analyse(std::size_t n, const std::vector<int64_t>& col_ptr,
                             const std::vector<int32_t>& row_idx) {
    clear();
    if (col_ptr.size() != n + 1 || col_ptr[0] != 0 || std::size_t(col_ptr[n]) != row_idx.size()) return false;
    if (n >= std::size_t(INT32_MAX)) return false;
    if (n == 0) {  // nothing to order; factorise and solve have nothing to do
        analysed_ = true;
        return true;
    }
    for (std::size_t c = 0; c < n; ++c) {
        if (col_ptr[c + 1] < col_ptr[c]) return false;
        for (int64_t p = col_ptr[c]; p < col_ptr[c + 1]; ++p)
            if (row_idx[p] < int32_t(c) || std::size_t(row_idx[p]) >= n) return false;
    }

    std::vector<int32_t> perm = minimum_degree_order(n, col_ptr, row_idx);

    // Elimination tree of the ordered matrix, then a postorder of it, so that
    // every subtree is a contiguous range of columns ending at its root.
    // Rows of the ordered matrix by their columns below the diagonal.
    std::vector<int32_t> inv(n);
    std::vector<int32_t> parent(n), count(n);
    std::vector<int64_t> low_ptr(n + 1);
    std::vector<int32_t> low;
    const auto build_lower_rows = [&] {
        for (std::size_t k = 0; k < n; ++k) inv[perm[k]] = int32_t(k);
        std::fill(low_ptr.begin(), low_ptr.end(), 0);
        for (std::size_t c = 0; c < n; ++c)
            for (int64_t p = col_ptr[c]; p < col_ptr[c + 1]; ++p) {
                const int32_t a = inv[c], b = inv[row_idx[p]];
                if (a != b) ++low_ptr[std::size_t(std::max(a, b)) + 1];
            }
        for (std::size_t i = 0; i < n; ++i) low_ptr[i + 1] += low_ptr[i];
        low.resize(std::size_t(low_ptr[n]));
        std::vector<int64_t> next(low_ptr.begin(), low_ptr.end() - 1);
        for (std::size_t c = 0; c < n; ++c)
            for (int64_t p = col_ptr[c]; p < col_ptr[c + 1]; ++p) {
                const int32_t a = inv[c], b = inv[row_idx[p]];
                if (a != b) low[next[std::max(a, b)]++] = std::min(a, b);
            }
    };
    const auto elimination_tree = [&] {
        std::vector<int32_t> ancestor(n, -1);
        for (std::size_t i = 0; i < n; ++i) {
            parent[i] = -1;
            for (int64_t p = low_ptr[i]; p < low_ptr[i + 1]; ++p) {
                // Climb from the column to its root, compressing the path to i.
                for (int32_t j = low[p]; j != -1 && j < int32_t(i);) {
                    const int32_t next = ancestor[j];
                    ancestor[j] = int32_t(i);
                    if (next == -1) parent[j] = int32_t(i);
                    j = next;
                }
            }
        }
    };
    build_lower_rows();
    elimination_tree();
    {
        std::vector<int32_t> head(n, -1), sibling(n, -1), order;
        order.reserve(n);
        for (int32_t j = int32_t(n) - 1; j >= 0; --j)
            if (parent[j] != -1) {
                sibling[j] = head[parent[j]];
                head[parent[j]] = j;
            }
        std::vector<int32_t> stack;
        for (int32_t r = 0; r < int32_t(n); ++r) {
            if (parent[r] != -1) continue;
            stack.push_back(r);
            while (!stack.empty()) {
                const int32_t j = stack.back();
                if (head[j] != -1) {
                    const int32_t c = head[j];
                    head[j] = sibling[c];
                    stack.push_back(c);
                } else {
                    stack.pop_back();
                    order.push_back(j);
                }
            }
        }
        std::vector<int32_t> post(n);
        for (std::size_t k = 0; k < n; ++k) post[k] = perm[order[k]];
        perm.swap(post);
        // The same tree, its nodes renumbered in postorder.
        std::vector<int32_t>& at = head;
        for (std::size_t k = 0; k < n; ++k) at[std::size_t(order[k])] = int32_t(k);
        for (std::size_t k = 0; k < n; ++k) {
            const int32_t p = parent[std::size_t(order[k])];
            sibling[k] = p == -1 ? -1 : at[std::size_t(p)];
        }
        parent.swap(sibling);
    }
    build_lower_rows();

    // Column counts of L: row i reaches, up the tree from each of its
    // entries, every column whose structure holds i. The rows are spread
    // over the team, each thread counting on its own; the counts are sums of
    // ones, the same in any order.
    const int threads = plm::ops::team_size(low.size() * 4, std::size_t(1) << 18);
    {
        std::vector<std::vector<int32_t>> counted(static_cast<std::size_t>(threads));
        const long long rows = static_cast<long long>(n);
#pragma omp parallel num_threads(threads) if (threads > 1)
        {
            std::vector<int32_t>& mine = counted[std::size_t(omp_get_thread_num())];
            mine.assign(n, 0);
            std::vector<int32_t> mark(n, -1);
#pragma omp for schedule(dynamic, 4096)
            for (long long i = 0; i < rows; ++i) {
                mark[std::size_t(i)] = int32_t(i);
                for (int64_t p = low_ptr[std::size_t(i)]; p < low_ptr[std::size_t(i) + 1]; ++p)
                    for (int32_t j = low[p]; mark[j] != int32_t(i); j = parent[j]) {
                        ++mine[j];
                        mark[j] = int32_t(i);
                    }
            }
#pragma omp for schedule(static)
            for (long long j = 0; j < rows; ++j) {
                int32_t c = 1;
                for (const std::vector<int32_t>& part : counted) c += part[std::size_t(j)];
                count[std::size_t(j)] = c;
            }
        }
    }

    // Fundamental supernodes: column j+1 continues j's supernode when it is
    // j's parent and its structure is j's without j.
    std::vector<int32_t> super_of(n);
    std::vector<Supernode> sn;
    std::vector<double> zeros;
    for (std::size_t j = 0; j < n; ++j) {
        if (j > 0 && parent[j - 1] == int32_t(j) && count[j - 1] == count[j] + 1) {
            ++sn.back().width;
        } else {
            Supernode s;
            s.first = int32_t(j);
            s.width = 1;
            s.rows = count[j];
            sn.push_back(s);
            zeros.push_back(0);
        }
        super_of[j] = int32_t(sn.size()) - 1;
    }
    for (Supernode& s : sn) {
        const int32_t p = parent[s.first + s.width - 1];
        s.parent = p == -1 ? -1 : super_of[p];
    }

    // Relaxed amalgamation, bottom-up: a supernode swallows the child whose
    // columns end just before its own while the zeros stay acceptable.
    {
        std::vector<char> alive(sn.size(), 1);
        std::vector<int32_t> owner(sn.size());
        std::iota(owner.begin(), owner.end(), 0);
        // The supernode whose columns end at column c, or -1.
        std::vector<int32_t> ending(n, -1);
        for (std::size_t s = 0; s < sn.size(); ++s) ending[sn[s].first + sn[s].width - 1] = int32_t(s);
        const auto find = [&](int32_t s) {
            while (owner[s] != s) s = owner[s] = owner[owner[s]];
            return s;
        };
        for (std::size_t p = 0; p < sn.size(); ++p) {
            for (;;) {
                Supernode& P = sn[p];
                if (P.first == 0) break;
                const int32_t c = ending[P.first - 1];
                if (c < 0 || !alive[c] || sn[c].parent < 0 || find(sn[c].parent) != int32_t(p)) break;
                const Supernode& C = sn[c];
                const int32_t width = C.width + P.width;
                const int32_t rows = C.width + P.rows;
                // Each child column gains the rows the parent has and it lacks.
                const double added = double(C.width) * double(rows - C.rows);
                const double total_zeros = zeros[c] + zeros[p] + added;
                const double entries = double(width) * rows - double(width) * (width - 1) / 2;
                bool merge = false;
                for (const Relax& r : kRelax)
                    if (width <= r.width && total_zeros <= r.zeros * entries) {
                        merge = true;
                        break;
                    }
                if (!merge) break;
                P.first = C.first;
                P.width = width;
                P.rows = rows;
                zeros[p] = total_zeros;
                alive[c] = 0;
                owner[c] = int32_t(p);
                ending[C.first + C.width - 1] = -1;
            }
        }
        std::vector<int32_t> renumber(sn.size(), -1);
        std::vector<Supernode> kept;
        for (std::size_t s = 0; s < sn.size(); ++s)
            if (alive[s]) {
                renumber[s] = int32_t(kept.size());
                kept.push_back(sn[s]);
            }
        for (Supernode& s : kept) s.parent = s.parent < 0 ? -1 : renumber[find(s.parent)];
        sn.swap(kept);
        for (std::size_t s = 0; s < sn.size(); ++s)
            for (int32_t j = sn[s].first; j < sn[s].first + sn[s].width; ++j) super_of[j] = int32_t(s);
    }
    const std::size_t ns = sn.size();

    // Children lists, in order.
    child_begin_.assign(ns + 1, 0);
    for (const Supernode& s : sn)
        if (s.parent >= 0) ++child_begin_[std::size_t(s.parent) + 1];
    for (std::size_t s = 0; s < ns; ++s) child_begin_[s + 1] += child_begin_[s];
    child_list_.resize(std::size_t(child_begin_[ns]));
    {
        std::vector<int32_t> next(child_begin_.begin(), child_begin_.end() - 1);
        for (std::size_t s = 0; s < ns; ++s)
            if (sn[s].parent >= 0) child_list_[next[sn[s].parent]++] = int32_t(s);
    }

    // Row structures, bottom-up: the supernode's columns, then the rows below
    // them from its own entries and its children's structures.
    // Lower entries of the ordered matrix by column: (row, input index).
    std::vector<int64_t> col_start(n + 1, 0);
    std::vector<int32_t> col_rows;
    std::vector<int64_t> col_src;
    for (std::size_t c = 0; c < n; ++c)
        for (int64_t p = col_ptr[c]; p < col_ptr[c + 1]; ++p)
            ++col_start[std::size_t(std::min(inv[c], inv[row_idx[p]])) + 1];
    for (std::size_t c = 0; c < n; ++c) col_start[c + 1] += col_start[c];
    col_rows.resize(row_idx.size());
    col_src.resize(row_idx.size());
    {
        std::vector<int64_t> next(col_start.begin(), col_start.end() - 1);
        for (std::size_t c = 0; c < n; ++c)
            for (int64_t p = col_ptr[c]; p < col_ptr[c + 1]; ++p) {
                const int32_t a = inv[c], b = inv[row_idx[p]];
                const int64_t q = next[std::min(a, b)]++;
                col_rows[q] = std::max(a, b);
                col_src[q] = p;
            }
    }
    // Subtrees of the supernodes, for the passes below.
    subtree_first_.resize(ns);
    std::iota(subtree_first_.begin(), subtree_first_.end(), 0);
    std::vector<double> weight(ns, 0.0);
    for (std::size_t s = 0; s < ns; ++s) {
        const Supernode& S = sn[s];
        weight[s] += double(S.rows) + double(col_start[S.first + S.width] - col_start[S.first]);
        if (S.parent >= 0) {
            weight[S.parent] += weight[s];
            subtree_first_[S.parent] = std::min(subtree_first_[S.parent], subtree_first_[s]);
        }
    }
    // The supernode's columns, then the rows below them from its own entries
    // and its children's structures, into its place in row_list_; false (and
    // nothing written) when they are not the count the supernode was given.
    const auto structure = [&](std::size_t s, std::vector<int32_t>& mark, std::vector<int32_t>& below) {
        const Supernode& S = sn[s];
        const int32_t last = S.first + S.width - 1;
        below.clear();
        for (int32_t c = S.first; c <= last; ++c)
            for (int64_t q = col_start[c]; q < col_start[c + 1]; ++q) {
                const int32_t r = col_rows[q];
                if (r > last && mark[r] != int32_t(s)) {
                    mark[r] = int32_t(s);
                    below.push_back(r);
                }
            }
        for (int32_t k = child_begin_[s]; k < child_begin_[s + 1]; ++k) {
            const Supernode& C = sn[child_list_[k]];
            for (int64_t q = C.row_begin + C.width; q < C.row_begin + C.rows; ++q) {
                const int32_t r = row_list_[q];
                if (r > last && mark[r] != int32_t(s)) {
                    mark[r] = int32_t(s);
                    below.push_back(r);
                }
            }
        }
        if (int64_t(S.width) + int64_t(below.size()) != int64_t(S.rows)) return false;
        std::sort(below.begin(), below.end());
        int32_t* out = row_list_.data() + S.row_begin;
        for (int32_t c = S.first; c <= last; ++c) *out++ = c;
        std::copy(below.begin(), below.end(), out);
        return true;
    };
    {
        // Every front's row count is known by now (the supernodes were made
        // from the column counts): each front writes its own place, the
        // subtrees on the team, then the supernodes above them in order.
        int64_t total = 0;
        for (Supernode& S : sn) {
            S.row_begin = total;
            total += S.rows;
        }
        row_list_.assign(std::size_t(total), 0);
        double all = 0;
        for (std::size_t s = 0; s < ns; ++s)
            if (sn[s].parent < 0) all += weight[s];
        const double grain = all / (4.0 * threads);
        std::vector<char> heavy(ns, 0);
        std::vector<int32_t> tasks, top;
        for (int32_t s = int32_t(ns) - 1; s >= 0; --s) {
            const int32_t p = sn[std::size_t(s)].parent;
            if (p >= 0 && !heavy[std::size_t(p)]) continue;  // inside a task
            if (weight[std::size_t(s)] <= grain)
                tasks.push_back(s);
            else
                heavy[std::size_t(s)] = 1;
        }
        for (std::size_t s = 0; s < ns; ++s)
            if (heavy[s]) top.push_back(int32_t(s));
        bool exact = true;
        const long long count_tasks = static_cast<long long>(tasks.size());
#pragma omp parallel num_threads(threads) if (threads > 1) reduction(&& : exact)
        {
            std::vector<int32_t> mark(n, -1), below;
#pragma omp for schedule(dynamic, 1)
            for (long long t = 0; t < count_tasks; ++t) {
                const int32_t root = tasks[std::size_t(t)];
                for (int32_t s = subtree_first_[std::size_t(root)]; s <= root; ++s)
                    exact = structure(std::size_t(s), mark, below) && exact;
            }
        }
        std::vector<int32_t> mark(n, -1), below;
        for (int32_t s : top) exact = exact && structure(std::size_t(s), mark, below);
        // The supernodes were made from exact column counts; a structure of
        // another size would be a fault of this analysis, refused whole.
        if (!PLM_ASSERT_MSG(exact, "front rows == column count")) {
            clear();
            return false;
        }
    }

    // Assembly maps and the children's relative rows; factor offsets; work.
    // A supernode's columns are a run of columns, so its input entries are a
    // run of the entries by column: it assembles them in that order, and
    // the maps' runs follow from the counts. Each supernode then writes its
    // own runs, on the team.
    assembly_src_.swap(col_src);
    assembly_dst_.resize(assembly_src_.size());
    {
        int64_t room = 0;
        for (std::size_t s = 0; s < ns; ++s) {
            Supernode& S = sn[s];
            S.assembly_begin = col_start[S.first];
            for (int32_t k = child_begin_[s]; k < child_begin_[s + 1]; ++k) {
                Supernode& C = sn[child_list_[k]];
                C.relative_begin = room;
                room += C.rows - C.width;
            }
        }
        relative_.resize(std::size_t(room));
    }
    {
        const long long count_sn = static_cast<long long>(ns);
#pragma omp parallel num_threads(threads) if (threads > 1)
        {
            std::vector<int32_t> pos(n, -1);
#pragma omp for schedule(dynamic, 64)
            for (long long s = 0; s < count_sn; ++s) {
                const Supernode& S = sn[std::size_t(s)];
                for (int32_t k = 0; k < S.rows; ++k) pos[row_list_[S.row_begin + k]] = k;
                for (int32_t c = S.first; c < S.first + S.width; ++c)
                    for (int64_t q = col_start[c]; q < col_start[c + 1]; ++q)
                        assembly_dst_[q] = int64_t(pos[col_rows[q]]) + int64_t(c - S.first) * S.rows;
                for (int32_t k = child_begin_[s]; k < child_begin_[s + 1]; ++k) {
                    const Supernode& C = sn[child_list_[k]];
                    int32_t* rel = relative_.data() + C.relative_begin;
                    for (int64_t q = C.row_begin + C.width; q < C.row_begin + C.rows; ++q) *rel++ = pos[row_list_[q]];
                }
            }
        }
    }
    subtree_flops_.assign(ns, 0.0);
    {
        int64_t factor_size = 0;
        double flops = 0;
        std::size_t largest = 0;
        for (std::size_t s = 0; s < ns; ++s) {
            Supernode& S = sn[s];
            S.factor_begin = factor_size;
            factor_size += int64_t(S.rows) * S.width;
            largest = std::max<std::size_t>(largest, std::size_t(S.rows));
            double own = 0;
            for (int32_t j = 0; j < S.width; ++j) {
                const double below = double(S.rows - j - 1);
                own += 1 + 2 * below + below * below;
            }
            flops += own;
            subtree_flops_[s] += own;
            if (S.parent >= 0) subtree_flops_[S.parent] += subtree_flops_[s];
        }
        // Left unset: every factorisation writes all of it, and its threads
        // then fault the pages in, in parallel.
        factor_.reset(new double[std::size_t(factor_size)]);
        stats_.factor_entries = std::size_t(factor_size);
        stats_.flops = flops;
        stats_.largest_front = largest;
    }

    super_.swap(sn);
    perm_.swap(perm);
    n_ = n;
    stats_.n = n;
    stats_.supernodes = ns;
    plan();
    analysed_ = true;
    return true;
}

void SparseCholesky::factorise_front(int32_t s, Workspace& ws, const double* values, double shift,
                                     double pivot_floor) {
    const Supernode& S = super_[s];
    const int m = S.rows, w = S.width;
    const std::size_t ld = std::size_t(m);
    if (ws.front.size() < ld * ld) ws.front.resize(ld * ld);
    double* front = ws.front.data();
    for (int j = 0; j < m; ++j) std::fill(front + j * ld + j, front + (j + 1) * ld, 0.0);
    const int64_t assembly_end =
        s + 1 < int32_t(super_.size()) ? super_[s + 1].assembly_begin : int64_t(assembly_src_.size());
    for (int64_t q = S.assembly_begin; q < assembly_end; ++q) front[assembly_dst_[q]] += values[assembly_src_[q]];
    for (int j = 0; j < w; ++j) front[j * ld + j] += shift;

    // The children's updates, on the stack in child order, the last on top.
    for (int32_t k = child_begin_[s + 1] - 1; k >= child_begin_[s]; --k) {
        const int32_t c = child_list_[k];
        const Supernode& C = super_[c];
        const int mc = C.rows - C.width;
        if (mc == 0) continue;
        ws.top -= std::size_t(mc) * mc;
        const double* U = ws.stack.data() + ws.top;
        const int32_t* rel = relative_.data() + C.relative_begin;
        for (int j = 0; j < mc; ++j) {
            double* fj = front + std::size_t(rel[j]) * ld;
            const double* uj = U + std::size_t(j) * mc;
            for (int i = j; i < mc; ++i) fj[rel[i]] += uj[i];
        }
    }

    // Right-looking partial factorisation of the w pivot columns; what
    // remains below and right of them is the update for the parent.
    if (!front::factor_columns(front, m, m, w, pivot_floor, ws.replaced)) {
        ws.ok = false;
        return;
    }

    double* L = factor_.get() + S.factor_begin;
    std::copy(front, front + ld * w, L);
    const int mu = m - w;
    if (mu == 0 || S.parent < 0) return;
    double* U;
    if (task_root_[s]) {
        U = update_of(s);
    } else {
        const std::size_t need = ws.top + std::size_t(mu) * mu;
        if (ws.stack.size() < need) ws.stack.resize(need);
        U = ws.stack.data() + ws.top;
        ws.top = need;
    }
    for (int j = 0; j < mu; ++j)
        std::copy(front + (w + j) * ld + w + j, front + (w + j + 1) * ld, U + std::size_t(j) * mu + j);
}

bool SparseCholesky::factorise(const double* values, double shift, double pivot_floor) {
    factorised_ = false;
    stats_.replaced_pivots = 0;
    if (!analysed_ || !(pivot_floor > 0) || !std::isfinite(shift)) return false;

    // A small factorisation is its fronts in order on this thread; a large one
    // the graph of the plan on the team.
    const int threads = graph_.size() > 0 ? std::max(1, omp_get_max_threads()) : 1;
    workspaces_.resize(std::size_t(threads));
    for (Workspace& ws : workspaces_) {
        ws.top = 0;
        ws.replaced = 0;
        ws.ok = true;
    }
    // The BLAS runs on one thread throughout; the parallelism is ours.
    const int blas_threads = openblas_get_num_threads();
    openblas_set_num_threads(1);
    bool ok = true;
    if (graph_.size() == 0) {
        Workspace& ws = workspaces_[0];
        for (std::size_t k = 0; k < top_.size() && ws.ok; ++k) factorise_front(top_[k], ws, values, shift, pivot_floor);
        ok = ws.ok;
    } else {
        std::atomic<bool> failed{false};
        graph_.run(threads, [&](int32_t id) {
            // After a failure the remaining tasks only run out.
            if (failed.load(std::memory_order_relaxed)) return;
            Workspace& ws = workspaces_[threads > 1 ? std::size_t(omp_get_thread_num()) : 0];
            run_job(jobs_[std::size_t(id)], ws, values, shift, pivot_floor);
            if (!ws.ok) failed.store(true, std::memory_order_relaxed);
        });
        ok = !failed.load();
    }
    openblas_set_num_threads(blas_threads);
    std::size_t replaced = 0;
    for (const Workspace& ws : workspaces_) replaced += ws.replaced;
    stats_.replaced_pivots = replaced;
    factorised_ = ok;
    return ok;
}

void SparseCholesky::forward(int32_t s, double* w, double* t) const {
    const Supernode& S = super_[s];
    const double* L = factor_.get() + S.factor_begin;
    const std::size_t ld = std::size_t(S.rows);
    const int mu = S.rows - S.width;
    double* X = w + S.first;
    std::fill(t, t + mu, 0.0);
    for (int j = 0; j < S.width; ++j) {
        const double* lj = L + j * ld;
        const double xj = X[j] / lj[j];
        X[j] = xj;
        for (int i = j + 1; i < S.width; ++i) X[i] -= lj[i] * xj;
        const double* lb = lj + S.width;
        for (int i = 0; i < mu; ++i) t[i] += lb[i] * xj;
    }
}

void SparseCholesky::backward(int32_t s, double* w, double* t) const {
    const Supernode& S = super_[s];
    const double* L = factor_.get() + S.factor_begin;
    const std::size_t ld = std::size_t(S.rows);
    const int mu = S.rows - S.width;
    const int32_t* rows = row_list_.data() + S.row_begin + S.width;
    double* X = w + S.first;
    for (int i = 0; i < mu; ++i) t[i] = w[rows[i]];
    for (int j = S.width - 1; j >= 0; --j) {
        const double* lj = L + j * ld;
        const double sum = X[j] - front::dot(lj + S.width, t, mu) - front::dot(lj + j + 1, X + j + 1, S.width - j - 1);
        X[j] = sum / lj[j];
    }
}

void SparseCholesky::solve(double* x) const {
    if (!factorised_) return;
    std::vector<double>& w = work_;
    w.resize(n_);
    for (std::size_t k = 0; k < n_; ++k) w[k] = x[perm_[k]];
    const std::size_t largest = stats_.largest_front;

    // Forward, L z = x. Each subtree of the factorisation's tasks runs on its
    // own; what its fronts subtract from rows above it is summed per task and
    // applied afterwards in task order, then the top runs in order.
    const long long count = static_cast<long long>(roots_.size());
    if (count > 0) {
        root_sum_.resize(roots_.size());
#pragma omp parallel num_threads(int(std::min<long long>(count, omp_get_max_threads())))
        {
            std::vector<double> t(largest);
            std::vector<int32_t> pos(n_, -1);
#pragma omp for schedule(dynamic, 1)
            for (long long r = 0; r < count; ++r) {
                const int32_t root = roots_[r];
                const Supernode& R = super_[root];
                const int32_t end = R.first + R.width;  // columns of the subtree end here
                const int32_t* above = row_list_.data() + R.row_begin + R.width;
                const int ma = R.rows - R.width;
                for (int i = 0; i < ma; ++i) pos[above[i]] = i;
                std::vector<double>& sum = root_sum_[r];
                sum.assign(std::size_t(ma), 0.0);
                for (int32_t s = subtree_first_[root]; s <= root; ++s) {
                    forward(s, w.data(), t.data());
                    const Supernode& S = super_[s];
                    const int32_t* rows = row_list_.data() + S.row_begin + S.width;
                    for (int i = 0; i < S.rows - S.width; ++i) {
                        if (rows[i] < end)
                            w[rows[i]] -= t[i];
                        else
                            sum[pos[rows[i]]] += t[i];
                    }
                }
                for (int i = 0; i < ma; ++i) pos[above[i]] = -1;
            }
        }
        for (std::size_t r = 0; r < roots_.size(); ++r) {
            const Supernode& R = super_[roots_[r]];
            const int32_t* above = row_list_.data() + R.row_begin + R.width;
            for (std::size_t i = 0; i < root_sum_[r].size(); ++i) w[above[i]] -= root_sum_[r][i];
        }
    }
    std::vector<double>& t = below_;
    t.resize(largest);
    for (int32_t s : top_) {
        forward(s, w.data(), t.data());
        const Supernode& S = super_[s];
        const int32_t* rows = row_list_.data() + S.row_begin + S.width;
        for (int i = 0; i < S.rows - S.width; ++i) w[rows[i]] -= t[i];
    }

    // Backward, L^T y = z: the top in reverse, then the subtrees, which only
    // read the rows above them.
    for (std::size_t k = top_.size(); k-- > 0;) backward(top_[k], w.data(), t.data());
    if (count > 0) {
#pragma omp parallel num_threads(int(std::min<long long>(count, omp_get_max_threads())))
        {
            std::vector<double> tt(largest);
#pragma omp for schedule(dynamic, 1)
            for (long long r = 0; r < count; ++r) {
                const int32_t root = roots_[r];
                for (int32_t s = root; s >= subtree_first_[root]; --s) backward(s, w.data(), tt.data());
            }
        }
    }
    for (std::size_t k = 0; k < n_; ++k) x[perm_[k]] = w[k];
}

}  // namespace plm
