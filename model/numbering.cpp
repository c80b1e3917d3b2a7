// Numbering of the elements and of the solver unknowns, and the targets that
// follow from crease types, layer parities and the current fold.
#include "model/numbering.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <omp.h>
#include <unordered_map>
#include <unordered_set>

#include "core/assert.h"
#include "core/constants.h"
#include "model/mesh_arrays.h"
#include "model/model.h"
#include "model/parallel_each.h"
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

// Edges: both halves share id and force-density unknown, numbered in list
// order. Whether an edge is interior is read from the half that comes first.
void number_edges_in_order(Model& m, const std::vector<Edge*>& edges, bool edge_unknowns) {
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
}

// The numbering of number_edges_in_order on the OpenMP team, for edges whose
// pairs are mutual and among `edges`: the half of an edge that comes first
// takes the next number. False when a pair link breaks that rule.
bool number_paired_edges(Model& m, const std::vector<Edge*>& edges, bool edge_unknowns) {
    const size_t n = edges.size();
    Edge* const* es = edges.data();
    parallel_for(n, [&](size_t i) {
        es[i]->id = es[i]->id_var = -1;
        es[i]->index = static_cast<int>(i);
    });
    enum : unsigned char { first = 1, interior = 2 };
    std::vector<unsigned char> kind(n);
    bool sound = true;
    const std::int64_t count = static_cast<std::int64_t>(n);
#pragma omp parallel for schedule(static) reduction(&& : sound) if (n > parallel_threshold)
    for (std::int64_t k = 0; k < count; ++k) {
        const size_t i = static_cast<size_t>(k);
        const Edge* e = es[i];
        const Edge* p = e->pair;
        const size_t j = p ? static_cast<size_t>(p->index) : n;  // an index of -1 is no place
        if (p && (j >= n || j == i || es[j] != p || p->pair != e)) sound = false;
        kind[i] = static_cast<unsigned char>((!p || j > i ? first : 0) | (e->boundary ? 0 : interior));
    }
    if (!sound) return false;
    // The first halves counted per range, then numbered range by range from
    // the count of the ranges before.
    const size_t chunks = chunk_count(n);
    std::vector<int> firsts(chunks + 1, 0);
    std::vector<uint64_t> interiors(chunks, 0);
    parallel_chunks(n, chunks, [&](size_t c, size_t begin, size_t end) {
        int count_first = 0;
        uint64_t count_interior = 0;
        for (size_t i = begin; i < end; ++i) {
            if (!(kind[i] & first)) continue;
            ++count_first;
            if (kind[i] & interior) ++count_interior;
        }
        firsts[c + 1] = count_first;
        interiors[c] = count_interior;
    });
    for (size_t c = 0; c < chunks; ++c) {
        firsts[c + 1] += firsts[c];
        m.n_edge_in += interiors[c];
    }
    const int next = firsts[chunks];
    const int var0 = static_cast<int>(m.n_var);
    parallel_chunks(n, chunks, [&](size_t c, size_t begin, size_t end) {
        int number = firsts[c];
        for (size_t i = begin; i < end; ++i) {
            if (!(kind[i] & first)) continue;
            // Only the first half writes, for both halves.
            for (Edge* h : {es[i], es[i]->pair}) {
                if (!h) continue;
                h->id = number;
                if (edge_unknowns) h->id_var = var0 + number;
            }
            ++number;
        }
    });
    m.n_edge_all = static_cast<size_t>(next);
    m.n_edge_half = n;
    if (edge_unknowns) m.n_var += static_cast<size_t>(next);
    return true;
}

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
    parallel_each(verts, [](Vert* v) {
        v->id = v->id_var = v->index_in = v->index_out = -1;
        v->xy.id_var = -1;
    });
    for (Vert& v : m.refvertlist) v.id = v.id_var = -1;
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

    const bool edge_unknowns = has_edge_unknowns(m);
    m.n_edge_all = m.n_edge_in = m.n_edge_half = 0;
    // On the team the numbering takes a few more passes over the edges than
    // the walk in order, which is cheaper alone.
    const bool team = omp_get_max_threads() > 1 && edges.size() > parallel_threshold;
    if (!team || !number_paired_edges(m, edges, edge_unknowns)) {
        parallel_each(edges, [](Edge* e) { e->id = e->index = e->id_var = -1; });
        number_edges_in_order(m, edges, edge_unknowns);
    }

    // The fan walks only read the links: they run on the OpenMP team. Then
    // each vertex takes its place among the boundary or interior ones.
    std::vector<int> slot(verts.size());
    Vert* const* vs = verts.data();
    parallel_for(verts.size(), [&](size_t i) { slot[i] = fan_touches_boundary(*vs[i]) ? 1 : 0; });
    m.n_vert_out = m.n_vert_in = 0;
    for (int& k : slot) k = k ? static_cast<int>(m.n_vert_out++) : -1 - static_cast<int>(m.n_vert_in++);
    const int var0 = static_cast<int>(m.n_var);
    parallel_for(verts.size(), [&](size_t i) {
        Vert* v = vs[i];
        v->id = static_cast<int>(i);
        v->id_var = var0 + 3 * static_cast<int>(i);
        if (slot[i] >= 0) {
            v->index_out = slot[i];
        } else {
            v->index_in = -1 - slot[i];
        }
    });
    m.n_vert_all = verts.size();
    m.n_var += 3 * verts.size();
    if (m.option[ConstraintOptions::develop_robust]) {
        const int xy0 = static_cast<int>(m.n_var);
        parallel_for(verts.size(), [&](size_t i) { vs[i]->xy.id_var = xy0 + 2 * static_cast<int>(i); });
        m.n_var += 2 * verts.size();
    }
    for (Load& l : m.loadlist) {
        l.id_var = static_cast<int>(m.n_var);
        m.n_var += 3;
    }

    // Welding: the vertices of a welded group share the unknowns of their
    // representative. Only mesh vertices carry unknowns, so only they may
    // represent a group; a reference vertex (an anchor) joins a group without
    // taking it over, and keeps no unknowns of its own.
    parallel_each(verts, [](Vert* v) { v->rep = v; });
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

    Face* const* fs = faces.data();
    parallel_for(faces.size(), [&](size_t i) { fs[i]->id = static_cast<int>(i); });
    m.n_face_all = faces.size();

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
