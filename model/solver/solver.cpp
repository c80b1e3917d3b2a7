// The projection solver: turns the requested motion into a displacement that
// keeps the linearised conditions, then a short line search on the true residual.
#include "model/solver/solver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <new>
#include <omp.h>
#include <thread>

#include "core/messages.h"
#include "linalg/blas.h"
#include "linalg/cgls.h"
#include "model/change.h"
#include "model/consistency.h"
#include "model/constraints/constraint_set.h"
#include "model/constraints/length_rows.h"
#include "model/geometry.h"
#include "model/model.h"
#include "model/numbering.h"
#include "model/solver/actuation_rows.h"
#include "model/solver/gradient.h"
#include "model/solver/length_jacobian.h"
#include "model/solver/line_search.h"

namespace plm {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

bool all_finite(const Vector& v) {
    for (double x : v.data)
        if (!std::isfinite(x)) return false;
    return true;
}

// Squared norm of the residual, with a non-finite sum read as +infinity so that
// a NaN probe never wins a comparison.
double checked_norm2(const Vector& r) {
    const double m = r.row > 0 ? r.dot(r) : 0.0;
    return std::isfinite(m) ? m : HUGE_VAL;
}

// Below this much work (about a millisecond) the factorisation is made in
// the solve, after the motion.
constexpr double kFactoriseBesideFlops = 2e7;

const char* const kSizeText = "X.size() == model->constraintlist.begin()->super.size() + model->n_var";

bool unknowns_sized(const Model& m, const Vector& X) {
    const size_t super_size = m.constraintlist.empty() ? 0 : m.constraintlist.front().super.size();
    return PLM_ASSERT_MSG(X.row == super_size + m.n_var, kSizeText);
}

}  // namespace

void Solver::reset() {
    // Fresh objects, so the storage is freed and not only zeroed.
    X = Vector();
    motion = Vector();
    residual = Vector();
    spring_sum = Matrix();
    jacobian.clear();
    scratch_.clear();
    rows_from_ = RowsBuiltFrom{};
}

void Solver::set_model(Model* m) {
    if (!PLM_ASSERT(m != nullptr)) return;
    assign_ids(*m);
    model = m;
    rows_from_ = RowsBuiltFrom{};
}

