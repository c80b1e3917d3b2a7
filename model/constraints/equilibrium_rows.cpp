// Force-equilibrium rows: every free vertex balanced by the force densities of
// its edges, with bounds on the densities, equal-tension groups and bending.
#include "model/constraints/equilibrium_rows.h"

#include <array>
#include <cmath>
#include <unordered_map>

#include "core/assert.h"
#include "model/constraints/row_scale.h"
#include "model/geometry.h"
#include "model/model.h"

namespace plm {

using vec = vector3dT<double>;

namespace {

using VertexRows = std::unordered_map<const Vert*, std::array<Constraint*, 3>>;

// Linearised bending loads of the triangle of e (its half of the hinge): the
// derivatives of -c_j * b * phi * n, scaled by s, with respect to the
// positions (through the facet normal), the fold angle, both heights and the
// two corner angles that set the cotangent weights c.
void add_bending_terms(Edge& e, double s, const VertexRows& rows) {
    PLM_ASSERT_MSG(e.next->next == e.prev, "edge->next->next == edge->prev");
    Vert* corner[3] = {e.vert, e.next->vert, e.prev->vert};  // H, N, T
    const double th_e = e.sector;        // at H
    const double th_p = e.prev->sector;  // at T
    const double cot_e = std::cos(th_e) / std::sin(th_e);
    const double cot_p = std::cos(th_p) / std::sin(th_p);
    const double ie = 1.0 / (std::sin(th_e) * std::sin(th_e));
    const double ip = 1.0 / (std::sin(th_p) * std::sin(th_p));
    const double c[3] = {-cot_p, cot_e + cot_p, -cot_e};
    const double A[3] = {0, -ie, ie};  // dc/d(theta_e)
    const double B[3] = {ip, -ip, 0};  // dc/d(theta_p)

    const bool e_bends = e.type == edge_flat || e.type == edge_unassigned;
    const bool pair_bends =
        !e.pair->boundary && (e.pair->type == edge_flat || e.pair->type == edge_unassigned);
    const double b = e_bends ? 0.5 * (1.0 / e.height + 1.0 / e.pair->height) : 0.0;
    const double phi = e.fold_angle;
    const vec n = e.face->normal;

    Edge* tri[3] = {&e, e.next, e.prev};
    for (int j = 0; j < 3; ++j) {
        auto it = rows.find(corner[j]);
        if (it == rows.end()) continue;
        for (int i = 0; i < 3; ++i) {
            Constraint& row = *it->second[i];
            for (Edge* k : tri) {
                const double w = k->height != 0 ? 1.0 / k->height : 1.0;
                vec u = n.cross(k->dir);
                u.normalize();
                row.p_coord.push_back(k->next->vert);
                row.k_coord.push_back(n * (s * c[j] * b * phi * w * u(i)));
            }
            const double kf = -s * c[j] * b * n(i);
            if (kf != 0) {
                row.p_fold.push_back(&e);
                row.k_fold.push_back(kf);
            }
            if (e_bends) {
                const double kh = s * c[j] * phi * n(i) * (0.5 / (e.height * e.height));
                if (kh != 0) {
                    row.p_height.push_back(&e);
                    row.k_height.push_back(kh);
                }
            }
            if (pair_bends) {
                const double kh = s * c[j] * phi * n(i) * (0.5 / (e.pair->height * e.pair->height));
                if (kh != 0) {
                    row.p_height.push_back(e.pair);
                    row.k_height.push_back(kh);
                }
            }
            if (A[j] != 0) {
                row.p_theta.push_back(&e);
                row.k_theta.push_back(-s * b * phi * n(i) * A[j]);
            }
            if (B[j] != 0) {
                row.p_theta.push_back(e.prev);
                row.k_theta.push_back(-s * b * phi * n(i) * B[j]);
            }
        }
    }
}

}  // namespace

void add_equilibrium_constraints(Model& m, ConstraintSet& set, bool gravity, bool bending, bool shaky) {
    const double g = inverse_length_scale(m);

    // Position terms join once the step residual stops changing, and then stay.
    bool S;
    if (m.shape_terms_on)
        S = true;
    else if (m.shape_terms_on_prev != m.shape_terms_on)
        S = gravity;
    else
        S = gravity || std::abs(m.prev_step_residual - m.step_residual) <
                           1e-6 * (m.prev_step_residual + m.step_residual);
    m.shape_terms_on_prev = m.shape_terms_on;
    m.shape_terms_on = S;

    // Vertex rows.
    VertexRows rows;
    rows.reserve(m.vertlist.size());
    for (Vert& v : m.vertlist) {
        if (v.support) continue;
        if (shaky && v.boundary) continue;
        const vec r = v.get_residual_force();
        std::array<Constraint*, 3> vr{};
        // No support-load term: the support load only loads the support
        // vertices, which have no rows, so no value here depends on it. A term
        // would let the solver spend part of every correction on an unknown
        // that changes nothing (the unknown stays numbered, its column empty).
        for (int i = 0; i < 3; ++i) {
            Constraint& row = set.add_row();
            row.value = g * r(i);
            vr[i] = &row;
        }
        rows.emplace(&v, vr);
    }

    // Edge terms in the rows of each half-edge's tail.
    for (Edge& e : m.edgelist) {
        if (e.pair == nullptr) continue;
        auto it = rows.find(e.pair->vert);
        if (it == rows.end()) continue;
        const vec d = e.vert->pos - e.pair->vert->pos;
        for (int i = 0; i < 3; ++i) {
            Constraint& row = *it->second[i];
            if (S) {
                row.p_edgevec.push_back(&e);
                row.k_edgevec.push_back(vec::axis(i) * (g * e.force_density));
            }
            row.p_force_density.push_back(&e);
            row.k_force_density.push_back(g * d(i));
        }
    }

    if (bending && S) {
        const double hm = get_harmonic_mean_length(m);
        const double s = hm * hm;
        for (Edge& e : m.edgelist) {
            if (e.boundary || e.face == nullptr || e.pair->face == nullptr) continue;
            add_bending_terms(e, s, rows);
        }
    }

    // Force-density bounds by crease type.
    if (!bending && !gravity) {
        const double q = S ? 0.0 : 0.01;
        for (Edge& e : m.edgelist) {
            if (e.primary_sign() != 1) continue;
            const double rho = e.force_bound_residual(q);
            if (rho == 0 && e.type != edge_flat) continue;
            Constraint& row = set.add_row();
            row.p_force_density.push_back(&e);
            row.k_force_density.push_back(1.0);
            row.value = rho;
        }
    }

    // Equal tension: neighbouring members of a group carry equal axial force.
    for (Model::Edgegroup& group : m.eqten_groups) {
        Edge* p = nullptr;
        for (Edge* e : group.edges) {
            if (p != nullptr) {
                Constraint& row = set.add_row();
                row.p_force_density.push_back(e);
                row.k_force_density.push_back(e->length);
                row.p_force_density.push_back(p);
                row.k_force_density.push_back(-p->length);
                row.p_el.push_back(e);
                row.k_el.push_back(e->force_density);
                row.p_el.push_back(p);
                row.k_el.push_back(-p->force_density);
                row.value = e->length * e->force_density - p->length * p->force_density;
            }
            p = e;
        }
    }
}

}  // namespace plm
