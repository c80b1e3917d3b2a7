// Per-element operations, and the model as a container: construction, deep
// copy with re-mapped pointers, and merge.
#include "model/model.h"

#include "core/messages.h"
#include "model/numbering.h"

#include <cstdio>
#include <unordered_map>
#include <unordered_set>

namespace plm {

// ---- elements ----

void Edge::set_target_angle(double angle) {
    target_fold_angle = angle;
    if (pair != nullptr) pair->target_fold_angle = angle;
}

int Edge::primary_sign() const {
    if (vert == nullptr || vert->id == -1 || pair == nullptr || pair->vert == nullptr || pair->vert->id == -1)
        return 0;
    return vert->id < pair->vert->id ? 1 : -1;
}

double Edge::get_area() const {
    // A loop that never comes back to this half-edge (a null link, or links
    // that close into a smaller cycle) is not closed either.
    constexpr int max_steps = 1 << 20;
    double sum = 0;
    const Edge* c = this;
    int steps = 0;
    do {
        const Edge* n = c->next;
        if (n == nullptr || ++steps > max_steps) {
            message("error : Edge::get_area()\n");
            return 0;
        }
        sum += 0.5 * (c->p2d.x * n->p2d.y - n->p2d.x * c->p2d.y);
        c = n;
    } while (c != this);
    return sum;
}

Vert*& Stitch::get_vert(int u) {
    if (u == 0) return vert0;
    PLM_ASSERT_MSG(u == 1, "u == 0 || u == 1");
    return vert1;
}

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

}  // namespace plm