void Solver::assemble() {
    Model& m = *model;
    // set_constraints ends by renumbering: every id below is current. The rows
    // of the last write-back serve as long as nothing they read has changed.
    if (!rows_current()) {
        const Clock::time_point t_rows = Clock::now();
        set_constraints(m);
        collect_elements(m, scratch_.elements);
        last_step_times.rows = seconds_since(t_rows);
    }
    const ElementArrays& a = elements();
    const uint64_t rows = m.n_con;
    bool& filled = scratch_.residual_filled;
    filled = false;
    scratch_.rebuilt_since_assembly = false;
    const uint64_t cols = m.n_var;
    residual.resize(rows);
    X.resize(cols);
    motion.resize(cols);

    for (const Vert* v : a.verts) {
        if (v->id_var < 0) continue;
        // Welded vertices share their representative's unknowns; its position
        // is the one they start from.
        if (v->rep == v || v->rep == nullptr)
            for (int i = 0; i < 3; ++i) X[v->id_var + i] = v->pos(i);
        if (v->xy.id_var >= 0) {
            X[v->xy.id_var] = v->xy.x;
            X[v->xy.id_var + 1] = v->xy.y;
        }
    }
    if (has_edge_unknowns(m))
        for (const Edge* e : a.edges)
            if (e->id_var >= 0) X[e->id_var] = e->force_density;
    if (m.support_load.id_var >= 0) X[m.support_load.id_var] = m.support_load.value;

    // The Jacobian before the motion: a new pattern's analysis for the exact
    // projection then runs beside the fold actuation, which reads neither.
    const Clock::time_point t_jacobian = Clock::now();
    if (residual.row > 0 && motion.row > 0 && !m.constraintlist.empty()) {
        // Row by row into the emptied Jacobian, entries summed in the order
        // written, the rows written on the OpenMP team: the same matrix as
        // the rows added one after the other.
        auto& equality = m.constraintlist.front().equality;
        std::vector<Constraint*>& by_id = scratch_.rows_by_id;
        by_id.assign(rows, nullptr);
        // Whether the ids follow the list order, as fill_residual reads them.
        bool in_order = equality.size() == rows;
        int64_t k = 0;
        for (Constraint& c : equality) {
            in_order = in_order && c.id == k++;
            if (!PLM_ASSERT_MSG(c.id >= 0 && uint64_t(c.id) < rows,
                                "(Trans?A.get_col():A.get_row()) > size_t(con->get_id())"))
                continue;
            PLM_ASSERT_MSG(by_id[size_t(c.id)] == nullptr, "one row per id");
            by_id[size_t(c.id)] = &c;
        }
        // Zeros kept: the pattern, and with it the factorisation's analysis,
        // stands while only the positions move.
        LengthJacobianRefill& lengths = scratch_.length_jacobian;
        if (!lengths.refill(jacobian, m, a, by_id, rows_generation_)) {
            const bool refilled = jacobian.assign_rows_kept(rows, cols, [&by_id](std::size_t r, GradientRow& row) {
                if (by_id[r]) add_gradient(row, *by_id[r], true);
            });
            // The pattern stood: the rows' ends are noted for the next refill
            // when every row is a squared length.
            if (refilled && in_order)
                lengths.plan(m, a, by_id, rows_generation_);
            else
                lengths.forget();
        }
        if (in_order) {
            fill_residual(by_id);
            take_length_rows(by_id);
            filled = true;
        } else {
            fill_residual(equality);
            scratch_.lengths_alone = false;
        }
    } else {
        jacobian.reset(rows, cols);
        scratch_.lengths_alone = false;
    }
    last_step_times.jacobian = seconds_since(t_jacobian);

    // The step projects by the exact solver unless it is held to one
    // iteration. The factorisation it needs (after the analysis of a new
    // pattern) reads the Jacobian alone, so it is made now, on a thread of
    // its own (its result does not depend on the threads), while this one
    // builds the motion: the factorisation is arithmetic, the actuation's
    // solve mostly memory traffic, and each goes about as fast on part of the
    // team. A new pattern's analysis is mostly one thread's work and outlasts
    // the motion, which then keeps the whole team. A small factorisation
    // costs less than a thread and its team started for it, and on one thread
    // nothing is gained: then only an analysis goes beside the motion. The
    // thread is joined, and
    // this thread's team restored, before the motion's end or its error
    // leaves this function.
    struct TeamRestore {
        int threads = omp_get_max_threads();
        ~TeamRestore() { omp_set_num_threads(threads); }
    } team;
    std::jthread ahead;
    const LeastNormSolver& exact = scratch_.least_norm;
    const bool analyse = rows > 0 && jacobian.is_packed() && exact.needs_analysis(jacobian.csr());
    const bool large = exact.cholesky().stats().flops >= kFactoriseBesideFlops;
    if (max_iteration > 1 && rows > 0 && jacobian.is_packed() && (analyse || (large && team.threads > 1))) {
        const int beside = analyse ? team.threads : std::max(1, team.threads * 3 / 8);
        if (!analyse) omp_set_num_threads(team.threads - beside);
        ahead = std::jthread([this, beside] {
            omp_set_num_threads(beside);
            try {
                scratch_.least_norm.factorise_ahead(jacobian.csr(), jacobian.csr_transposed());
            } catch (...) {
                // Out of memory, say: the solve starts again on the step's
                // own thread, where an error is reported.
                scratch_.least_norm.forget();
            }
        });
    }
    build_motion();
}

namespace {

// Switches whose rows come and go, or read more than lengths, as the
// positions move: with any of them on, a probe rebuilds the rows. Without
// lock_lengths the angle families (and their corner guards) are built.
bool rows_may_change_with_positions(const Model& m) {
    using Opt = ConstraintOptions;
    const auto& o = m.option;
    if (!o[Opt::lock_lengths]) return true;
    for (int i : {Opt::tensegrity, Opt::overfold, Opt::follow_mv, Opt::strict_mv, Opt::gravity, Opt::bending,
                  Opt::shaky, Opt::second_order, Opt::area_minimize, Opt::planar, Opt::fix_intrinsic_angle})
        if (o[i]) return true;
    return o[Opt::avoid_thin] && m.thin_limit != 0;
}

}  // namespace

