// Rows that keep edge lengths: squared-length rows of held edges, and the
// isometry rows that tie the sheet to its crease pattern.
#include "model/constraints/length_rows.h"

#include <cmath>

#include "core/assert.h"
#include "core/messages.h"
#include "model/constraints/primary_halves.h"
#include "model/constraints/row_scale.h"
#include "model/model.h"

namespace plm {

void add_length_constraints(Model& m, ConstraintSet& set, bool lock_lengths, bool tensegrity,
                            const std::vector<Edge*>* primary) {
    if (tensegrity) {
        // The next step's motion then includes the unbalanced forces.
        for (Vert& v : m.vertlist) v.force += v.get_residual_force();
    }

    int skipped = 0;
    for_each_primary(m, primary, [&](Edge& e) {
        if (!e.rigid && !lock_lengths) return;
        if (tensegrity && !e.rigid) {
            if (e.type == edge_flat) return;
            // Cables may go slack: a row only while stretched.
            if ((e.type == edge_mountain || e.type == edge_supp_valley) && e.rest_length >= e.length)
                return;
        }
        // A rest length of 0 (or NaN) would put an infinite coefficient into the
        // row and NaN into the unknowns; such an edge is left free.
        if (!(e.rest_length > 0) || !std::isfinite(e.rest_length)) {
            ++skipped;
            return;
        }
        const double L0 = e.rest_length;
        const double L = e.length;
        Constraint& row = set.add_row();
        row.p_elsq.push_back(&e);
        row.k_elsq.push_back(1.0 / (L0 * L0));
        row.value = length_row_value(L, L0);
    });
    if (skipped > 0)
        message("length rows skipped: %d edge(s) without a positive rest length\n", skipped);
}

void add_isometry_2d_constraints(Model& m, ConstraintSet& set) {
    const double c = inverse_length_scale(m);
    for (Edge& e : m.edgelist) {
        if (e.primary_sign() != 1) continue;
        Constraint& row = set.add_row();
        row.p_el.push_back(&e);
        row.k_el.push_back(c);
        row.p_el2d.push_back(&e);
        row.k_el2d.push_back(-c);
        row.value = (e.length - e.length2d) * c;
    }
    for (Edge& e : m.edgelist) {
        if (e.face == nullptr) continue;
        const double a = e.get_angle2d();
        if (!(a <= 0)) continue;
        Constraint& row = set.add_row();
        row.p_theta_2d.push_back(&e);
        row.k_theta_2d.push_back(1.0);
        row.value = a;
    }
}

}  // namespace plm
