#include "tests/support/model_fixtures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>

using namespace plm;

namespace plm::test {

namespace {

using plm::Edge;
using plm::Face;
using plm::Model;
using plm::Vert;

std::pair<int, int> key_of(int a, int b) { return {std::min(a, b), std::max(a, b)}; }

// Rotates around the tail of `o` from one outgoing half-edge to the next one
// until it reaches the facet-less half leaving the same vertex.
Edge* next_boundary_half(Edge* boundary_half) {
    Edge* o = boundary_half->pair;  // faced, leaves the head of boundary_half
    for (std::size_t guard = 0; guard < 1000000; ++guard) {
        if (o->face == nullptr) return o;
        o = o->prev->pair;
    }
    throw std::invalid_argument("boundary loop does not close");
}

}  // namespace

std::unique_ptr<Model> build_model(const std::vector<Vec3>& pos, const std::vector<std::vector<int>>& faces,
                                   const CreaseTypes& crease_types) {
    const int nv = static_cast<int>(pos.size());
    std::vector<std::array<int, 3>> triangles;
    CreaseTypes types = crease_types;
    for (const auto& poly : faces) {
        if (poly.size() < 3) throw std::invalid_argument("facet with fewer than three corners");
        for (int i : poly)
            if (i < 0 || i >= nv) throw std::invalid_argument("vertex index out of range");
        for (std::size_t k = 1; k + 1 < poly.size(); ++k) {
            triangles.push_back({poly[0], poly[k], poly[k + 1]});
            if (k >= 2) types[key_of(poly[0], poly[k])] = plm::edge_flat;
        }
    }

    auto model = std::make_unique<Model>();
    std::vector<Vert*> verts;
    for (const Vec3& p : pos) verts.push_back(&model->vertlist.emplace_back(p, p));

    std::map<std::pair<int, int>, Edge*> directed;  // (tail, head) -> half-edge
    for (const auto& t : triangles) {
        Face* f = &model->facelist.emplace_back();
        Edge* loop[3];
        for (int k = 0; k < 3; ++k) {
            const int tail = t[k], head = t[(k + 1) % 3];
            if (tail == head) throw std::invalid_argument("facet repeats a corner");
            if (directed.count({tail, head})) throw std::invalid_argument("directed side used twice");
            Edge* e = &model->edgelist.emplace_back();
            e->vert = verts[head];
            e->face = f;
            directed[{tail, head}] = e;
            loop[k] = e;
        }
        for (int k = 0; k < 3; ++k) {
            loop[k]->next = loop[(k + 1) % 3];
            loop[k]->prev = loop[(k + 2) % 3];
        }
        f->edge = loop[0];
    }

    std::vector<Edge*> boundary_halves;
    for (auto& [tail_head, e] : directed) {
        if (e->pair != nullptr) continue;
        const auto [tail, head] = tail_head;
        auto opposite = directed.find({head, tail});
        if (opposite != directed.end()) {
            e->pair = opposite->second;
            opposite->second->pair = e;
        } else {
            Edge* b = &model->edgelist.emplace_back();
            b->vert = verts[tail];
            b->pair = e;
            e->pair = b;
            boundary_halves.push_back(b);
        }
    }
    for (Edge* b : boundary_halves) {
        Edge* n = next_boundary_half(b);
        b->next = n;
        n->prev = b;
    }

    std::unordered_map<const Vert*, int> index_of;
    for (int i = 0; i < nv; ++i) index_of[verts[i]] = i;
    for (Edge& e : model->edgelist) {
        e.pair->vert->edge.push_back(&e);
        const int tail = index_of.at(e.pair->vert), head = index_of.at(e.vert);
        const bool boundary = e.face == nullptr || e.pair->face == nullptr;
        auto it = types.find(key_of(tail, head));
        e.type = boundary || it == types.end() ? plm::edge_unassigned : it->second;
    }

    model->mark_boundary();
    model->build_perimeter_loops();
    model->set_target_angles_from_type();
    model->update_all();
    model->assign_layer_parity();
    model->assign_ids();
    model->take_rest_lengths();
    model->set_developability_targets();
    model->set_flat_foldability_targets();
    return model;
}

std::unique_ptr<Model> build_model(const Sheet& sheet) {
    return build_model(sheet.pos, sheet.faces, sheet.types);
}

Sheet square_with_diagonal_sheet(double fold, int diagonal_type) {
    // Vertex 3 turned about the diagonal through the origin: its component
    // along the axis stays, the rest rotates towards +z (valley side).
    const double h = 0.5;
    const Vec3 corner3(h - h * std::cos(fold), h + h * std::cos(fold), std::sqrt(2.0) * h * std::sin(fold));
    Sheet s;
    s.pos = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, corner3};
    s.faces = {{0, 1, 2}, {0, 2, 3}};
    s.types = {{{0, 2}, diagonal_type}};
    return s;
}

