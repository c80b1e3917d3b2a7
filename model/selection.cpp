// The selection held twice: as element bytes (drawn and toggled by the
// canvas) and as the model's lists (iterated by commands and tools).
#include "model/selection.h"

#include <type_traits>
#include <unordered_map>

#include "model/model.h"

namespace plm {

namespace {

// Takes the list by non-const reference since it writes through each element; nothing is added or
// removed, so pointers held elsewhere stay valid.
template <class List>
void set_bytes(List& list, unsigned char value) {
    for (auto& x : list) x.selected = value;
}

// Appends in list order and leaves earlier entries of `out` alone, so several lists can be
// gathered into one. Any nonzero byte counts as selected.
template <class List, class Out>
void collect_flagged(List& list, Out& out) {
    for (auto& x : list)
        if (x.selected) out.push_back(&x);
}

}  // namespace

// `kind` limits only which bytes are zeroed: 'v', 'e', 'f', 's' or 'g' for one sort of element,
// 'a' for all. A different letter zeroes none.
void clear_selection(Model& m, char kind) {
    const bool all = kind == 'a';
    if (all || kind == 'v') {
        set_bytes(m.vertlist, 0);
        set_bytes(m.refvertlist, 0);
    }
    if (all || kind == 'e') set_bytes(m.edgelist, 0);
    if (all || kind == 'f') set_bytes(m.facelist, 0);
    if (all || kind == 's') set_bytes(m.stitchlist, 0);
    if (all || kind == 'g') {
        set_bytes(m.eqten_groups, 0);
        set_bytes(m.equal_length_groups, 0);
        set_bytes(m.equal_angle_groups, 0);
    }
    // The lists are emptied whatever the kind. After kind 'v', flagged edges keep their bytes but
    // are no longer listed until collect_selection rebuilds the lists.
    m.selected_faces.clear();
    m.selected_verts.clear();
    m.selected_edges.clear();
    m.selected_stitches.clear();
    m.selected_groups.clear();
}

// Makes the lists follow the bytes. They are emptied first because collect_flagged only appends,
// and a second call would otherwise list every flagged element twice.
void collect_selection(Model& m) {
    m.selected_faces.clear();
    m.selected_verts.clear();
    m.selected_edges.clear();
    m.selected_stitches.clear();
    m.selected_groups.clear();
    collect_flagged(m.edgelist, m.selected_edges);
    collect_flagged(m.vertlist, m.selected_verts);
    collect_flagged(m.refvertlist, m.selected_verts);
    collect_flagged(m.facelist, m.selected_faces);
    collect_flagged(m.stitchlist, m.selected_stitches);
    collect_flagged(m.eqten_groups, m.selected_groups);
    collect_flagged(m.equal_length_groups, m.selected_groups);
    collect_flagged(m.equal_angle_groups, m.selected_groups);
}

// The reverse of collect_selection: makes the bytes follow the lists, which stay unchanged. Bytes
// are zeroed first so that an element dropped from its list loses its flag.
void apply_selection(Model& m) {
    // Reference vertices keep their bytes: the lists may not name them all.
    set_bytes(m.edgelist, 0);
    set_bytes(m.vertlist, 0);
    set_bytes(m.facelist, 0);
    set_bytes(m.stitchlist, 0);
    set_bytes(m.eqten_groups, 0);
    set_bytes(m.equal_length_groups, 0);
    set_bytes(m.equal_angle_groups, 0);
    for (Vert* v : m.selected_verts)
        if (PLM_ASSERT(v != nullptr)) v->selected = 1;
    for (Edge* e : m.selected_edges) {
        if (!PLM_ASSERT(e != nullptr)) continue;
        e->selected = 1;
        // The list may name just one half of an edge, so the other half is flagged with it. The
        // list itself does not gain the pair here.
        if (e->pair != nullptr) e->pair->selected = 1;
    }
    for (Face* f : m.selected_faces)
        if (PLM_ASSERT(f != nullptr)) f->selected = 1;
    for (Stitch* s : m.selected_stitches)
        if (PLM_ASSERT(s != nullptr)) s->selected = 1;
    for (Model::Edgegroup* g : m.selected_groups)
        if (PLM_ASSERT(g != nullptr)) g->selected = 1;
}

}  // namespace plm

