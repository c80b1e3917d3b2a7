// The projection step: turn the requested motion into a displacement that keeps
// the linearised conditions, then a short line search on the true residual.
#include <cmath>
#include <cstdio>
#include <new>

#include "gradient.h"
#include "plimesh.h"
#include "solver.h"

using plm::Edge;
using plm::Vert;

namespace {

bool all_finite(const Vector& v) {
    for (double x : v.data)
        if (!std::isfinite(x)) return false;
    return true;
}

// Squared norm of the residual, with a non-finite sum read as +infinity so that
// a NaN probe never wins a comparison.
double checked_norm2(const Vector& r) {
    const double m = r.dot(r);
    return std::isfinite(m) ? m : HUGE_VAL;
}

// Primary half: head id smaller than tail id, both numbered.
bool is_primary(const Edge& e) { return e.primary_sign() > 0; }

}  // namespace

void Solver::assemble() {
    plm::Model& m = *model;
    // The conditions come first because the numbering counts them: n_con and n_var, read just
    // below, size the residual and the Jacobian.
    m.set_constraints();
    m.assign_ids();
    const uint64_t rows = m.n_con;
    const uint64_t cols = m.n_var;
    jacobian.reset(rows, cols);
    residual.resize(rows);
    X.resize(cols);
    // The motion builders only add to this vector and never clear it, so they rely on resize
    // leaving zeros.
    motion.resize(cols);

    for (Vert& v : m.vertlist) {
        // Only a vertex that is its own rep loads the unknowns, while write_back hands them to
        // each numbered vertex. Where several vertices carry the same numbers, the rep's position
        // decides for all of them.
        if (v.id_var < 0 || v.rep != &v) continue;
        for (int i = 0; i < 3; ++i) X[v.id_var + i] = v.pos(i);
        if (v.xy.id_var >= 0) {
            X[v.xy.id_var] = v.xy.x;
            X[v.xy.id_var + 1] = v.xy.y;
        }
    }
    for (Edge& e : m.edgelist)
        if (e.id_var >= 0) X[e.id_var] = e.force_density;
    if (m.support_load.id_var >= 0) X[m.support_load.id_var] = m.support_load.value;

    build_motion();

    if (residual.row > 0 && motion.row > 0 && !m.constraintlist.empty()) {
        for (const plm::Constraint& c : m.constraintlist.front().equality)
            plm::add_gradient(jacobian, &c, false);
        update_residual();
    }
}

// Copies the values the conditions already hold without recomputing them, so after a change of
// position set_constraints has to run first, as it does in write_back.
void Solver::update_residual() {
    plm::Model& m = *model;
    m.assign_ids();
    const size_t super_size = m.constraintlist.empty() ? 0 : m.constraintlist.front().super.size();
    PLM_ASSERT_MSG(X.row == super_size + m.n_var,
                   "X.size() == model->constraintlist.begin()->super.size() + model->n_var");
    residual.resize(m.n_con);
    if (residual.row > 0 && motion.row > 0 && !m.constraintlist.empty()) {
        for (const plm::Constraint& c : m.constraintlist.front().equality) {
            if (c.id >= 0 && uint64_t(c.id) < residual.row) residual[c.id] = c.value;
        }
    }
    residual_norm2 = residual.row > 0 ? residual.dot(residual) : 0.0;
}

void Solver::build_motion() {
    add_spring_motion();
    add_actuation_motion();
    plm::Model& m = *model;
    for (Vert& v : m.vertlist) {
        if (v.id_var < 0) continue;
        for (int i = 0; i < 3; ++i) motion[v.id_var + i] += v.force(i);
    }
    // The force density is one unknown for both halves, so only the primary half adds its force;
    // adding both would count the edge twice.
    for (Edge& e : m.edgelist)
        if (e.id_var >= 0 && is_primary(e)) motion[e.id_var] += e.force;
}