std::unique_ptr<Model> flat_square_with_diagonal(int diagonal_type) {
    return build_model(square_with_diagonal_sheet(0, diagonal_type));
}

std::unique_ptr<Model> folded_square(double fold, int diagonal_type) {
    return build_model(square_with_diagonal_sheet(fold, diagonal_type));
}

Sheet miura_ori_sheet(int n, int m, double fold, double a, double b, double alpha) {
    if (n < 1 || m < 1) throw std::invalid_argument("Miura-ori needs at least one cell");
    const double sf = std::sin(fold), cf = std::cos(fold), sa = std::sin(alpha), ta = std::tan(alpha);
    const double r = std::sqrt(1 + cf * cf * ta * ta);
    const double H = a * sf * sa;
    const double L = a * std::sqrt(1 - sf * sf * sa * sa);
    const double S = b * cf * ta / r;
    const double V = b / r;
    Sheet s;
    for (int j = 0; j <= m; ++j)
        for (int i = 0; i <= n; ++i) s.pos.emplace_back(i * S, j * L + (i % 2) * V, (j % 2) * H);
    auto id = [n](int i, int j) { return miura_index(n, i, j); };
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i) s.faces.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
    for (int j = 0; j <= m; ++j)
        for (int i = 0; i <= n; ++i) {
            if (i < n) s.types[key_of(id(i, j), id(i + 1, j))] = j % 2 ? plm::edge_mountain : plm::edge_valley;
            if (j < m) s.types[key_of(id(i, j), id(i, j + 1))] = (i + j) % 2 ? plm::edge_valley : plm::edge_mountain;
        }
    return s;
}

std::unique_ptr<Model> miura_ori(int n, int m, double fold, double a, double b, double alpha) {
    return build_model(miura_ori_sheet(n, m, fold, a, b, alpha));
}

Sheet degree4_vertex_sheet(double fold) {
    const Sheet grid = miura_ori_sheet(2, 2, fold);
    const int picked[5] = {miura_index(2, 1, 1), miura_index(2, 2, 1), miura_index(2, 1, 2),
                           miura_index(2, 0, 1), miura_index(2, 1, 0)};
    Sheet s;
    for (int k = 0; k < 5; ++k) s.pos.push_back(grid.pos[picked[k]]);
    for (int k = 1; k <= 4; ++k) {
        const int next = k % 4 + 1;
        s.faces.push_back({0, k, next});
        s.types[key_of(0, k)] = grid.types.at(key_of(picked[0], picked[k]));
    }
    return s;
}

std::unique_ptr<Model> degree4_vertex(double fold) { return build_model(degree4_vertex_sheet(fold)); }

Sheet tetrahedron_sheet() {
    Sheet s;
    s.pos = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    s.faces = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) s.types[{a, b}] = plm::edge_mountain;
    return s;
}

std::unique_ptr<Model> tetrahedron() { return build_model(tetrahedron_sheet()); }

std::unique_ptr<Model> polygon_model(const std::vector<Vec3>& pts, bool fresh) {
    auto m = std::make_unique<Model>();
    std::vector<Vert*> vs;
    for (const Vec3& p : pts) vs.push_back(&m->vertlist.emplace_back(p, p));
    Face* f = m->add_face(vs, {});
    std::vector<Edge*> inner;
    Edge* h = f->edge;
    do {
        inner.push_back(h);
        h = h->next;
    } while (h != f->edge);
    std::map<Edge*, Edge*> twin;
    for (Edge* in : inner) {
        Edge* b = &m->edgelist.emplace_back();
        b->vert = in->prev->vert;
        b->pair = in;
        in->pair = b;
        in->vert->edge.push_back(b);
        twin[in] = b;
    }
    for (Edge* in : inner) {
        twin[in]->next = twin[in->prev];
        twin[in]->prev = twin[in->next];
    }
    m->mark_boundary();
    m->build_perimeter_loops();
    if (!fresh) m->update_all();
    m->assign_ids();
    return m;
}