void Solver::take_length_rows(const std::vector<Constraint*>& rows) {
    std::vector<std::array<int, 2>>& ends = scratch_.probe_ends;
    std::vector<double>& rest = scratch_.probe_rest;
    scratch_.lengths_alone = false;
    if (rows.empty() || motion.row == 0 || rows.size() != residual.row || rows_may_change_with_positions(*model))
        return;
    ends.resize(rows.size());
    rest.resize(rows.size());
    const std::int64_t n = std::int64_t(rows.size());
    bool all = true;
#pragma omp parallel for schedule(static) reduction(&& : all) if (n > 8192)
    for (std::int64_t r = 0; r < n; ++r) {
        const Constraint* c = rows[std::size_t(r)];
        const Edge* e = c ? only_length_term(*c) : nullptr;
        // The length a full update leaves in e is its facet's measure of
        // it, or, without a facet, that of its pair's facet.
        const Edge* side = e == nullptr ? nullptr : e->face ? e : e->pair;
        bool ok = side != nullptr && e->rest_length > 0 && side->face != nullptr &&
                  (side == e || side->pair == e) && side->face->measures_side(side);
        // A probe reads the ends' positions straight from X, where the
        // write-back takes them from.
        const Vert* head = ok ? side->vert : nullptr;
        const Vert* tail = ok ? side->facet_tail() : nullptr;
        ok = ok && head->id_var >= 0 && tail->id_var >= 0;
        if (!ok) all = false;
        ends[std::size_t(r)] = ok ? std::array<int, 2>{head->id_var, tail->id_var} : std::array<int, 2>{-1, -1};
        rest[std::size_t(r)] = ok ? e->rest_length : 0.0;
    }
    scratch_.lengths_alone = all;
}

bool Solver::evaluate_lengths() {
    if (!scratch_.lengths_alone) return false;
    Model& m = *model;
    if (!unknowns_sized(m, X)) return false;
    // The positions stay as they are until the write-back: a probe measures
    // the sides in X itself, with the arithmetic of the facet's update.
    // Nothing in a step between the assembly, which found every side
    // measurable, and here writes the mesh.
    const std::vector<std::array<int, 2>>& ends = scratch_.probe_ends;
    const std::vector<double>& rest = scratch_.probe_rest;
    const std::int64_t n = std::int64_t(ends.size());
    residual.resize(ends.size());
    const double* x = X.data.data();
#pragma omp parallel for schedule(static) if (n > 8192)
    for (std::int64_t r = 0; r < n; ++r) {
        const int h = ends[std::size_t(r)][0], t = ends[std::size_t(r)][1];
        const vector3dT<double> side = vector3dT<double>(x[h], x[h + 1], x[h + 2]) -
                                       vector3dT<double>(x[t], x[t + 1], x[t + 2]);
        residual[std::size_t(r)] = length_row_value(Edge::side_length(side), rest[std::size_t(r)]);
    }
    residual_norm2 = residual.dot(residual);
    return true;
}

void Solver::update_residual() {
    Model& m = *model;
    assign_ids(m);
    if (m.constraintlist.empty()) {
        unknowns_sized(m, X);
        residual.resize(m.n_con);
        residual_norm2 = residual.row > 0 ? residual.dot(residual) : 0.0;
        return;
    }
    fill_residual(m.constraintlist.front().equality);
}

void Solver::fill_residual(const std::list<Constraint>& rows) {
    unknowns_sized(*model, X);
    residual.resize(rows.size());
    if (residual.row > 0 && motion.row > 0) {
        size_t k = 0;
        for (const Constraint& c : rows) residual[k++] = c.value;
    }
    residual_norm2 = residual.row > 0 ? residual.dot(residual) : 0.0;
}

