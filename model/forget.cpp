// Dropping every reference to elements that leave the model.
//
// The lists own the elements; everything else (selection, groups, stitches,
// roots, cut path, loops, annotations, constraint terms) holds raw pointers
// that the copy constructor re-maps. One stale pointer there crashes the next
// undo snapshot, so every remover funnels through here.
#include <algorithm>
#include <unordered_set>

#include "model/model.h"
#include "core/assert.h"

namespace plm {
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