Vert* vert_at(Model& model, int index) {
    if (index < 0 || index >= static_cast<int>(model.vertlist.size())) return nullptr;
    return &*std::next(model.vertlist.begin(), index);
}

Face* face_at(Model& model, int index) {
    if (index < 0 || index >= static_cast<int>(model.facelist.size())) return nullptr;
    return &*std::next(model.facelist.begin(), index);
}

Edge* half_edge(Model& model, int tail, int head) {
    Vert* t = vert_at(model, tail);
    Vert* h = vert_at(model, head);
    if (t == nullptr || h == nullptr) return nullptr;
    for (Edge* o : t->edge)
        if (o != nullptr && o->vert == h) return o;
    return nullptr;
}

// ---- ownership checker ----

namespace {

class OwnershipAudit {
public:
    explicit OwnershipAudit(const Model& m) : m_(m) {
        collect(m.vertlist, verts_);
        collect(m.refvertlist, verts_);
        collect(m.edgelist, edges_);
        collect(m.facelist, faces_);
        collect(m.stitchlist, stitches_);
        collect(m.eqten_groups, groups_);
        collect(m.equal_length_groups, groups_);
        collect(m.equal_angle_groups, groups_);
        collect(m.orientlist, orients_);
        for (const plm::Load& l : m.loadlist) {
            loads_.insert(&l);
            vector_vars_.insert(static_cast<const plm::Variable<Vec3>*>(&l));
        }
    }

