// Direction guards: at an interior vertex of degree five or more, a crease that
// has passed through the cone of the other creases (the facets around it would
// intersect) is pulled back onto the boundary of that cone.
#include "model/constraints/direction_guard_rows.h"

#include <cmath>
#include <vector>

#include "core/assert.h"
#include "core/constants.h"
#include "core/messages.h"
#include "model/model.h"

namespace plm {

namespace {


// Unsigned angle between two directions.
double angle_between(const vector3dT<double>& x, const vector3dT<double>& y) {
    return std::atan2(x.cross(y).abs(), x.dot(y));
}

// The next outgoing half-edge in rotation order.
Edge* around(const Edge* e) { return e->prev != nullptr ? e->prev->pair : nullptr; }

// Whether s lies inside the cone of the other creases on the side its fold
// angle turns toward: the winding of the other directions about s tells.
bool has_passed_through(const Edge* s, const std::vector<Edge*>& others, double sign) {
    const vector3dT<double> ds = s->dir.normalized();
    const size_t k = others.size();
    double winding = 0;
    for (size_t i = 0; i < k; ++i) {
        const vector3dT<double> p = others[i]->dir.normalized();
        const vector3dT<double> d = others[(i + 1) % k]->dir.normalized();
        winding += std::atan2(ds.dot(p.cross(d)), p.dot(d) - p.dot(ds) * d.dot(ds));
    }
    const double fold = sign * s->fold_angle;
    return (fold < -0.01 && sign * winding < 6.2731853071795864) ||
           (fold > 0.01 && sign * winding > 0.01);
}

// lambda = y / (1 + sum 1/angledist) over the arcs of the cone: a soft minimum of
// the distances of s from them. The row is empty with value 0 when s lies on an
// arc or lambda is negligible.
Constraint guard_row(Edge* s, const std::vector<Edge*>& others, double y) {
    Constraint row;
    const size_t k = others.size();
    double denom = 1;
    for (size_t i = 0; i < k; ++i) {
        const double a = angledist(s->dir, others[i]->dir, others[(i + 1) % k]->dir);
        // The distance is never negative; a round-off value at or below zero
        // means s lies on the arc, like an exact 0.
        if (!(a > 0)) return row;
        denom += 1 / a;
    }
    const double lambda = y / denom;
    if (!(lambda >= 1e-10) || !std::isfinite(lambda)) return row;

    row.value = lambda;
    for (size_t i = 0; i < k; ++i) {
        Edge* t = others[i];
        Edge* m = others[(i + 1) % k];
        const double a = angledist(s->dir, t->dir, m->dir);
        PLM_ASSERT_MSG(a != 0, "angledist(dir, dir_a, dir_b) != 0");
        // u = d lambda / d a. The angle factors leave out angledist's 1/2, so
        // the row is twice the gradient of lambda: a Newton step removes half.
        const double u = lambda * lambda / (y * a * a);
        const double across = u * std::sin(angle_between(s->dir, m->dir) + angle_between(s->dir, t->dir));
        row.p_2_theta.insert(row.p_2_theta.end(), {t, m, s, t, s, m});
        row.k_2_theta.push_back(-u * std::sin(angle_between(t->dir, m->dir)));
        row.k_2_theta.push_back(across);
        row.k_2_theta.push_back(across);
    }
    return row;
}

}  // namespace

double angledist(const vector3dT<double>& dir, const vector3dT<double>& dir_a,
                        const vector3dT<double>& dir_b) {
    const double cos_ab = dir_a.dot(dir_b) / (dir_a.abs() * dir_b.abs());
    return 0.5 * cos_ab - 0.5 * std::cos(angle_between(dir, dir_a) + angle_between(dir, dir_b));
}

void add_direction_guard_constraints(Model& m, ConstraintSet& set) {
    std::vector<Edge*> others;
    for (Vert& v : m.vertlist) {
        if (v.boundary || v.edge.size() < 5) continue;
        const size_t degree = v.edge.size();
        const double sign = v.fold_sum > 2 * pi ? -1.0 : 1.0;  // mostly mountain folds

        Edge* first = v.edge.front();
        Edge* s = first;
        for (size_t n = 0; s != nullptr && n < degree; ++n) {
            // The other creases in rotation order; the degree bounds the walk.
            others.clear();
            for (Edge* p = around(s); p != nullptr && p != s && others.size() < degree; p = around(p))
                others.push_back(p);
            if (others.size() >= 2 && has_passed_through(s, others, sign)) {
                message(".");
                set.add_row() = guard_row(s, others, double(degree - 1));
            }
            s = around(s);
            if (s == first) break;
        }
    }
}

}  // namespace plm
