// Numbering of the elements and of the solver unknowns, and the targets that
// follow from crease types, layer parities and the current fold.
#include "model/numbering.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

#include "core/assert.h"
#include "core/constants.h"
#include "model/mesh_arrays.h"
#include "model/model.h"
#include "model/parts.h"

namespace plm {

namespace {


// Whether any half-edge of v's fan is a boundary one. A vertex without
// outgoing half-edges, or whose fan is open through a missing link, counts as
// boundary: it has no closed ring of facets around it.
bool fan_touches_boundary(const Vert& v) {
    if (v.edge.empty()) return true;
    const Edge* first = v.edge.front();
    const Edge* o = first;
    const size_t limit = 4 * v.edge.size() + 16;  // stops a walk over broken links
    for (size_t steps = 0; steps < limit; ++steps) {
        if (!o || o->boundary || !o->pair || !o->pair->next) return true;
        o = o->pair->next;
        if (o == first) return false;
    }
    return false;
}

// Union-find over the vertices named by welded stitches.
class WeldGroups {
public:
    // Iterative: a long chain of stitches must not exhaust the stack.
    Vert* find(Vert* v) {
        auto it = parent_.find(v);
        if (it == parent_.end()) return parent_[v] = v;
        Vert* root = v;
        while (parent_[root] != root) root = parent_[root];
        while (v != root) {
            Vert*& up = parent_[v];
            v = up;
            up = root;
        }
        return root;
    }
    void join(Vert* a, Vert* b) {
        Vert* ra = find(a);
        Vert* rb = find(b);
        if (ra != rb) parent_[rb] = ra;
    }
    const std::unordered_map<Vert*, Vert*>& members() const { return parent_; }

private:
    std::unordered_map<Vert*, Vert*> parent_;
};

void number_constraints(std::list<Constraint>& list) {
    int k = 0;
    for (Constraint& c : list) c.id = k++;
}

}  // namespace

void assign_ids(Model& m) {
    const MeshArrays a = mesh_arrays(m);
    assign_ids(m, a.verts, a.edges, a.faces);
}

void assign_ids(Model& m, const std::vector<Vert*>& verts, const std::vector<Edge*>& edges,
                const std::vector<Face*>& faces) {
    for (Vert* v : verts) {
        v->id = v->id_var = v->index_in = v->index_out = -1;
        v->xy.id_var = -1;
    }
    for (Vert& v : m.refvertlist) v.id = v.id_var = -1;
    for (Edge* e : edges) e->id = e->index = e->id_var = -1;
    for (Stitch& s : m.stitchlist) s.id = s.index = -1;
    for (auto* groups : {&m.eqten_groups, &m.equal_length_groups, &m.equal_angle_groups})
        for (Model::Edgegroup& g : *groups) g.id = -1;

    m.support_load.id = 0;
    m.support_load.id_var = -1;
    m.n_var = 0;
    if (m.option[ConstraintOptions::gravity]) {
        m.support_load.id_var = 0;
        m.n_var = 1;
    }

    // Edges: both halves share id and force-density unknown. Whether an edge is
    // interior is read from the half that comes first in the list.
    const bool edge_unknowns = has_edge_unknowns(m);
    m.n_edge_all = m.n_edge_in = m.n_edge_half = 0;
    for (Edge* e : edges) {
        if (e->id == -1) {
            if (!e->boundary) ++m.n_edge_in;
            e->id = static_cast<int>(m.n_edge_all);
            if (e->pair) e->pair->id = e->id;  // a half without pair is numbered alone
            ++m.n_edge_all;
        }
        if (e->id_var == -1 && edge_unknowns) {
            e->id_var = static_cast<int>(m.n_var);
            if (e->pair) e->pair->id_var = e->id_var;
            ++m.n_var;
        }
        if (e->index == -1) e->index = static_cast<int>(m.n_edge_half++);
    }

    // The fan walks only read the links: they run on the OpenMP team.
    const std::int64_t n_verts = static_cast<std::int64_t>(verts.size());
    std::vector<char> outer(verts.size());
#pragma omp parallel for schedule(static) if (n_verts > 4096)
    for (std::int64_t i = 0; i < n_verts; ++i)
        outer[static_cast<size_t>(i)] = fan_touches_boundary(*verts[static_cast<size_t>(i)]);
    m.n_vert_all = m.n_vert_out = m.n_vert_in = 0;
    for (size_t i = 0; i < verts.size(); ++i) {
        Vert* v = verts[i];
        v->id = static_cast<int>(m.n_vert_all++);
        v->id_var = static_cast<int>(m.n_var);
        m.n_var += 3;
        if (outer[i]) {
            v->index_out = static_cast<int>(m.n_vert_out++);
        } else {
            v->index_in = static_cast<int>(m.n_vert_in++);
        }
    }
    if (m.option[ConstraintOptions::develop_robust]) {
        for (Vert* v : verts) {
            v->xy.id_var = static_cast<int>(m.n_var);
            m.n_var += 2;
        }
    }
    for (Load& l : m.loadlist) {
        l.id_var = static_cast<int>(m.n_var);
        m.n_var += 3;
    }

    // Welding: the vertices of a welded group share the unknowns of their
    // representative. Only mesh vertices carry unknowns, so only they may
    // represent a group; a reference vertex (an anchor) joins a group without
    // taking it over, and keeps no unknowns of its own.
    for (Vert* v : verts) v->rep = v;
    for (Vert& v : m.refvertlist) v.rep = &v;
    WeldGroups groups;
    for (Stitch& s : m.stitchlist) {
        if (s.welded && s.vert0 && s.vert1) groups.join(s.vert0, s.vert1);
    }
    if (!groups.members().empty()) {
        std::unordered_set<const Vert*> mesh;
        mesh.reserve(verts.size());
        for (const Vert* v : verts) mesh.insert(v);
        std::unordered_map<Vert*, Vert*> rep_of_root;
        for (const auto& [v, parent] : groups.members()) {
            if (!mesh.count(v)) continue;
            Vert*& rep = rep_of_root[groups.find(v)];
            if (!rep || v->id < rep->id) rep = v;
        }
        for (const auto& [v, parent] : groups.members()) {
            auto it = rep_of_root.find(groups.find(v));
            if (it == rep_of_root.end()) continue;  // a group of reference vertices only
            v->rep = it->second;
            if (mesh.count(v)) v->id_var = it->second->id_var;
        }
    }

    int k = 0;
    for (Vert& v : m.refvertlist) v.id = static_cast<int>(m.n_vert_all) + k++;

    m.n_face_all = 0;
    for (Face* f : faces) f->id = static_cast<int>(m.n_face_all++);

    // Stitches and edge groups share one number space (the overlay picks).
    m.n_stitch_free = m.n_overlay = 0;
    for (Stitch& s : m.stitchlist) {
        s.id = static_cast<int>(m.n_overlay++);
        if (!s.welded) s.index = static_cast<int>(m.n_stitch_free++);
    }
    for (auto* list : {&m.eqten_groups, &m.equal_length_groups, &m.equal_angle_groups})
        for (Model::Edgegroup& g : *list) g.id = static_cast<int>(m.n_overlay++);

    number_rows(m);
    m.ids_valid = true;
}

bool take_numbering(Model& target, const Model& numbered) {
    const size_t overlays = target.stitchlist.size() + target.eqten_groups.size() +
                            target.equal_length_groups.size() + target.equal_angle_groups.size();
    if (!numbered.ids_valid || numbered.n_vert_all != target.vertlist.size() ||
        numbered.n_edge_half != target.edgelist.size() || numbered.n_face_all != target.facelist.size() ||
        numbered.n_overlay != overlays)
        return false;
    target.support_load.id = 0;
    target.support_load.id_var = target.option[ConstraintOptions::gravity] ? 0 : -1;
    target.n_var = numbered.n_var;
    target.n_vert_all = numbered.n_vert_all;
    target.n_vert_out = numbered.n_vert_out;
    target.n_vert_in = numbered.n_vert_in;
    target.n_edge_half = numbered.n_edge_half;
    target.n_edge_in = numbered.n_edge_in;
    target.n_edge_all = numbered.n_edge_all;
    target.n_face_all = numbered.n_face_all;
    target.n_stitch_free = numbered.n_stitch_free;
    target.n_overlay = numbered.n_overlay;
    number_rows(target);
    target.ids_valid = true;
    return true;
}

bool has_edge_unknowns(const Model& m) {
    return m.option[ConstraintOptions::tensegrity] || m.option[ConstraintOptions::gravity] ||
           m.option[ConstraintOptions::shaky] || m.option[ConstraintOptions::bending];
}

void number_rows(Model& m) {
    m.n_con = 0;
    if (m.constraintlist.empty()) return;
    ConstraintSet& set = m.constraintlist.front();
    number_constraints(set.objective);
    number_constraints(set.super);
    number_constraints(set.equality);
    m.n_con = set.equality.size();
}

double target_fold_angle_of(int type) {
    switch (type) {
        case edge_valley:
        case edge_supp_valley: return pi;
        case edge_mountain:
        case edge_supp_mountain: return -pi;
        default: return 0;
    }
}

void set_target_angles_from_type(Model& m) {
    for (Edge& e : m.edgelist) e.target_fold_angle = target_fold_angle_of(e.type);
}

void take_rest_lengths(Model& m) {
    for (Edge& e : m.edgelist) e.rest_length = e.length;
}

void reset_edge_forces(Model& m) {
    for (Edge& e : m.edgelist) {
        if (e.type >= edge_mountain && e.type <= edge_flat) {
            e.force_density = 0;
            e.force = 0;
        }
    }
    m.edge_force_sum = 0;
    for (const Edge& e : m.edgelist) {
        if (e.primary_sign() != 1) continue;
        const double f = e.force_density * e.length;
        m.edge_force_sum += f * f;
    }
}

void set_developability_target(Vert& v) {
    if (v.boundary) {
        v.defect_target = v.defect;
    } else {
        v.defect_target = v.parity_supp == 0 ? 2 * pi : (v.parity_supp > 0 ? 0 : 4 * pi);
    }
}

void set_flat_foldability_target(Vert& v) {
    if (v.boundary) {
        v.alt_sum_target = v.alt_sum;
    } else {
        v.alt_sum_target = v.parity_mv == 0 ? 0 : (v.parity_mv > 0 ? 2 * pi : -2 * pi);
    }
}

void set_developability_targets(Model& m) {
    for (Vert& v : m.vertlist) set_developability_target(v);
}

void set_flat_foldability_targets(Model& m) {
    for (Vert& v : m.vertlist) set_flat_foldability_target(v);
}

void reassign_mountain_valley(Model& m, bool anneal, bool planarize) {
    for (Edge& e : m.edgelist) {
        if (e.boundary || e.type == edge_flat) continue;
        const double phi = e.fold_angle;
        int type;
        double target;
        if (std::abs(phi) < 0.001) {
            type = planarize ? edge_flat : edge_unassigned;
            target = 0;
        } else if (phi > 0) {
            type = edge_valley;
            target = anneal ? phi : pi;
        } else if (phi < 0) {
            type = edge_mountain;
            target = anneal ? phi : -pi;
        } else {
            continue;  // NaN: leave the crease as it is
        }
        e.type = type;
        e.target_fold_angle = target;
        if (e.pair) {
            e.pair->type = type;
            e.pair->target_fold_angle = target;
        }
    }
    for (Edge& e : m.edgelist) {
        if (!e.boundary) e.update();
    }
    assign_layer_parity(m);
    set_developability_targets(m);
    set_flat_foldability_targets(m);
    reset_edge_forces(m);
}

}  // namespace plm