    ::testing::AssertionResult run() {
        const Model& m = m_;
        int i = 0;
        for (const Edge& e : m.edgelist) {
            const std::string at = "edgelist[" + std::to_string(i++) + "].";
            need(verts_, e.vert, at + "vert", false);
            need(faces_, e.face, at + "face", true);
            need(edges_, e.pair, at + "pair", true);
            need(edges_, e.next, at + "next", true);
            need(edges_, e.prev, at + "prev", true);
        }
        check_verts(m.vertlist, "vertlist");
        check_verts(m.refvertlist, "refvertlist");
        i = 0;
        for (const Face& f : m.facelist) need(edges_, f.edge, "facelist[" + std::to_string(i++) + "].edge", true);
        i = 0;
        for (const plm::Stitch& s : m.stitchlist) {
            const std::string at = "stitchlist[" + std::to_string(i++) + "].";
            need(verts_, s.vert0, at + "vert0", false);
            need(verts_, s.vert1, at + "vert1", false);
        }
        check_groups(m.eqten_groups, "eqten_groups");
        check_groups(m.equal_length_groups, "equal_length_groups");
        check_groups(m.equal_angle_groups, "equal_angle_groups");
        i = 0;
        for (const Model::Orient& o : m.orientlist) each(verts_, o.verts, "orientlist[" + std::to_string(i++) + "].verts");
        i = 0;
        for (const auto& loop : m.perimloops) each(edges_, loop, "perimloops[" + std::to_string(i++) + "]");
        each(edges_, m.roots, "roots");
        for (const auto& [key, path] : m.motion_paths) {
            need(verts_, key, "motion_paths key", false);
            need(verts_, path.vert, "motion_paths[].vert", false);
        }
        each(faces_, m.selected_faces, "selected_faces");
        each(verts_, m.selected_verts, "selected_verts");
        each(edges_, m.selected_edges, "selected_edges");
        each(stitches_, m.selected_stitches, "selected_stitches");
        each(groups_, m.selected_groups, "selected_groups");
        each(orients_, m.selected_orients, "selected_orients");
        each(edges_, m.cutpath, "cutpath");
        i = 0;
        for (const plm::ConstraintSet& set : m.constraintlist) {
            const std::string at = "constraintlist[" + std::to_string(i++) + "].";
            check_constraints(set.equality, at + "equality");
            check_constraints(set.objective, at + "objective");
            check_constraints(set.super, at + "super");
        }
        for (const auto& [name, tag] : m.tags) {
            each(faces_, tag.faces, "tags[" + name + "].faces");
            each(verts_, tag.verts, "tags[" + name + "].verts");
            each(edges_, tag.edges, "tags[" + name + "].edges");
        }
        if (m.uv.model != &m) bad("uv.model");
        if (m.solver.model != &m) bad("solver.model");

        if (count_ == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << count_ << " pointer(s) not owned by the model:\n" << out_.str();
    }

private:
    using Set = std::unordered_set<const void*>;

    template <class List>
    static void collect(const List& list, Set& set) {
        for (const auto& x : list) set.insert(&x);
    }

    void bad(const std::string& where) {
        if (count_ < 20) out_ << "  " << where << "\n";
        ++count_;
    }

    void need(const Set& set, const void* p, const std::string& where, bool null_ok) {
        if (p == nullptr) {
            if (!null_ok) bad(where + " is null");
            return;
        }
        if (!set.count(p)) bad(where + " points outside");
    }

    template <class Container>
    void each(const Set& set, const Container& c, const std::string& where) {
        int k = 0;
        for (const auto* p : c) need(set, p, where + "[" + std::to_string(k++) + "]", false);
    }

    void check_verts(const std::list<Vert>& list, const std::string& name) {
        int i = 0;
        for (const Vert& v : list) {
            const std::string at = name + "[" + std::to_string(i++) + "].";
            each(edges_, v.edge, at + "edge");
            need(edges_, v.pred, at + "pred", true);
            need(verts_, v.rep, at + "rep", false);
        }
    }

    void check_groups(const std::list<Model::Edgegroup>& list, const std::string& name) {
        int i = 0;
        for (const Model::Edgegroup& g : list) each(edges_, g.edges, name + "[" + std::to_string(i++) + "].edges");
    }

    // Addresses only: a dangling entry must be reported, not dereferenced.
    // Every element class has Component as its only base, at offset zero.
    void check_any(const std::vector<plm::Component*>& c, const std::string& where) {
        int k = 0;
        for (const plm::Component* p : c) {
            const void* a = p;
            const bool owned = a && (verts_.count(a) || edges_.count(a) || faces_.count(a) || stitches_.count(a) ||
                                     groups_.count(a) || orients_.count(a) || loads_.count(a) ||
                                     a == static_cast<const void*>(&m_.support_load));
            if (!owned) bad(where + "[" + std::to_string(k) + "] points outside");
            ++k;
        }
    }

    void check_constraints(const std::list<plm::Constraint>& list, const std::string& name) {
        int i = 0;
        for (const plm::Constraint& c : list) {
            const std::string at = name + "[" + std::to_string(i++) + "].";
            each(faces_, c.p_area, at + "p_area");
            each(edges_, c.p_height, at + "p_height");
            each(edges_, c.p_voltetra, at + "p_voltetra");
            each(edges_, c.p_theta, at + "p_theta");
            each(edges_, c.p_2_theta, at + "p_2_theta");
            each(edges_, c.p_theta_2d, at + "p_theta_2d");
            each(edges_, c.p_fold, at + "p_fold");
            each(edges_, c.p_el, at + "p_el");
            each(edges_, c.p_el2d, at + "p_el2d");
            each(edges_, c.p_elsq, at + "p_elsq");
            each(verts_, c.p_coord, at + "p_coord");
            each(edges_, c.p_edgevec, at + "p_edgevec");
            each(edges_, c.p_force_density, at + "p_force_density");
            each(edges_, c.p_corner, at + "p_corner");
            check_any(c.p_direction, at + "p_direction");
            check_any(c.p_spare, at + "p_spare");
            each(loads_, c.p_load, at + "p_load");
            const Set support{&m_.support_load};
            each(support, c.p_var_double, at + "p_var_double");
            each(vector_vars_, c.p_var_vector3d, at + "p_var_vector3d");
        }
    }

    const Model& m_;
    Set verts_, edges_, faces_, stitches_, groups_, orients_, loads_, vector_vars_;
    std::ostringstream out_;
    int count_ = 0;
};

}  // namespace

::testing::AssertionResult all_pointers_owned(const Model& model) { return OwnershipAudit(model).run(); }

}  // namespace plm::test