void Solver::fill_residual(const std::vector<Constraint*>& rows) {
    unknowns_sized(*model, X);
    residual.resize(rows.size());
    if (residual.row > 0 && motion.row > 0) {
        const std::int64_t n = std::int64_t(rows.size());
#pragma omp parallel for schedule(static) if (n > 8192)
        for (std::int64_t r = 0; r < n; ++r)
            residual[std::size_t(r)] = rows[std::size_t(r)] ? rows[std::size_t(r)]->value : 0.0;
    }
    residual_norm2 = residual.row > 0 ? residual.dot(residual) : 0.0;
}

void Solver::build_motion() {
    add_spring_motion();
    add_actuation_motion();
    const ElementArrays& a = elements();
    for (const Vert* v : a.verts) {
        if (v->id_var < 0) continue;
        for (int i = 0; i < 3; ++i) motion[v->id_var + i] += v->force(i);
    }
    for (const Edge* e : a.primary)
        if (e->id_var >= 0) motion[e->id_var] += e->force;
}

void Solver::add_spring_motion() {
    Model& m = *model;
    const ElementArrays& a = elements();
    bool sized = false;
    bool any = false;
    for (const Edge* e : a.primary) {
        if (e->spring.x == 0 && e->spring.y == 0 && e->spring.z == 0) continue;
        const int h = e->vert->id_var, t = e->pair->vert->id_var;
        if (h < 0 || t < 0) continue;
        if (!sized) {
            spring_sum.resize(m.n_var, 3);
            sized = true;
        }
        for (int i = 0; i < 3; ++i) {
            spring_sum(h, i) += e->spring(i);
            spring_sum(t, i) -= e->spring(i);
        }
        any = true;
    }
    // Without springs every sum is +0 and adding it changes nothing.
    if (!any) return;
    for (const Vert* v : a.verts) {
        if (v->id_var < 0) continue;
        for (int i = 0; i < 3; ++i) motion[v->id_var + i] += spring_sum(v->id_var, i);
    }
}