void Solver::add_spring_motion() {
    plm::Model& m = *model;
    spring_sum.resize(m.n_var, 3);
    bool any = false;
    for (Edge& e : m.edgelist) {
        if (!is_primary(e)) continue;
        if (e.spring.x == 0 && e.spring.y == 0 && e.spring.z == 0) continue;
        const int h = e.vert->id_var, t = e.pair->vert->id_var;
        if (h < 0 || t < 0) continue;
        for (int i = 0; i < 3; ++i) {
            // The two ends get opposite pulls, so a spring adds no net translation. Rows are
            // addressed by id_var itself, hence n_var rows and not one per vertex.
            spring_sum(h, i) += e.spring(i);
            spring_sum(t, i) -= e.spring(i);
        }
        any = true;
    }
    if (!any) return;
    for (Vert& v : m.vertlist) {
        if (v.id_var < 0) continue;
        for (int i = 0; i < 3; ++i) motion[v.id_var + i] += spring_sum(v.id_var, i);
    }
}

void Solver::add_actuation_motion() {
    plm::Model& m = *model;
    PLM_ASSERT(2 * m.get_n_edge_all() == m.edgelist.size());
    PLM_ASSERT(m.get_n_edge_half() == m.edgelist.size());
    PLM_ASSERT((size_t)m.get_n_edge_in() <= m.edgelist.size());
    PLM_ASSERT(m.get_n_face_all() == m.facelist.size());
    PLM_ASSERT(m.get_n_vert_all() == m.vertlist.size());
    PLM_ASSERT(m.get_n_vert_in() + m.get_n_vert_out() == m.vertlist.size());

    const uint64_t n_fold = m.n_edge_in;
    // Fold rows come first, then one length row per edge: with 5 interior edges out of 9, rows 0
    // to 4 are folds and 5 to 13 lengths. The length rows keep a zero right-hand side, which asks
    // for unchanged lengths.
    const uint64_t n_rows = n_fold + m.n_edge_all;
    Vector b(n_rows);
    bool any = false;
    {
        uint64_t fold_row = 0;
        for (Edge& e : m.edgelist) {
            if (!is_primary(e)) continue;
            if (!e.boundary) {
                if (fold_row < n_fold) b[fold_row] = e.fold_increment;
                if (e.fold_increment != 0) any = true;
                ++fold_row;
            }
        }
    }
    if (!any) return;

    double hm = m.get_harmonic_mean_length();
    // Length rows weigh more in a finer mesh: a mean length of 2 gives 4 / 2 = 2, one of 0.1 gives
    // 40. The floor of 1e-4 caps the weight at 40000 and avoids a division by zero.
    const double H = 4.0 / (hm < 1e-4 ? 1e-4 : hm);
    SparseMatrix M(n_rows, m.n_var);
    // This walk must meet the primary edges in the same order as the one above, or a fold gradient
    // would be paired with another edge's increment.
    uint64_t fold_row = 0, length_row = n_fold;
    for (Edge& e : m.edgelist) {
        if (!is_primary(e)) continue;
        if (!e.boundary) {
            const double K = e.type == plm::edge_flat ? 0.2 : 1.0;
            PLM_ASSERT(e.face != nullptr);
            plm::add_fold_gradient(M, fold_row, &e, K);
            ++fold_row;
        }
        for (const Edge* half : {static_cast<const Edge*>(&e), static_cast<const Edge*>(e.pair)}) {
            const int h = half->vert->id_var;
            if (h < 0) continue;
            for (int i = 0; i < 3; ++i) M.add(length_row, h + i, H * half->dir(i));
        }
        ++length_row;
    }
    Vector x(m.n_var);
    // At most 16 iterations: the result may be rough, since it only adds to the wanted motion,
    // which step still projects.
    solve_cgls_sparse(x, M, b, 1e-4, 16);
    motion.axpby(x, 1.0, 1.0);
}

double Solver::step_limit_factor(const Vector& d) const {
    const plm::Model& m = *model;
    double vmin = 0;
    for (const Edge& e : m.edgelist) {
        if (e.id_var < 0 || !e.vert || !e.pair || !e.pair->vert) continue;
        const int h = e.vert->id_var, t = e.pair->vert->id_var;
        if (h < 0 || t < 0 || e.length <= 0) continue;
        vector3dT<double> dd(d[h] - d[t], d[h + 1] - d[t + 1], d[h + 2] - d[t + 2]);
        const double v = e.dir.dot(dd) / e.length;
        if (v < vmin) vmin = v;
    }
    // vmin is the worst relative change of length, to first order. At -1.6 the factor is 0.8 / 1.6
    // = 0.5, which brings that edge back to 80 percent; at -0.8 or milder the step stays whole.
    return vmin < -0.8 ? -0.8 / vmin : 1.0;
}

