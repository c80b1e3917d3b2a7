// Second-order rows: at every interior vertex the pairwise cross products of the
// edge force vectors, taken in rotation order, sum to zero.
#include "model/constraints/second_order_rows.h"

#include <vector>

#include "core/assert.h"
#include "model/constraints/row_scale.h"
#include "model/model.h"

namespace plm {

void add_vertex_vector_constraints(Model& m, ConstraintSet& set) {
    const double g = inverse_length_scale(m);
    const double g2 = g * g;
    std::vector<Edge*> order;
    std::vector<vector3dT<double>> force, edgevec;
    for (Vert& v : m.vertlist) {
        if (v.boundary || v.edge.empty() || v.edge.front() == nullptr) continue;

        // Rotation order from the one after the first outgoing half-edge; the
        // first itself takes no part. The degree bounds a broken fan.
        Edge* first = v.edge.front();
        order.clear();
        for (Edge* e = first->prev != nullptr ? first->prev->pair : nullptr;
             e != nullptr && e != first && order.size() < v.edge.size();
             e = e->prev != nullptr ? e->prev->pair : nullptr)
            order.push_back(e);

        force.clear();
        edgevec.clear();
        for (Edge* e : order) {
            const bool linked = e->pair != nullptr && e->pair->vert != nullptr && e->vert != nullptr;
            PLM_ASSERT_MSG(linked, "this->pair != nullptr && this->pair->vert != nullptr && this->vert != nullptr");
            edgevec.push_back(linked ? e->vert->pos - e->pair->vert->pos : vector3dT<double>());
            force.push_back(edgevec.back() * e->force_density);
        }

        // Q = sum over a before b of f_a x f_b. Its derivative along f_e maps
        // delta to (B_e - A_e) x delta, with B_e the sum of the forces before e
        // and A_e the sum of those after it.
        const size_t n = order.size();
        vector3dT<double> total, before, q;
        for (const auto& f : force) total += f;
        Constraint rows[3];
        for (size_t i = 0; i < n; ++i) {
            q += before.cross(force[i]);
            const vector3dT<double> after = total - before - force[i];
            const vector3dT<double> mix = before - after;
            // dQ_j/d(edge vector) = q_e (E_j x mix); dQ_j/dq_e = (mix x edge vector)_j.
            const vector3dT<double> by_density = mix.cross(edgevec[i]);
            for (int j = 0; j < 3; ++j) {
                rows[j].p_edgevec.push_back(order[i]);
                rows[j].k_edgevec.push_back(vector3dT<double>::axis(j).cross(mix) *
                                            (g2 * order[i]->force_density));
                rows[j].p_force_density.push_back(order[i]);
                rows[j].k_force_density.push_back(g2 * by_density[j]);
            }
            before += force[i];
        }
        for (int j = 0; j < 3; ++j) {
            rows[j].value = g2 * q[j];
            set.add_row() = std::move(rows[j]);
        }
    }
}

}  // namespace plm