void Solver::add_actuation_motion() {
    Model& m = *model;
    PLM_ASSERT_MSG(2 * m.get_n_edge_all() == m.edgelist.size(),
                   "2*this->get_n_edge_all() == this->edgelist.size()");
    PLM_ASSERT_MSG(m.get_n_edge_half() == m.edgelist.size(),
                   "this->get_n_edge_half() == this->edgelist.size()");
    PLM_ASSERT_MSG((size_t)m.get_n_edge_in() <= m.edgelist.size(),
                   "(size_t)this->get_n_edge_in() <= this->edgelist.size()");
    PLM_ASSERT_MSG(m.get_n_face_all() == m.facelist.size(),
                   "this->get_n_face_all() == this->facelist.size()");
    PLM_ASSERT_MSG(m.get_n_vert_all() == m.vertlist.size(),
                   "this->get_n_vert_all() == this->vertlist.size()");
    PLM_ASSERT_MSG(m.get_n_vert_in() + m.get_n_vert_out() == m.vertlist.size(),
                   "this->get_n_vert_in() + this->get_n_vert_out() == this->vertlist.size()");

    // Fold rows first (one per interior edge), then one length row per edge.
    const ElementArrays& a = elements();
    const uint64_t n_fold = m.n_edge_in;
    const uint64_t n_rows = n_fold + m.n_edge_all;
    bool any = false;
    for (const Edge* e : a.primary) {
        if (!e->boundary && e->fold_increment != 0) {
            any = true;
            break;
        }
    }
    if (!any) return;

    const Clock::time_point t0 = Clock::now();
    // Zeroed in the storage of the last step: fresh pages cost more on a
    // large model than the loops that fill them.
    Vector& b = scratch_.actuation_rhs;
    b.resize(n_rows);
    const double hm = get_harmonic_mean_length(a);
    const double H = 4.0 / (hm < 1e-4 ? 1e-4 : hm);
    // Fold row k is the k-th primary interior half; length row n_fold + k
    // the k-th primary half. Rows past either list stay empty.
    // The boundary marks are fetched on the team (each a wait for memory on
    // a large model), the list is then made from them in order.
    std::vector<const Edge*>& fold_edges = scratch_.fold_edges;
    std::vector<unsigned char>& interior = scratch_.interior;
    const std::int64_t n_primary = std::int64_t(a.primary.size());
    interior.resize(a.primary.size());
#pragma omp parallel for schedule(static) if (n_primary > 32768)
    for (std::int64_t k = 0; k < n_primary; ++k) interior[std::size_t(k)] = !a.primary[std::size_t(k)]->boundary;
    fold_edges.clear();
    for (std::size_t k = 0; k < a.primary.size() && fold_edges.size() < n_fold; ++k)
        if (interior[k]) fold_edges.push_back(a.primary[k]);
    const std::int64_t n_folds = std::int64_t(fold_edges.size());
    bool faced = true;
#pragma omp parallel for schedule(static) reduction(&& : faced) if (n_folds > 32768)
    for (std::int64_t k = 0; k < n_folds; ++k) {
        const Edge* e = fold_edges[std::size_t(k)];
        b[std::size_t(k)] = e->fold_increment;
        if (e->face == nullptr) faced = false;
    }
    // Reported here, on the calling thread; such rows are left empty below.
    if (!faced)
        for (const Edge* e : fold_edges) PLM_ASSERT_MSG(e->face != nullptr, "edge->face != nullptr");
    const std::size_t n_length = std::min<std::size_t>(a.primary.size(), m.n_edge_all);
    SparseMatrix& M = scratch_.actuation;
    const ActuationRows rows{a, fold_edges, n_fold, n_length, H};
    // From the values alone while the pattern and the numbering stand, else
    // refilled in place while the rows write the same columns.
    const bool same_shape = M.get_row() == n_rows && M.get_col() == m.n_var;
    if (!same_shape || !scratch_.actuation_refill.refill(M, m, rows)) {
        const bool refilled = M.assign_rows_kept(n_rows, m.n_var, [&](std::size_t r, GradientRow& row) {
            if (r < n_fold) {
                if (r >= fold_edges.size()) return;
                const Edge* e = fold_edges[r];
                // Flat edges are actuated softly: they should follow, not lead.
                const double K = e->type == edge_flat ? 0.2 : 1.0;
                if (e->face != nullptr) plm::add_fold_gradient(row, e, K, true);
                return;
            }
            if (r - n_fold >= n_length) return;
            const Edge* e = a.primary[r - n_fold];
            for (const Edge* half : {e, static_cast<const Edge*>(e->pair)}) {
                const int h = half->vert->id_var;
                if (h < 0) continue;
                for (int i = 0; i < 3; ++i) row.emplace_back(h + i, H * half->dir(i));
            }
        });
        // The pattern stood: what the rows read is noted for the next refill.
        if (refilled)
            scratch_.actuation_refill.plan(m, rows);
        else
            scratch_.actuation_refill.forget();
    }
    const Clock::time_point t_solve = Clock::now();
    Vector& x = scratch_.actuation_x;
    x.resize(m.n_var);
    solve_cgls_sparse(x, M, b, 1e-4, 16);
    motion.axpby(x, 1.0, 1.0);
    last_step_times.actuation_solve = seconds_since(t_solve);
    last_step_times.actuation = seconds_since(t0);
}

double Solver::step_limit_factor(const Vector& d) const {
    const Model& m = *model;
    // Only force densities are limited; without them the walk finds nothing.
    if (!has_edge_unknowns(m)) return 1.0;
    double vmin = 0;
    for (const Edge& e : m.edgelist) {
        if (e.id_var < 0 || !e.vert || !e.pair || !e.pair->vert) continue;
        const int h = e.vert->id_var, t = e.pair->vert->id_var;
        if (h < 0 || t < 0 || !(e.length > 0)) continue;
        const vector3dT<double> dd(d[h] - d[t], d[h + 1] - d[t + 1], d[h + 2] - d[t + 2]);
        const double v = e.dir.dot(dd) / e.length;
        if (v < vmin) vmin = v;
    }
    return vmin < -0.8 ? -0.8 / vmin : 1.0;
}