namespace plm {

namespace {

// Calls f(element) over the lists that carry selection bytes, in record order.
template <class M, class F>
void for_each_selectable(M& m, F&& f) {
    // This order is the layout of SelectionRecord::bytes, which carries no keys. Recording and
    // restoring both go through here; a list added or moved shifts the bytes of those after it.
    for (auto& v : m.vertlist) f(v);
    for (auto& v : m.refvertlist) f(v);
    for (auto& e : m.edgelist) f(e);
    for (auto& x : m.facelist) f(x);
    for (auto& s : m.stitchlist) f(s);
    for (auto* groups : {&m.eqten_groups, &m.equal_length_groups, &m.equal_angle_groups})
        for (auto& g : *groups) f(g);
}

// Position of every element of the lists, keyed by address.
template <class T>
struct Positions {
    // `of` maps address to position and `at` position to element. Numbering runs on across add()
    // calls: after a list of 3, the next list's first element gets position 3. Valid only while
    // the elements stay where they are.
    std::unordered_map<const T*, std::size_t> of;
    std::vector<T*> at;
    template <class List>
    void add(List& list) {
        for (auto& x : list) {
            of.emplace(&x, at.size());
            at.push_back(&x);
        }
    }
};

// Entries are looked up by address and not dereferenced. One that is in none of the added lists,
// null included, is left out; order and repeats are kept.
template <class T, class Entries>
std::vector<std::size_t> positions_of(const Positions<T>& p, const Entries& entries) {
    std::vector<std::size_t> out;
    for (const auto* x : entries) {
        auto it = p.of.find(x);
        if (it != p.of.end()) out.push_back(it->second);
    }
    return out;
}

// Inverse of positions_of, run against the model as it is now. A position past the end is skipped,
// as when the model has fewer elements than were recorded.
template <class T, class Entries>
void fill(const Positions<T>& p, const std::vector<std::size_t>& positions, Entries& entries) {
    entries.clear();
    for (std::size_t k : positions)
        if (k < p.at.size()) entries.push_back(p.at[k]);
}

// Walking a const model yields const elements, whose addresses need a `const T*` to hold them;
// this lets one AllPositions serve both recording and restoring.
template <class T, class M>
using Like = std::conditional_t<std::is_const_v<M>, const T, T>;

template <class M>
struct AllPositions {
    Positions<Like<Vert, M>> verts;
    Positions<Like<Edge, M>> edges;
    Positions<Like<Face, M>> faces;
    Positions<Like<Stitch, M>> stitches;
    Positions<Like<Edgegroup, M>> groups;
    // Vertices and groups each share one numbering over several lists, because selected_verts and
    // selected_groups mix elements from them.
    explicit AllPositions(M& m) {
        verts.add(m.vertlist);
        verts.add(m.refvertlist);
        edges.add(m.edgelist);
        faces.add(m.facelist);
        stitches.add(m.stitchlist);
        groups.add(m.eqten_groups);
        groups.add(m.equal_length_groups);
        groups.add(m.equal_angle_groups);
    }
};

}  // namespace

// Stores bytes and lists separately, by position instead of pointer, so the record holds no
// address and can be applied to a model whose elements were rebuilt in the same order.
SelectionRecord record_selection(const Model& m) {
    SelectionRecord r;
    for_each_selectable(m, [&](const Component& c) { r.bytes.push_back(c.selected); });
    const AllPositions<const Model> p(m);
    r.verts = positions_of(p.verts, m.selected_verts);
    r.edges = positions_of(p.edges, m.selected_edges);
    r.faces = positions_of(p.faces, m.selected_faces);
    r.stitches = positions_of(p.stitches, m.selected_stitches);
    r.groups = positions_of(p.groups, m.selected_groups);
    return r;
}

void restore_selection(Model& m, const SelectionRecord& r) {
    std::size_t k = 0;
    for_each_selectable(m, [&](Component& c) {
        // Elements beyond the record are deselected: with 5 bytes and 7 elements, the last two get
        // 0. Surplus bytes are ignored.
        c.selected = k < r.bytes.size() ? r.bytes[k] : 0;
        ++k;
    });
    // The lists come from their own recorded positions, not from the bytes just written, so a
    // difference between the two at recording time is kept.
    AllPositions<Model> p(m);
    fill(p.verts, r.verts, m.selected_verts);
    fill(p.edges, r.edges, m.selected_edges);
    fill(p.faces, r.faces, m.selected_faces);
    fill(p.stitches, r.stitches, m.selected_stitches);
    fill(p.groups, r.groups, m.selected_groups);
}

}  // namespace plm
