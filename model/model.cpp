// Per-element operations, and the model as a container: construction, deep
// copy with re-mapped pointers, and merge.
#include "model/model.h"

#include "core/messages.h"
#include "model/numbering.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

namespace plm {

// ---- construction ----

Model::Model() {
    uv.model = this;
    solver.model = this;
    option[ConstraintOptions::rigid_segment] = true;
    option[ConstraintOptions::stitch] = true;
    assign_ids(*this);
}

Model::Model(const Model& source) : unit() {
    uv.model = this;
    solver.model = this;
    copy_from(source);
    assign_ids(*this);
    solver.model = this;
}

Model::~Model() = default;

Model& Model::operator=(const Model& source) = default;

namespace {

// Old -> new element address, paired in list order. A pointer the source
// does not own is reported and becomes null rather than a link into a model
// that may be destroyed next.
template <class T>
class AddressMap {
public:
    template <class List>
    void add_lists(const List& from, List& to) {
        map_.reserve(map_.size() + from.size());
        auto t = to.begin();
        for (auto f = from.begin(); f != from.end() && t != to.end(); ++f, ++t)
            map_.emplace(static_cast<const T*>(&*f), static_cast<T*>(&*t));
    }
    void add(const T* from, T* to) { map_.emplace(from, to); }

    T* operator()(const T* p) const {
        if (p == nullptr) return nullptr;
        auto it = map_.find(p);
        if (!PLM_ASSERT_MSG(it != map_.end(), "copy: pointer into another model")) return nullptr;
        return it->second;
    }

    template <class Container>
    void remap_all(Container& c) const {
        for (auto& p : c) p = (*this)(p);
    }

private:
    std::unordered_map<const T*, T*> map_;
};

struct CopyMaps {
    AddressMap<Vert> verts;
    AddressMap<Edge> edges;
    AddressMap<Face> faces;
    AddressMap<Stitch> stitches;
    AddressMap<Model::Edgegroup> groups;
    AddressMap<Model::Orient> orients;
    AddressMap<Load> loads;
    AddressMap<Variable<double>> scalars;
    AddressMap<Variable<vector3dT<double>>> vectors;

    // Terms that name elements of any kind (never filled today); built only
    // when such a term exists.
    AddressMap<Component> components;