void Solver::store_unknowns() {
    Model& m = *model;
    // Every vertex writes only itself: on the team, as many at once as the
    // memory serves.
    const std::vector<Vert*>& verts = elements().verts;
    const std::int64_t n = std::int64_t(verts.size());
#pragma omp parallel for schedule(static) if (n > 32768)
    for (std::int64_t k = 0; k < n; ++k) {
        Vert* v = verts[std::size_t(k)];
        if (v->id_var < 0) continue;
        v->pos = vector3dT<double>(X[v->id_var], X[v->id_var + 1], X[v->id_var + 2]);
        if (v->xy.id_var >= 0) {
            v->xy.x = X[v->xy.id_var];
            v->xy.y = X[v->xy.id_var + 1];
        }
    }
    // Only the switches that number force densities give edges unknowns; a
    // walk over every half-edge would find none otherwise.
    for (Edge& e : m.edgelist) {
        if (!has_edge_unknowns(m)) break;
        if (e.id_var < 0) continue;
        PLM_ASSERT_MSG(!m.constraintlist.empty(), "!model->constraintlist.empty()");
        if (e.pair) e.pair->force_density = X[e.id_var];
        e.force_density = X[e.id_var];
    }
    if (m.support_load.id_var >= 0) m.support_load.value = X[m.support_load.id_var];
}

bool Solver::write_back() {
    Model& m = *model;
    if (!unknowns_sized(m, X)) return false;
    store_unknowns();
    positions_changed(m, elements());
    if (refresh_length_rows()) {
        // The same rows with new values.
        note_rows_current();
        return true;
    }
    rebuild_rows();
    number_rows(m);
    note_rows_built();
    return true;
}

bool Solver::refresh_length_rows() {
    scratch_.residual_filled = false;
    // The records of the assembly stand as long as no probe rebuilt them.
    std::vector<Constraint*>& by_id = scratch_.rows_by_id;
    if (!scratch_.lengths_alone || scratch_.rebuilt_since_assembly || by_id.size() != scratch_.probe_ends.size())
        return false;
    // What the rebuild would do besides the rows.
    clear_edge_flags(elements());
    // The same rows with the values a rebuild would give them, in place.
    const std::int64_t n = std::int64_t(by_id.size());
#pragma omp parallel for schedule(static) if (n > 8192)
    for (std::int64_t r = 0; r < n; ++r) {
        Constraint& c = *by_id[std::size_t(r)];
        const Edge& e = *c.p_elsq.front();
        c.value = length_row_value(e.length, e.rest_length);
    }
    fill_residual(by_id);
    scratch_.residual_filled = true;
    return true;
}

void Solver::rebuild_rows() {
    ++rows_generation_;
    Model& m = *model;
    // Of the loop rebuild only its clearing of the edge flags can matter to
    // the builders. The rows stay unnumbered; the residual takes them in list
    // order, which is the order of their ids.
    const ElementArrays& a = elements();
    clear_edge_flags(a);
    build_constraint_set(m, empty_constraint_set(m), m.option, &a.primary);
}

const ElementArrays& Solver::elements() {
    Model& m = *model;
    if (!scratch_.elements.current_for(m)) collect_elements(m, scratch_.elements);
    return scratch_.elements;
}

bool Solver::rows_current() const {
    const Model& m = *model;
    return rows_from_.valid && !m.constraintlist.empty() && rows_from_.topology == m.revision.topology &&
           rows_from_.geometry == m.revision.geometry && rows_from_.conditions == m.revision.conditions &&
           rows_from_.options == m.option;
}

void Solver::note_rows_built() {
    ++rows_generation_;
    note_rows_current();
}

void Solver::note_rows_current() {
    const Model& m = *model;
    rows_from_ = {true, m.revision.topology, m.revision.geometry, m.revision.conditions, m.option};
}

void Solver::evaluate_residual() {
    if (evaluate_lengths()) return;
    scratch_.rebuilt_since_assembly = true;
    Model& m = *model;
    if (!unknowns_sized(m, X)) return;
    store_unknowns();
    positions_changed(m, elements());
    rebuild_rows();
    fill_residual(m.constraintlist.back().equality);
}

