// Rows of the user's explicit ties: equal-length and equal-angle groups, and
// stitches that hold two vertices together.
#include "model/constraints/group_rows.h"

#include <iterator>

#include "model/constraints/row_scale.h"
#include "model/model.h"

namespace plm {

namespace {

// One row per member after the first, against the member just before it:
// k members give k - 1 rows. `term` fills the two terms and the value.
template <typename Term>
void add_chained_rows(const std::list<Model::Edgegroup>& groups, ConstraintSet& set, Term term) {
    for (const Model::Edgegroup& group : groups) {
        if (group.edges.empty()) continue;
        for (auto prev = group.edges.begin(), e = std::next(prev); e != group.edges.end();
             prev = e, ++e) {
            Constraint row;
            term(row, *e, *prev);
            set.add_row() = std::move(row);
        }
    }
}

bool is_mesh_vertex(const Vert* v) { return v != nullptr && !v->edge.empty(); }

}  // namespace

void add_group_constraints(Model& m, ConstraintSet& set) {
    add_chained_rows(m.equal_length_groups, set, [](Constraint& row, Edge* e, Edge* p) {
        row.p_el = {e, p};
        row.k_el = {1, -1};
        row.value = e->length - p->length;
    });
    // Fold angles are the stored, unwrapped ones of the listed half-edges.
    add_chained_rows(m.equal_angle_groups, set, [](Constraint& row, Edge* e, Edge* p) {
        row.p_fold = {e, p};
        row.k_fold = {1, -1};
        row.value = e->fold_angle - p->fold_angle;
    });
}

void add_stitch_constraints(Model& m, ConstraintSet& set) {
    // The length scale costs a pass over every half-edge: not for nothing.
    if (m.stitchlist.empty()) return;
    const double c = inverse_length_scale(m);
    for (Stitch& st : m.stitchlist) {
        if (st.welded) continue;  // welded vertices share their unknowns instead
        if (st.vert0 == nullptr || st.vert1 == nullptr) continue;
        // Reference vertices have no unknowns: a stitch to one pins the mesh end.
        const bool mesh0 = is_mesh_vertex(st.vert0);
        const bool mesh1 = is_mesh_vertex(st.vert1);
        if (!mesh0 && !mesh1) continue;
        const vector3dT<double> gap = st.vert0->pos - st.vert1->pos;
        for (int i = 0; i < 3; ++i) {
            const vector3dT<double> axis = vector3dT<double>::axis(i) * c;
            Constraint row;
            if (mesh0) {
                row.p_coord.push_back(st.vert0);
                row.k_coord.push_back(axis);
            }
            if (mesh1) {
                row.p_coord.push_back(st.vert1);
                row.k_coord.push_back(-axis);
            }
            row.value = c * gap[i];
            set.add_row() = std::move(row);
        }
    }
}

}  // namespace plm
