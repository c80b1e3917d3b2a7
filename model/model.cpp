// The model as a container: construction, deep copy with re-mapped pointers,
// merge, and forgetting the elements that leave it.
#include "model/model.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "core/messages.h"
#include "model/numbering.h"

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

private:
    std::unordered_map<const T*, T*> map_;
};

struct CopyMaps {
    AddressMap<Vert> verts;
    AddressMap<Edge> edges;
    AddressMap<Face> faces;
    AddressMap<Stitch> stitches;
    AddressMap<Edgegroup> groups;
    AddressMap<Orient> orients;
    AddressMap<Load> loads;
    AddressMap<Variable<double>> scalars;
    AddressMap<Variable<vector3dT<double>>> vectors;
    // Terms that name elements of any kind (never filled today); built only
    // when such a term exists.
    AddressMap<Component> components;
    bool untyped = false;

    template <class T>
    AddressMap<T>& of() {
        if constexpr (std::is_same_v<T, Vert>) return verts;
        else if constexpr (std::is_same_v<T, Edge>) return edges;
        else if constexpr (std::is_same_v<T, Face>) return faces;
        else if constexpr (std::is_same_v<T, Stitch>) return stitches;
        else if constexpr (std::is_same_v<T, Edgegroup>) return groups;
        else if constexpr (std::is_same_v<T, Orient>) return orients;
        else if constexpr (std::is_same_v<T, Load>) return loads;
        else if constexpr (std::is_same_v<T, Variable<double>>) return scalars;
        else if constexpr (std::is_same_v<T, Variable<vector3dT<double>>>) return vectors;
        else return components;
    }

    template <class List>
    void add_lists(const List& from, List& to) {
        using E = typename List::value_type;
        of<E>().add_lists(from, to);
        // A load is also a vector unknown.
        if constexpr (std::is_same_v<E, Load>) vectors.add_lists(from, to);
        if (untyped) components.add_lists(from, to);
    }