bool Solver::step() {
    const Clock::time_point t_start = Clock::now();
    last_step_times = StepTimes{};
    // The length rows noted by the assembly serve this step only: a
    // write-back outside it may follow any edit.
    struct EndOfStep {
        bool& lengths_alone;
        ~EndOfStep() { lengths_alone = false; }
    } end_of_step{scratch_.lengths_alone};
    try {
        assemble();
    } catch (const std::bad_alloc& e) {
        message("bad alock\n%s\n", e.what());
        return false;
    }
    // The ids are those of the assembly's rebuild.
    if (!model->constraintlist.empty() && !scratch_.residual_filled)
        fill_residual(model->constraintlist.front().equality);
    double m = residual.row > 0 ? residual.dot(residual) : 0.0;
    last_step_times.assemble = seconds_since(t_start);
    last_step_times.lengths_alone = scratch_.lengths_alone;

    // A non-finite motion or residual has no sound projection; moving by it
    // would spread NaN into every position.
    if (!all_finite(motion) || !std::isfinite(m)) {
        message("step refused: motion or residual not finite\n");
        return false;
    }

    if (residual.row == 0) {
        X.axpby(motion, 1.0, 1.0);
        write_back();
        last_step_times.total = seconds_since(t_start);
        return true;
    }
    if (m == 0 && motion.dot(motion) == 0) {
        last_step_times.total = seconds_since(t_start);
        return true;
    }

    // The correction starts from the requested motion: CGLS then returns
    // about motion - J+(J motion + r), the motion projected onto the
    // linearised conditions. From zero, a model at rest would never move.
    const Clock::time_point t_solve = Clock::now();
    Vector b(residual.row);
    b.axpby(residual, -1.0, 0.0);
    Vector d = motion;
    const double tol = std::max(1e-4 * m, precision);
    const std::size_t kmax = std::size_t(std::max(max_iteration, 0));
    // The exact least-norm correction, which conjugate gradients only
    // approach. A step held to one iteration (Ctrl) keeps conjugate
    // gradients, and so does a system the factorisation refuses.
    if (kmax > 1 && scratch_.least_norm.solve(d, jacobian, b, tol)) {
        last_step_times.factorisations = scratch_.least_norm.report().solved ? 1 : 0;
        last_step_times.exact = scratch_.least_norm.report();
    } else {
        d = motion;
        last_step_times.iterations = solve_cgls_sparse(d, jacobian, b, tol, kmax);
    }
    last_step_times.least_squares = seconds_since(t_solve);
    if (!all_finite(d)) {
        message("step refused: correction not finite\n");
        return false;
    }

    if (limit_step) {
        const double s = step_limit_factor(d);
        if (s < 1) {
            cblas_dscal(blasint(d.row), s, d.data.data(), 1);
            cblas_dscal(blasint(motion.row), s, motion.data.data(), 1);
            message("step size limited.\n");
        }
    }

    // Until the search ends only residuals are needed: each point gets its
    // geometry and conditions, and the full write-back runs once, at the
    // chosen point.
    X.axpby(d, 1.0, 1.0);
    evaluate_residual();
    if (residual.row == 0) {
        // No search: the probe's rows, numbered, are the write-back's.
        number_rows(*model);
        note_rows_built();
        last_step_times.total = seconds_since(t_start);
        return true;
    }

    {
        const Clock::time_point t_search = Clock::now();
        last_step_times.probes = line_search(X, d, checked_norm2(residual), [this] {
            evaluate_residual();
            return ProbeValue{checked_norm2(residual), residual.row};
        });
        last_step_times.line_search = seconds_since(t_search);
    }
    const Clock::time_point t_final = Clock::now();
    write_back();
    if (!scratch_.residual_filled) fill_residual(model->constraintlist.front().equality);
    last_step_times.line_search += seconds_since(t_final);
    last_step_times.total = seconds_since(t_start);
    return true;
}

}  // namespace plm