    void remap(Constraint& c) const {
        faces.remap_all(c.p_area);
        for (auto* list : {&c.p_height, &c.p_voltetra, &c.p_theta, &c.p_2_theta, &c.p_theta_2d, &c.p_fold, &c.p_el,
                           &c.p_el2d, &c.p_elsq, &c.p_edgevec, &c.p_force_density, &c.p_corner})
            edges.remap_all(*list);
        verts.remap_all(c.p_coord);
        components.remap_all(c.p_direction);
        components.remap_all(c.p_spare);
        loads.remap_all(c.p_load);
        scalars.remap_all(c.p_var_double);
        vectors.remap_all(c.p_var_vector3d);
    }
};

bool has_untyped_terms(const Model& m) {
    for (const ConstraintSet& set : m.constraintlist)
        for (const auto* list : {&set.equality, &set.objective, &set.super})
            for (const Constraint& c : *list)
                if (!c.p_direction.empty() || !c.p_spare.empty()) return true;
    return false;
}

}  // namespace

void Model::copy_from(const Model& source) {
    if (&source == this) return;
    solver.reset();
    *this = source;

    CopyMaps maps;
    maps.verts.add_lists(source.vertlist, vertlist);
    maps.verts.add_lists(source.refvertlist, refvertlist);
    maps.edges.add_lists(source.edgelist, edgelist);
    maps.faces.add_lists(source.facelist, facelist);
    maps.stitches.add_lists(source.stitchlist, stitchlist);
    maps.groups.add_lists(source.eqten_groups, eqten_groups);
    maps.groups.add_lists(source.equal_length_groups, equal_length_groups);
    maps.groups.add_lists(source.equal_angle_groups, equal_angle_groups);
    maps.orients.add_lists(source.orientlist, orientlist);
    maps.loads.add_lists(source.loadlist, loadlist);
    maps.vectors.add_lists(source.loadlist, loadlist);
    // Equilibrium rows with gravity hold a term on the support load itself.
    maps.scalars.add(&source.support_load, &support_load);
    if (has_untyped_terms(source)) {
        maps.components.add_lists(source.vertlist, vertlist);
        maps.components.add_lists(source.refvertlist, refvertlist);
        maps.components.add_lists(source.edgelist, edgelist);
        maps.components.add_lists(source.facelist, facelist);
        maps.components.add_lists(source.stitchlist, stitchlist);
        maps.components.add_lists(source.eqten_groups, eqten_groups);
        maps.components.add_lists(source.equal_length_groups, equal_length_groups);
        maps.components.add_lists(source.equal_angle_groups, equal_angle_groups);
        maps.components.add_lists(source.orientlist, orientlist);
        maps.components.add_lists(source.loadlist, loadlist);
        maps.components.add(&source.support_load, &support_load);
    }

    for (Edge& e : edgelist) {
        e.vert = maps.verts(e.vert);
        e.face = maps.faces(e.face);
        e.pair = maps.edges(e.pair);
        e.next = maps.edges(e.next);
        e.prev = maps.edges(e.prev);
    }
    for (auto* list : {&vertlist, &refvertlist})
        for (Vert& v : *list) {
            maps.edges.remap_all(v.edge);
            v.pred = maps.edges(v.pred);
            v.rep = maps.verts(v.rep);
        }
    for (Face& f : facelist) f.edge = maps.edges(f.edge);
    for (Stitch& s : stitchlist) {
        s.vert0 = maps.verts(s.vert0);
        s.vert1 = maps.verts(s.vert1);
    }
    for (auto* list : {&eqten_groups, &equal_length_groups, &equal_angle_groups})
        for (Model::Edgegroup& g : *list) maps.edges.remap_all(g.edges);
    for (Model::Orient& o : orientlist) maps.verts.remap_all(o.verts);
    for (auto& loop : perimloops) maps.edges.remap_all(loop);
    for (auto it = roots.begin(); it != roots.end(); ++it) {
        PLM_ASSERT((*it) != nullptr);
        *it = maps.edges(*it);
    }

    motion_paths.clear();
    motion_paths.reserve(source.motion_paths.size());
    for (const auto& [v, path] : source.motion_paths) {
        Model::MotionPath copy = path;
        copy.vert = maps.verts(path.vert);
        motion_paths.emplace(maps.verts(v), std::move(copy));
    }

    maps.faces.remap_all(selected_faces);
    maps.verts.remap_all(selected_verts);
    maps.edges.remap_all(selected_edges);
    maps.stitches.remap_all(selected_stitches);
    maps.groups.remap_all(selected_groups);
    maps.orients.remap_all(selected_orients);
    maps.edges.remap_all(cutpath);

    for (ConstraintSet& set : constraintlist)
        for (auto* list : {&set.equality, &set.objective, &set.super})
            for (Constraint& c : *list) maps.remap(c);

    for (auto& [name, tag] : tags) {
        maps.faces.remap_all(tag.faces);
        maps.verts.remap_all(tag.verts);
        maps.edges.remap_all(tag.edges);
    }

    uv.model = this;
    assign_ids(*this);
    solver.set_model(this);
}

// ---- merge ----

Model& Model::merge(Model& other) {
    if (&other == this) return *this;

    // Reference vertices named by the stitches that move go with them; the
    // caller destroys `other` next.
    std::unordered_set<const Vert*> stitched;
    for (const Stitch& s : other.stitchlist) {
        stitched.insert(s.vert0);
        stitched.insert(s.vert1);
    }
    for (auto it = other.refvertlist.begin(); it != other.refvertlist.end();) {
        auto here = it++;
        if (stitched.count(&*here)) refvertlist.splice(refvertlist.end(), other.refvertlist, here);
    }

    vertlist.splice(vertlist.end(), other.vertlist);
    edgelist.splice(edgelist.end(), other.edgelist);
    facelist.splice(facelist.end(), other.facelist);
    stitchlist.splice(stitchlist.end(), other.stitchlist);
    equal_angle_groups.splice(equal_angle_groups.end(), other.equal_angle_groups);
    equal_length_groups.splice(equal_length_groups.end(), other.equal_length_groups);
    eqten_groups.splice(eqten_groups.end(), other.eqten_groups);
    return *this;
}

void Model::clear_edge_flags() {
    for (Edge& e : edgelist) e.flag = false;
}

void Model::clear_face_flags() {
    for (Face& f : facelist) f.flag = false;
}

// ---- forgetting removed elements ----
//
// Dropping every reference to elements that leave the model.
//
// The lists own the elements; everything else (selection, groups, stitches,
// roots, cut path, loops, annotations, constraint terms) holds raw pointers
// that the copy constructor re-maps. One stale pointer there crashes the next
// undo snapshot, so every remover funnels through here.

namespace {

template <typename T>
struct PtrSet {
    std::unordered_set<const T*> items;
    bool has(const T* p) const { return p != nullptr && items.count(p) != 0; }
    void add(const T* p) { if (p) items.insert(p); }
    bool empty() const { return items.empty(); }
};

struct Gone {
    PtrSet<Vert> verts;
    PtrSet<Edge> edges;
    PtrSet<Face> faces;
    PtrSet<Stitch> stitches;