    template <class T>
    void remap(T*& p) const {
        p = const_cast<CopyMaps*>(this)->of<T>()(p);
    }
    template <class Container>
    void remap(Container& c) const {
        for (auto& p : c) remap(p);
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
    maps.untyped = has_untyped_terms(source);
    for_each_element_list([&](const auto& from, auto& to) { maps.add_lists(from, to); }, source, *this);
    // Equilibrium rows with gravity hold a term on the support load itself.
    maps.scalars.add(&source.support_load, &support_load);
    if (maps.untyped) maps.components.add(&source.support_load, &support_load);

    for (const Edge* r : roots) PLM_ASSERT_MSG(r != nullptr, "(*it) != nullptr");
    for_each_reference(*this, [&](Ref, auto& slot) { maps.remap(slot); });
    // The paths are keyed by their vertex.
    std::unordered_map<Vert*, MotionPath> paths;
    paths.reserve(motion_paths.size());
    for (auto& [v, path] : motion_paths) paths.emplace(maps.verts(v), std::move(path));
    motion_paths.swap(paths);

    uv.model = this;
    assign_ids(*this);
    solver.set_model(this);
}

// ---- merge ----

Model& Model::merge(Model& other, bool whole) {
    if (&other == this) return *this;
    const bool empty = vertlist.empty() && refvertlist.empty() && edgelist.empty() && facelist.empty();

    if (!whole) {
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
    }
    for_each_element_list(
        [&](auto& mine, auto& theirs) {
            const void* list = &mine;
            const bool mesh = list != &refvertlist && list != &orientlist && list != &loadlist;
            if (whole || mesh) mine.splice(mine.end(), theirs);
        },
        *this, other);
    if (!whole) return *this;

    roots.splice(roots.end(), other.roots);
    perimloops.splice(perimloops.end(), other.perimloops);
    // Condition sets stay behind: they may name other's own members, and they
    // are rebuilt after every load.
    if (empty) {
        unit = other.unit;
        bbox = other.bbox;
        bbox_uv = other.bbox_uv;
        bbox_cp = other.bbox_cp;
        bbox_flat = other.bbox_flat;
        bbox_face = other.bbox_face;
        uv.reset_defaults();
    }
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

// The removed elements of one kind. Every pointer the model holds is looked
// up, so the set is a flat table probed in place (a removal of many vertices
// from a large model asks it millions of times).
template <typename T>
struct PtrSet {
    std::vector<const T*> slots;  // a power of two in size, null where free
    size_t count = 0;

    bool has(const T* p) const {
        if (p == nullptr || count == 0) return false;
        const size_t mask = slots.size() - 1;
        for (size_t k = slot_of(p, mask);; k = (k + 1) & mask) {
            if (slots[k] == p) return true;
            if (slots[k] == nullptr) return false;
        }
    }
    void add(const T* p) {
        if (p == nullptr) return;
        if (2 * (count + 1) > slots.size()) grow();
        const size_t mask = slots.size() - 1;
        for (size_t k = slot_of(p, mask);; k = (k + 1) & mask) {
            if (slots[k] == p) return;
            if (slots[k] == nullptr) {
                slots[k] = p;
                ++count;
                return;
            }
        }
    }
    bool empty() const { return count == 0; }

private:
    static size_t slot_of(const T* p, size_t mask) {
        // Element addresses share their low bits: mix them all in.
        uint64_t x = reinterpret_cast<uintptr_t>(p);
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return static_cast<size_t>(x) & mask;
    }
    void grow() {
        std::vector<const T*> old = std::move(slots);
        slots.assign(old.empty() ? 16 : 2 * old.size(), nullptr);
        count = 0;
        for (const T* p : old)
            if (p) add(p);
    }
};

struct Gone {
    PtrSet<Vert> verts;
    PtrSet<Edge> edges;
    PtrSet<Face> faces;
    PtrSet<Stitch> stitches;
    PtrSet<Edgegroup> groups;  // groups dropped below two members
    PtrSet<Orient> orients;    // orient records that lost a vertex

    explicit Gone(const Model::Removal& r) {
        for (Vert* v : r.verts) verts.add(v);
        for (Edge* e : r.edges) edges.add(e);
        for (Face* f : r.faces) faces.add(f);
        for (Stitch* s : r.stitches) stitches.add(s);
    }

    template <class T>
    bool has(const T* p) const {
        if constexpr (std::is_same_v<T, Vert>) return verts.has(p);
        else if constexpr (std::is_same_v<T, Edge>) return edges.has(p);
        else if constexpr (std::is_same_v<T, Face>) return faces.has(p);
        else if constexpr (std::is_same_v<T, Stitch>) return stitches.has(p);
        else if constexpr (std::is_same_v<T, Edgegroup>) return groups.has(p);
        else if constexpr (std::is_same_v<T, Orient>) return orients.has(p);
        else return false;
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

// Records that cannot live without a removed vertex go with it.
void forget_records(Model& m, Gone& g) {
    if (g.verts.empty()) return;
    for (auto it = m.stitchlist.begin(); it != m.stitchlist.end();) {
        if (g.verts.has(it->vert0) || g.verts.has(it->vert1)) {
            g.stitches.add(&*it);  // for the selection purge
            it = m.stitchlist.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m.orientlist.begin(); it != m.orientlist.end();) {
        if (std::any_of(it->verts.begin(), it->verts.end(), [&](Vert* v) { return g.verts.has(v); })) {
            g.orients.add(&*it);
            it = m.orientlist.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m.motion_paths.begin(); it != m.motion_paths.end();) {
        if (g.verts.has(it->first) || g.verts.has(it->second.vert))
            it = m.motion_paths.erase(it);
        else
            ++it;
    }
}

// Mesh links of the surviving elements.
void forget_links(Model& m, const Gone& g) {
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
}

void forget_all(Model& m, Gone& g) {
    forget_records(m, g);
    forget_links(m, g);

    // Every other reference, by what it is for.
    std::unordered_map<const Edgegroup*, size_t> group_size;
    for (auto* groups : {&m.eqten_groups, &m.equal_length_groups, &m.equal_angle_groups})
        for (const Edgegroup& grp : *groups) group_size[&grp] = grp.edges.size();
    bool loops_hit = false;
    Model::for_each_reference(m, [&](Model::Ref kind, auto& slot) {
        using Slot = std::remove_reference_t<decltype(slot)>;
        if constexpr (std::is_pointer_v<Slot>) {
            if (kind == Model::Ref::path && g.has(slot)) slot = nullptr;
            if (kind == Model::Ref::rep && g.has(slot)) slot = nullptr;  // back to itself below
        } else {
            auto gone = [&](auto* p) { return g.has(p); };
            if (kind == Model::Ref::outgoing || kind == Model::Ref::member) std::erase_if(slot, gone);
            if (kind == Model::Ref::loop && std::any_of(slot.begin(), slot.end(), gone)) loops_hit = true;
        }
    });
    for (auto* verts : {&m.vertlist, &m.refvertlist})
        for (Vert& v : *verts)
            if (v.rep == nullptr) v.rep = &v;
    // Loops are derived data; a shortened loop would no longer chain, so the
    // caller rebuilds them.
    if (loops_hit) m.perimloops.clear();

    // A group below two members ties nothing; drawing it would average over
    // nothing.
    for (auto* groups : {&m.eqten_groups, &m.equal_length_groups, &m.equal_angle_groups})
        for (auto it = groups->begin(); it != groups->end();) {
            if (it->edges.size() != group_size[&*it] && it->edges.size() < 2) {
                g.groups.add(&*it);
                it = groups->erase(it);
            } else {
                ++it;
            }
        }
    m.selected_groups.remove_if([&](Edgegroup* grp) { return g.groups.has(grp); });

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
