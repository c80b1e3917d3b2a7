#include "tests/support/model_fixtures.h"

#include "model/boundary.h"
#include "model/consistency.h"
#include "model/geometry.h"
#include "model/numbering.h"
#include "model/parts.h"
#include "model/topology_edits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <typeindex>
#include <type_traits>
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

    mark_boundary(*model);
    build_perimeter_loops(*model);
    set_target_angles_from_type(*model);
    update_all(*model);
    assign_layer_parity(*model);
    assign_ids(*model);
    take_rest_lengths(*model);
    set_developability_targets(*model);
    set_flat_foldability_targets(*model);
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
    Face* f = add_face(*m, vs, {});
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
    mark_boundary(*m);
    build_perimeter_loops(*m);
    if (!fresh) update_all(*m);
    assign_ids(*m);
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
        Model::for_each_element_list([&](const auto& list) { collect(list); }, m);
        scalars_.insert(&m.support_load);
    }

    ::testing::AssertionResult run() {
        Model::for_each_reference(m_, [&](Model::Ref kind, const auto& slot) { check(kind, slot); });
        for (const auto& [key, path] : m_.motion_paths) need(key, "motion_paths key", false);
        if (m_.uv.model != &m_) bad("uv.model");
        if (m_.solver.model != &m_) bad("solver.model");
        if (count_ == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << count_ << " pointer(s) not owned by the model:\n" << out_.str();
    }

private:
    using Set = std::unordered_set<const void*>;

    template <class List>
    void collect(const List& list) {
        using E = typename List::value_type;
        for (const E& x : list) {
            set_of<E>().insert(&x);
            any_.insert(static_cast<const plm::Component*>(&x));
            // A load is also a vector unknown.
            if constexpr (std::is_same_v<E, plm::Load>)
                set_of<plm::Variable<Vec3>>().insert(static_cast<const plm::Variable<Vec3>*>(&x));
        }
    }

    template <class T>
    Set& set_of() {
        if constexpr (std::is_same_v<T, plm::Component>) return any_;
        else if constexpr (std::is_same_v<T, plm::Variable<double>>) return scalars_;
        else return typed_[std::type_index(typeid(T))];
    }

    static const char* name(Model::Ref kind) {
        switch (kind) {
            case Model::Ref::head: return "head";
            case Model::Ref::link: return "link";
            case Model::Ref::outgoing: return "outgoing";
            case Model::Ref::path: return "path";
            case Model::Ref::rep: return "rep";
            case Model::Ref::record: return "record";
            case Model::Ref::member: return "member";
            case Model::Ref::loop: return "loop";
            case Model::Ref::term: return "term";
        }
        return "?";
    }

    void bad(const std::string& where) {
        if (count_ < 20) out_ << "  " << where << "\n";
        ++count_;
    }

    // Addresses only: a dangling entry must be reported, not dereferenced.
    template <class T>
    void need(const T* p, const std::string& where, bool null_ok) {
        if (p == nullptr) {
            if (!null_ok) bad(where + " is null");
            return;
        }
        if (!set_of<T>().count(static_cast<const void*>(p))) bad(where + " points outside");
    }

    template <class Slot>
    void check(Model::Ref kind, const Slot& slot) {
        const std::string where = std::string(name(kind)) + " #" + std::to_string(seen_++);
        if constexpr (std::is_pointer_v<Slot>) {
            const bool null_ok = kind == Model::Ref::link || kind == Model::Ref::path;
            need(slot, where, null_ok);
        } else {
            int k = 0;
            for (const auto* p : slot) need(p, where + "[" + std::to_string(k++) + "]", false);
        }
    }

    const Model& m_;
    std::unordered_map<std::type_index, Set> typed_;
    Set scalars_, any_;
    std::ostringstream out_;
    int count_ = 0;
    long seen_ = 0;
};

}  // namespace

::testing::AssertionResult all_pointers_owned(const Model& model) { return OwnershipAudit(model).run(); }

}  // namespace plm::test