    explicit Gone(const Model::Removal& r) {
        for (Vert* v : r.verts) verts.add(v);
        for (Edge* e : r.edges) edges.add(e);
        for (Face* f : r.faces) faces.add(f);
        for (Stitch* s : r.stitches) stitches.add(s);
    }
};

// A mesh link naming a removed element means the remover forgot to re-link
// it; say so once per kind and cut the link so nothing reads freed memory.
template <typename T>
void cut_link(T*& link, const PtrSet<T>& gone, bool& reported, const char* text) {
    if (!gone.has(link)) return;
    if (!reported) PLM_ASSERT_MSG(false, text);
    reported = true;
    link = nullptr;
}

void forget_in_groups(std::list<Model::Edgegroup>& groups, const PtrSet<Edge>& gone,
                      PtrSet<Model::Edgegroup>& dropped) {
    for (auto it = groups.begin(); it != groups.end();) {
        const size_t before = it->edges.size();
        it->edges.remove_if([&](Edge* e) { return gone.has(e); });
        // A group below two members ties nothing; drawing it would average
        // over nothing.
        if (it->edges.size() != before && it->edges.size() < 2) {
            dropped.add(&*it);
            it = groups.erase(it);
        } else {
            ++it;
        }
    }
}

void forget_all(Model& m, Gone& g) {
    // Records that cannot live without a removed vertex.
    if (!g.verts.empty()) {
        for (auto it = m.stitchlist.begin(); it != m.stitchlist.end();) {
            if (g.verts.has(it->vert0) || g.verts.has(it->vert1)) {
                g.stitches.add(&*it);  // for the selection purge below
                it = m.stitchlist.erase(it);
            } else {
                ++it;
            }
        }
        PtrSet<Model::Orient> orients;
        for (auto it = m.orientlist.begin(); it != m.orientlist.end();) {
            const bool dead = std::any_of(it->verts.begin(), it->verts.end(),
                                          [&](Vert* v) { return g.verts.has(v); });
            if (dead) {
                orients.add(&*it);
                it = m.orientlist.erase(it);
            } else {
                ++it;
            }
        }
        m.selected_orients.remove_if([&](Model::Orient* o) { return orients.has(o); });
        for (auto it = m.motion_paths.begin(); it != m.motion_paths.end();) {
            if (g.verts.has(it->first) || g.verts.has(it->second.vert))
                it = m.motion_paths.erase(it);
            else
                ++it;
        }
        m.selected_verts.remove_if([&](Vert* v) { return g.verts.has(v); });
        for (auto& [name, tag] : m.tags) tag.verts.remove_if([&](Vert* v) { return g.verts.has(v); });
        for (auto* list : {&m.vertlist, &m.refvertlist})
            for (Vert& v : *list)
                if (g.verts.has(v.rep)) v.rep = &v;
    }

    if (!g.edges.empty()) {
        auto gone_edge = [&](Edge* e) { return g.edges.has(e); };
        m.selected_edges.remove_if(gone_edge);
        m.roots.remove_if(gone_edge);
        m.cutpath.remove_if(gone_edge);
        // Loops are derived data; a shortened loop would no longer chain, so
        // the caller rebuilds them.
        const bool loops_hit = std::any_of(m.perimloops.begin(), m.perimloops.end(), [&](const auto& loop) {
            return std::any_of(loop.begin(), loop.end(), gone_edge);
        });
        if (loops_hit) m.perimloops.clear();
        PtrSet<Model::Edgegroup> dropped;
        forget_in_groups(m.eqten_groups, g.edges, dropped);
        forget_in_groups(m.equal_length_groups, g.edges, dropped);
        forget_in_groups(m.equal_angle_groups, g.edges, dropped);
        m.selected_groups.remove_if([&](Model::Edgegroup* grp) { return dropped.has(grp); });
        for (auto& [name, tag] : m.tags) tag.edges.remove_if(gone_edge);
        for (auto* list : {&m.vertlist, &m.refvertlist}) {
            for (Vert& v : *list) {
                if (g.edges.has(v.pred)) v.pred = nullptr;
                std::erase_if(v.edge, gone_edge);
            }
        }
    }

    if (!g.faces.empty()) {
        m.selected_faces.remove_if([&](Face* f) { return g.faces.has(f); });
        for (auto& [name, tag] : m.tags) tag.faces.remove_if([&](Face* f) { return g.faces.has(f); });
    }

    if (!g.stitches.empty())
        m.selected_stitches.remove_if([&](Stitch* s) { return g.stitches.has(s); });

    // Mesh links of the surviving elements.
    bool bad_vert = false, bad_face = false, bad_edge = false, bad_face_edge = false;
    for (Edge& e : m.edgelist) {
        if (g.edges.has(&e)) continue;
        cut_link(e.vert, g.verts, bad_vert, "removed vertex still linked");
        cut_link(e.face, g.faces, bad_face, "removed facet still linked");
        cut_link(e.pair, g.edges, bad_edge, "removed half-edge still linked");
        cut_link(e.next, g.edges, bad_edge, "removed half-edge still linked");
        cut_link(e.prev, g.edges, bad_edge, "removed half-edge still linked");
    }
    for (Face& f : m.facelist) {
        if (g.faces.has(&f)) continue;
        cut_link(f.edge, g.edges, bad_face_edge, "removed half-edge still linked from a facet");
    }

    // Condition terms point everywhere; the set is rebuilt by set_constraints.
    m.constraintlist.clear();
}

template <typename T>
void erase_from(std::list<T>& list, const PtrSet<T>& gone) {
    if (gone.empty()) return;
    list.remove_if([&](const T& x) { return gone.has(&x); });
}

}  // namespace

void Model::forget(const Model::Removal& gone) {
    if (gone.empty()) return;
    Gone g(gone);
    forget_all(*this, g);
}

void Model::forget_vert(Vert* v) {
    Model::Removal r;
    r.verts.push_back(v);
    forget(r);
}

void Model::forget_edge(Edge* e) {
    Model::Removal r;
    r.edges.push_back(e);
    forget(r);
}

void Model::forget_face(Face* f) {
    Model::Removal r;
    r.faces.push_back(f);
    forget(r);
}

void Model::forget_stitch(Stitch* s) {
    Model::Removal r;
    r.stitches.push_back(s);
    forget(r);
}

void Model::remove_elements(const Model::Removal& gone) {
    if (gone.empty()) return;
    Gone g(gone);
    forget_all(*this, g);
    erase_from(vertlist, g.verts);
    erase_from(refvertlist, g.verts);
    erase_from(edgelist, g.edges);
    erase_from(facelist, g.faces);
    erase_from(stitchlist, g.stitches);
}

}  // namespace plm