bool Solver::write_back() {
    plm::Model& m = *model;
    const size_t super_size = m.constraintlist.empty() ? 0 : m.constraintlist.front().super.size();
    if (!PLM_ASSERT_MSG(X.row == super_size + m.n_var,
                        "X.size() == model->constraintlist.begin()->super.size() + model->n_var"))
        return false;
    for (Vert& v : m.vertlist) {
        if (v.id_var < 0) continue;
        v.pos = vector3dT<double>(X[v.id_var], X[v.id_var + 1], X[v.id_var + 2]);
        if (v.xy.id_var >= 0) {
            v.xy.x = X[v.xy.id_var];
            v.xy.y = X[v.xy.id_var + 1];
        }
    }
    for (Edge& e : m.edgelist) {
        if (e.id_var < 0) continue;
        PLM_ASSERT(!m.constraintlist.empty());
        if (e.pair) e.pair->force_density = X[e.id_var];
        e.force_density = X[e.id_var];
    }
    if (m.support_load.id_var >= 0) m.support_load.value = X[m.support_load.id_var];
    // Conditions are evaluated on the updated geometry, hence this order. The residual stays the
    // old one until the caller runs update_residual.
    m.update_all();
    m.set_constraints();
    return true;
}

bool Solver::step() {
    try {
        assemble();
    } catch (const std::bad_alloc& e) {
        std::printf("bad alock\n%s\n", e.what());
        return false;
    }
    update_residual();
    double m = residual.row > 0 ? residual.dot(residual) : 0.0;

    if (residual.row == 0) {
        if (!all_finite(motion)) return false;
        X.axpby(motion, 1.0, 1.0);
        write_back();
        return true;
    }
    if (m == 0 && motion.dot(motion) == 0) return true;

    Vector b(residual.row);
    b.axpby(residual, -1.0, 0.0);
    // The solve for J d = -residual starts from the wanted motion. Conjugate gradients on least
    // squares change the start only within the row space of the Jacobian, so motion that leaves
    // the conditions alone to first order is kept.
    Vector d = motion;
    const double tol = std::max(1e-4 * m, precision);
    solve_cgls_sparse(d, jacobian, b, tol, size_t(std::max(max_iteration, 0)));
    // A non-finite correction would spread into every position: refuse it and
    // leave the model as it was.
    if (!all_finite(d) || !all_finite(motion)) {
        std::printf("step refused: the correction is not finite\n");
        return false;
    }

    if (limit_step) {
        const double s = step_limit_factor(d);
        if (s < 1) {
            for (double& x : d.data) x *= s;
            for (double& x : motion.data) x *= s;
            std::printf("step size limited.\n");
        }
    }

    X.axpby(d, 1.0, 1.0);
    write_back();
    update_residual();

    if (residual.row > 0) {
        m = checked_norm2(residual);
        // The 16 halvings of t add up to exactly 1, since 0.5 * 65536/65535 * 65535/32768 = 1. The
        // search can thus end anywhere from no step (minus wins throughout) to twice d (plus wins
        // throughout).
        double t = 0.5 / 65535.0 + 0.5;
        for (int k = 0; k < 16; ++k) {
            if (m == 0) break;
            X.axpby(d, -t, 1.0);
            write_back();
            update_residual();
            const double v = checked_norm2(residual);
            X.axpby(d, 2 * t, 1.0);
            write_back();
            update_residual();
            const double w = checked_norm2(residual);
            const size_t rows = residual.row;
            // Track which probe wins rather than comparing sums again later.
            enum { centre, minus, plus } winner = minus;
            double D = v;
            if (w < v) { winner = plus; D = w; }
            if (!(D < m)) { winner = centre; D = m; }
            // X still stands at the plus probe: back by t is the centre, back by 2t the minus
            // probe, and a win for plus needs no move.
            if (winner == centre) X.axpby(d, -t, 1.0);
            else if (winner == minus) X.axpby(d, -2 * t, 1.0);
            m = D;
            // With 200 rows the search stops below a squared residual of 0.02.
            if (D < 1e-4 * double(rows)) break;
            t /= 2;
        }
        // The model may still hold a losing plus probe, so the chosen X is written once more.
        write_back();
        update_residual();
    }
    return true;
}
