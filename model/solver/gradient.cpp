// Gradient rows: each term kind of a condition turned into Jacobian entries.
#include "model/solver/gradient.h"

#include <cmath>

#include "core/assert.h"
#include "linalg/sparse_matrix.h"
#include "model/model.h"

namespace plm {
namespace {

using vec = vector3dT<double>;

// Writes (column, value) entries; Add is any callable taking (int64_t, double).
// Exact zeros change nothing and are not written, so a coefficient vector such
// as (0, 0, 1) gives a single entry, unless `zeros` asks for them: then the
// columns written depend on the terms alone, not on the positions.
template <typename Add>
class RowWriter {
public:
    explicit RowWriter(Add& add, bool zeros = false) : add_(add), zeros_(zeros) {}

    // Three position columns of v. A vertex without unknowns (a reference
    // vertex, or one not yet numbered) has no columns to write.
    void pos(const Vert* v, const vec& k) {
        if (v == nullptr || v->id_var < 0) return;
        for (int i = 0; i < 3; ++i) put(int64_t(v->id_var) + i, k(i));
    }
    // Two crease-pattern columns of v (only with 2D unknowns).
    void pos2d(const Vert* v, const vector2dT& k) {
        if (v == nullptr || v->xy.id_var < 0) return;
        put(int64_t(v->xy.id_var), k.x);
        put(int64_t(v->xy.id_var) + 1, k.y);
    }
    void col(int id_var, double value) {
        if (id_var < 0) return;
        put(int64_t(id_var), value);
    }

private:
    void put(int64_t c, double value) {
        if (value != 0 || zeros_) add_(c, value);
    }
    Add& add_;
    bool zeros_;
};

// A facet turned over in the last update carries negative area, sector and
// height while its normal and bend follow the current vertex order; the raw
// formulas then give minus the derivative of those stored values.
bool edge_ends_ok(const Edge* e) {
    return PLM_ASSERT_MSG(e->pair != nullptr && e->pair->vert != nullptr && e->vert != nullptr,
                          "this->pair != nullptr && this->pair->vert != nullptr && this->vert != nullptr");
}

// Unit crease-pattern direction tail -> head; false for coincident ends, where
// the direction is undefined and the term is left out.
bool unit2d(const Edge* e, vector2dT& u) {
    if (!edge_ends_ok(e)) return false;
    const Vert* h = e->vert;
    const Vert* t = e->pair->vert;
    u = vector2dT(h->xy.x - t->xy.x, h->xy.y - t->xy.y);
    if (!(u.abs() > 0)) return false;
    return u.normalize();
}

template <typename W>
void fold_side(W& w, const Edge* q, double c) {
    if (q == nullptr || q->face == nullptr) return;
    const vec& n = q->face->normal;
    const double k = c * facet_sign(q->face);
    const auto corners = fold_side_corners(q);
    const auto weights = fold_side_weights(q);
    for (int j = 0; j < 3; ++j) w.pos(corners[std::size_t(j)], n * (k * weights[std::size_t(j)]));
}

template <typename W>
void fold_gradient(W& w, const Edge* e, double c) {
    fold_side(w, e, c);
    fold_side(w, e->pair, c);
}

template <typename Add>
void gradient_terms(const Constraint& con, Add add, bool zeros = false) {
    RowWriter<Add> w(add, zeros);

    // 1. 3D length
    PLM_ASSERT_MSG(con.p_el.size() == con.k_el.size(), "con->p_el.size() == con->k_el.size()");
    for (size_t i = 0; i < con.p_el.size() && i < con.k_el.size(); ++i) {
        const Edge* e = con.p_el[i];
        const double c = con.k_el[i];
        w.pos(e->vert, e->dir * c);
        w.pos(e->pair->vert, e->pair->dir * c);
    }

    // 2. crease-pattern length
    PLM_ASSERT_MSG(con.p_el2d.size() == con.k_el2d.size(),
                   "con->p_el2d.size() == con->k_el2d.size()");
    for (size_t i = 0; i < con.p_el2d.size() && i < con.k_el2d.size(); ++i) {
        const Edge* e = con.p_el2d[i];
        vector2dT u;
        if (!unit2d(e, u)) continue;
        const double c = con.k_el2d[i];
        w.pos2d(e->vert, u * c);
        w.pos2d(e->pair->vert, u * -c);
    }

    // 3. squared 3D length
    PLM_ASSERT_MSG(con.p_elsq.size() == con.k_elsq.size(),
                   "con->p_elsq.size() == con->k_elsq.size()");
    for (size_t i = 0; i < con.p_elsq.size() && i < con.k_elsq.size(); ++i) {
        const Edge* e = con.p_elsq[i];
        const double c = con.k_elsq[i];
        const vec d = e->vert->pos - e->pair->vert->pos;
        w.pos(e->vert, d * (2 * c));
        w.pos(e->pair->vert, d * (-2 * c));
    }

    // 4. sector angle at the head
    PLM_ASSERT_MSG(con.p_theta.size() == con.k_theta.size(),
                   "con->p_theta.size() == con->k_theta.size()");
    for (size_t i = 0; i < con.p_theta.size() && i < con.k_theta.size(); ++i) {
        const Edge* e = con.p_theta[i];
        if (e->face == nullptr) continue;
        const double c = con.k_theta[i] * facet_sign(e->face);
        const Edge* n = e->next;
        w.pos(e->vert, e->bend * c);
        w.pos(e->pair->vert, e->bend * -c);
        w.pos(n->vert, n->bend * -c);
        w.pos(e->vert, n->bend * c);
    }

    // 5. angle between two half-edge directions, pairs (f, p)
    PLM_ASSERT_MSG(con.p_2_theta.size() == 2 * con.k_2_theta.size(),
                   "con->p_2_theta.size() == 2 * con->k_2_theta.size()");
    for (size_t i = 0; i < con.k_2_theta.size() && 2 * i + 1 < con.p_2_theta.size(); ++i) {
        const Edge* f = con.p_2_theta[2 * i];
        const Edge* p = con.p_2_theta[2 * i + 1];
        const double c = con.k_2_theta[i];
        vec m = f->dir.cross(p->dir);
        // Parallel directions: the plane of the angle is undefined.
        if (!(m.abs() > 0)) continue;
        m.normalize();
        vec gf = f->dir.cross(m);
        vec gp = p->dir.cross(m);
        gf.normalize();
        gp.normalize();
        gf /= f->length;
        gp /= p->length;
        w.pos(f->vert, gf * c);
        w.pos(f->pair->vert, gf * -c);
        w.pos(p->vert, gp * -c);
        w.pos(p->pair->vert, gp * c);
    }

    // 6. crease-pattern sector angle at the head
    PLM_ASSERT_MSG(con.p_theta_2d.size() == con.k_theta_2d.size(),
                   "con->p_theta_2d.size() == con->k_theta_2d.size()");
    for (size_t i = 0; i < con.p_theta_2d.size() && i < con.k_theta_2d.size(); ++i) {
        const Edge* e = con.p_theta_2d[i];
        const double c = con.k_theta_2d[i];
        vector2dT u;
        if (unit2d(e, u) && e->length2d > 0) {
            vector2dT a = u / e->length2d;
            a.rotate(M_PI / 2);
            w.pos2d(e->vert, a * c);
            w.pos2d(e->pair->vert, a * -c);
        }
        const Edge* g = e->next;
        if (g != nullptr && unit2d(g, u) && g->length2d > 0) {
            vector2dT b = u / g->length2d;
            b.rotate(-M_PI / 2);
            w.pos2d(g->vert, b * c);
            w.pos2d(g->pair->vert, b * -c);
        }
    }

    // 7. fold angle
    for (size_t i = 0; i < con.p_fold.size() && i < con.k_fold.size(); ++i)
        fold_gradient(w, con.p_fold[i], con.k_fold[i]);

    // 8. height of the triangle over the half-edge
    PLM_ASSERT_MSG(con.p_height.size() == con.k_height.size(),
                   "con->p_height.size() == con->k_height.size()");
    for (size_t i = 0; i < con.p_height.size() && i < con.k_height.size(); ++i) {
        const Edge* e = con.p_height[i];
        if (e->face == nullptr) continue;
        const double c = con.k_height[i] * facet_sign(e->face);
        const double ct = std::tan(M_PI / 2 - e->prev->sector);
        const double ch = std::tan(M_PI / 2 - e->sector);
        const double s = ch + ct;
        vec m = e->dir;
        m.rotate(e->face->normal, 90);
        w.pos(e->next->vert, m * c);
        w.pos(e->pair->vert, m * (c * -ch / s));
        w.pos(e->vert, m * (c * -ct / s));
    }

    // 9. facet area. The term is the gradient of twice the area, so each
    // corner moves with the full opposite edge vector, not its unit direction.
    PLM_ASSERT_MSG(con.p_area.size() == con.k_area.size(),
                   "con->p_area.size() == con->k_area.size()");
    for (size_t i = 0; i < con.p_area.size() && i < con.k_area.size(); ++i) {
        const Face* f = con.p_area[i];
        const double c = con.k_area[i];
        const Edge* q = f->edge;
        if (q == nullptr) continue;
        do {
            const vec edge_vec = q->vert->pos - q->pair->vert->pos;
            w.pos(q->next->vert, f->normal.cross(edge_vec) * c);
            q = q->next;
        } while (q != nullptr && q != f->edge);
    }

    // 10. volume of the tetrahedron on the hinge's four vertices
    PLM_ASSERT_MSG(con.p_voltetra.size() == con.k_voltetra.size(),
                   "con->p_voltetra.size() == con->k_voltetra.size()");
    for (size_t i = 0; i < con.p_voltetra.size() && i < con.k_voltetra.size(); ++i) {
        const Edge* e = con.p_voltetra[i];
        const double c = con.k_voltetra[i];
        const Vert* V[4] = {e->pair->vert, e->vert, e->next->vert, e->pair->next->vert};
        for (int k = 0; k < 4; ++k) {
            const vec& a = V[(k + 1) % 4]->pos;
            const vec& b = V[(k + 2) % 4]->pos;
            const vec& d = V[(k + 3) % 4]->pos;
            const double sign = (k % 2 == 0) ? 1.0 : -1.0;
            w.pos(V[k], (d - a).cross(b - a) * (c * sign));
        }
    }

    // 11. vertex position
    PLM_ASSERT_MSG(con.p_coord.size() == con.k_coord.size(),
                   "con->p_coord.size() == con->k_coord.size()");
    for (size_t i = 0; i < con.p_coord.size() && i < con.k_coord.size(); ++i)
        w.pos(con.p_coord[i], con.k_coord[i]);

    // 12. edge vector, head minus tail
    for (size_t i = 0; i < con.p_edgevec.size() && i < con.k_edgevec.size(); ++i) {
        const Edge* e = con.p_edgevec[i];
        const Vert* v0 = e->pair->vert;
        const Vert* v1 = e->vert;
        PLM_ASSERT(v0->id_var >= 0 && v1->id_var >= 0);
        w.pos(v0, -con.k_edgevec[i]);
        w.pos(v1, con.k_edgevec[i]);
    }

    // 13. force-density unknown
    for (size_t i = 0; i < con.p_force_density.size() && i < con.k_force_density.size(); ++i)
        w.col(con.p_force_density[i]->id_var, con.k_force_density[i]);

    // 14. load unknowns: no builder makes them
    PLM_ASSERT_MSG(con.p_load.size() == con.k_load.size(),
                   "con->p_load.size() == con->k_load.size()");
    PLM_ASSERT_MSG(con.p_load.size() == 0, "con->p_load.size() == 0");
    for (size_t i = 0; i < con.p_load.size() && i < con.k_load.size(); ++i) {
        const Load* l = con.p_load[i];
        if (l->id_var < 0) continue;
        for (int j = 0; j < 3; ++j) w.col(l->id_var + j, con.k_load[i](j));
    }

    // 15. corner vector: head minus tail minus the head of next
    for (size_t i = 0; i < con.p_corner.size() && i < con.k_corner.size(); ++i) {
        const Edge* edge = con.p_corner[i];
        if (!PLM_ASSERT(edge != nullptr) || !PLM_ASSERT(edge->face != nullptr)) continue;
        const Vert* vt = edge->next->vert;
        const Vert* v0 = edge->pair->vert;
        const Vert* v1 = edge->vert;
        PLM_ASSERT(vt ->id_var >= 0 && v0->id_var >= 0 && v1->id_var >= 0);
        w.pos(vt, -con.k_corner[i]);
        w.pos(v0, -con.k_corner[i]);
        w.pos(v1, con.k_corner[i]);
    }

    // 16. direction: sizes only, no entries
    PLM_ASSERT_MSG(con.p_direction.size() == con.k_direction.size(),
                   "con->p_direction.size() == con->k_direction.size()");

    // 17. scalar extra unknown
    PLM_ASSERT_MSG(con.p_var_double.size() == con.k_var_double.size(),
                   "con->p_var_double.size() == con->k_var_double.size()");
    for (size_t i = 0; i < con.p_var_double.size() && i < con.k_var_double.size(); ++i)
        w.col(con.p_var_double[i]->id_var, con.k_var_double[i]);

    // 18. 3-vector extra unknown
    PLM_ASSERT_MSG(con.p_var_vector3d.size() == con.k_var_vector3d.size(),
                   "con->p_var_vector3d.size() == con->k_var_vector3d.size()");
    for (size_t i = 0; i < con.p_var_vector3d.size() && i < con.k_var_vector3d.size(); ++i) {
        const auto* x = con.p_var_vector3d[i];
        if (x->id_var < 0) continue;
        for (int j = 0; j < 3; ++j) w.col(x->id_var + j, con.k_var_vector3d[i](j));
    }
    // p_spare adds nothing.
}

}  // namespace

void add_gradient(SparseMatrix& A, const Constraint* con, bool Trans) {
    if (!PLM_ASSERT(con != nullptr)) return;
    if (!PLM_ASSERT_MSG((Trans ? A.get_col() : A.get_row()) > size_t(con->id),
                        "(Trans?A.get_col():A.get_row()) > size_t(con->get_id())"))
        return;
    const uint64_t r = uint64_t(con->id);
    auto add = [&](int64_t c, double v) { A.at(r, uint64_t(c), Trans) += v; };
    gradient_terms(*con, add);
}

void add_gradient(GradientRow& row, const Constraint& con, bool zeros) {
    auto add = [&](int64_t c, double v) { row.emplace_back(c, v); };
    gradient_terms(con, add, zeros);
}

void add_elsq_hessian(SparseMatrix& A, const Constraint* con, double multiplier) {
    if (!PLM_ASSERT(con != nullptr)) return;
    PLM_ASSERT(A.get_col()== A.get_row());
    PLM_ASSERT(con->p_elsq.size() == con->k_elsq.size());
    for (size_t i = 0; i < con->p_elsq.size() && i < con->k_elsq.size(); ++i) {
        const Edge* e = con->p_elsq[i];
        const Vert* H = e->vert;
        const Vert* T = e->pair->vert;
        if (H->id_var < 0 || T->id_var < 0) continue;
        const double a = multiplier * con->k_elsq[i];
        for (int j = 0; j < 3; ++j) {
            const uint64_t h = uint64_t(H->id_var + j), t = uint64_t(T->id_var + j);
            A.at(h, h) += a;
            A.at(h, t) -= a;
            A.at(t, h) -= a;
            A.at(t, t) += a;
        }
    }
    PLM_ASSERT(con->p_coord.size() == con->k_coord.size());
}

void add_fold_gradient(GradientRow& row, const Edge* edge, double c, bool zeros) {
    if (!PLM_ASSERT(edge != nullptr)) return;
    auto add = [&](int64_t col, double v) { row.emplace_back(col, v); };
    RowWriter<decltype(add)> w(add, zeros);
    fold_gradient(w, edge, c);
}

void add_fold_gradient(SparseMatrix& A, uint64_t row, const Edge* edge, double c) {
    if (!PLM_ASSERT(edge != nullptr)) return;
    auto add = [&](int64_t col, double v) { A.at(row, uint64_t(col)) += v; };
    RowWriter<decltype(add)> w(add);
    fold_gradient(w, edge, c);
}

}  // namespace plm
