/*
 * Turns the words of a GL selection buffer into model elements and applies a pick to the
 * selection. The buffer is split into records, their ids are looked up in maps built for the kind
 * being picked, and the elements found are gathered in a PickResult, which update_selection then
 * uses to toggle or replace. Selection is stored twice, as a byte on the element and as an entry
 * in the model's lists, and the two must agree whenever an update ends. The pointers in a result
 * point into the model and last no longer than its elements.
 */
#include "view/pick_hits.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "model/selection.h"
#include "view/folded_styles.h"

namespace plm {

namespace {

// Elements of the model by id, for the kind being picked.
struct IdIndex {
    std::unordered_map<uint32_t, Face*> faces;
    std::unordered_map<uint32_t, Vert*> verts;
    std::unordered_map<uint32_t, Edge*> edges;
    std::unordered_map<uint32_t, Stitch*> stitches;
    // One map per group list, searched in list order.
    std::vector<std::unordered_map<uint32_t, Edgegroup*>> groups;

    template <class T, class List>
    static void add(std::unordered_map<uint32_t, T*>& map, List& list) {
        // Negative ids are left out because the cast would wrap them: -1 would become 4294967295.
        // When an id occurs twice, emplace keeps the first element.
        for (auto& x : list)
            if (x.id >= 0) map.emplace(static_cast<uint32_t>(x.id), &x);
    }

    IdIndex(Model& m, PickKind kind) {
        // Fills just the maps of the kind asked for; lookups in the others find nothing.
        switch (kind) {
            case PickKind::facet: add(faces, m.facelist); break;
            case PickKind::vertex:
                // Mesh vertices go in first, so they win if a reference vertex has the same id.
                add(verts, m.vertlist);
                add(verts, m.refvertlist);
                break;
            case PickKind::edge:
                // Both halves carry the same id, so one of them has to stand for the edge.
                for (Edge& e : m.edgelist)
                    if (is_primary_half(e)) edges.emplace(static_cast<uint32_t>(e.id), &e);
                break;
            case PickKind::overlay:
                add(stitches, m.stitchlist);
                for (auto* list : {&m.eqten_groups, &m.equal_length_groups, &m.equal_angle_groups}) {
                    groups.emplace_back();
                    add(groups.back(), *list);
                }
                break;
        }
    }

    template <class T>
    static T* find(const std::unordered_map<uint32_t, T*>& map, uint32_t id) {
        auto it = map.find(id);
        return it == map.end() ? nullptr : it->second;
    }
};

template <class T>
void push_once(std::vector<T*>& out, std::unordered_set<const void*>& seen, T* x) {
    // The set makes the duplicate test quick, and the vector keeps the order of the hits. Null is
    // ignored, so callers can pass an edge's pair unchecked.
    if (x && seen.insert(x).second) out.push_back(x);
}

bool edge_counts(const Edge& e, bool show_flat_edges) { return show_flat_edges || e.type != edge_flat; }

// Flips one element's byte and its entry in the selection list.
template <class T, class List>
void toggle(T* x, List& list) {
    if (x->selected) {
        x->selected = 0;
        list.remove(x);
    } else {
        x->selected = 1;
        list.push_back(x);
    }
}

void toggle_edge(Model& m, Edge* h) {
    // A pick may hold both halves of an edge. If each half flipped the pair, the second would undo
    // the first, so the other half is ignored.
    if (!is_primary_half(*h)) return;
    Edge* p = h->pair;
    if (h->selected) {
        h->selected = p->selected = 0;
        // Both entries go in one walk of the list.
        m.selected_edges.remove_if([&](const Edge* e) { return e == h || e == p; });
    } else {
        h->selected = p->selected = 1;
        m.selected_edges.push_back(h);
        m.selected_edges.push_back(p);
    }
}

// Replaces the selection of one kind by `picked` unless all of it is selected.
template <class T, class Select>
void replace_kind(Model& m, const std::vector<T*>& picked, char kind, Select&& select) {
    // Kinds the pick didn't touch keep their selection. With A and B selected, picking A changes
    // nothing, while picking A and C leaves A and C.
    if (picked.empty()) return;
    if (std::all_of(picked.begin(), picked.end(), [](const T* x) { return x->selected != 0; })) return;
    clear_selection(m, kind);
    for (T* x : picked) select(x);
}

}  // namespace

// Adding first could overflow: 3000000000 and 4000000000 sum to more than 32 bits hold, while this
// gives 3500000000. Needs zmin <= zmax.
uint32_t mid_depth(uint32_t zmin, uint32_t zmax) { return zmin + (zmax - zmin) / 2; }

std::vector<HitRecord> read_hit_records(std::span<const uint32_t> buffer, int count) {
    std::vector<HitRecord> records;
    std::size_t k = 0;
    for (int r = 0; r < count; ++r) {
        // A record is a name count, two depths and then the names. The words 2, 10, 20, 3, 7 give
        // depths 10 and 20 and the names 3 and 7, and k moves on by 5.
        if (k + 3 > buffer.size()) break;
        const uint32_t n = buffer[k];
        // The subtraction can't wrap, because the check above has made sure that three words are
        // there.
        if (n > buffer.size() - k - 3) break;
        HitRecord rec;
        rec.zmin = buffer[k + 1];
        rec.zmax = buffer[k + 2];
        rec.names.assign(buffer.begin() + static_cast<std::ptrdiff_t>(k + 3),
                         buffer.begin() + static_cast<std::ptrdiff_t>(k + 3 + n));
        records.push_back(std::move(rec));
        k += 3 + n;
    }
    return records;
}

bool PickResult::has(PickKind kind) const {
    switch (kind) {
        case PickKind::vertex: return !verts.empty();
        case PickKind::edge: return !edges.empty();
        case PickKind::facet: return !faces.empty();
        case PickKind::overlay: break;
    }
    // Reached for overlays, which have two lists.
    return !stitches.empty() || !groups.empty();
}

PickResult parse_hits(Model& m, std::span<const uint32_t> buffer, int count, PickKind kind, bool nearest,
                      bool show_flat_edges) {
    const IdIndex index(m, kind);
    PickResult out;
    // One set serves all the lists, since it compares addresses.
    std::unordered_set<const void*> seen;

    // Nearest: one element of any list, the strictly nearest by mid depth.
    bool have_best = false;
    uint32_t best = 0;
    auto nearer = [&](const HitRecord& r) {
        const uint32_t z = mid_depth(r.zmin, r.zmax);
        // Strict, so of the mid depths 50, 30, 30 the second record wins. The flag lets the first
        // candidate in whatever its depth, even the largest value.
        if (have_best && z >= best) return false;
        have_best = true;
        best = z;
        return true;
    };
    auto keep_only = [&](auto* x, auto& list) {
        // Empties all the lists, not just the one being filled: the previous best may have been a
        // stitch when the new one is a group.
        out = PickResult{};
        list.push_back(x);
    };

    for (const HitRecord& r : read_hit_records(buffer, count)) {
        // Records with another number of names or of another kind come from other passes of the
        // same drawing.
        if (r.names.size() != 2 || r.names[0] != static_cast<uint32_t>(kind)) continue;
        const uint32_t id = r.names[1];
        switch (kind) {
            case PickKind::facet:
                if (Face* f = IdIndex::find(index.faces, id)) {
                    if (!nearest) push_once(out.faces, seen, f);
                    else if (nearer(r)) keep_only(f, out.faces);
                }
                break;
            case PickKind::vertex:
                if (Vert* v = IdIndex::find(index.verts, id)) {
                    if (!nearest) push_once(out.verts, seen, v);
                    else if (nearer(r)) keep_only(v, out.verts);
                }
                break;
            case PickKind::edge:
                // The flat-crease test comes before nearer, so a crease that doesn't count can't
                // set the best depth and shut out an edge behind it.
                if (Edge* e = IdIndex::find(index.edges, id); e && edge_counts(*e, show_flat_edges)) {
                    if (!nearest) {
                        push_once(out.edges, seen, e);
                        push_once(out.edges, seen, e->pair);
                    } else if (nearer(r)) {
                        // One half is enough here: update_selection extends the change to the
                        // pair.
                        keep_only(e, out.edges);
                    }
                }
                break;
            case PickKind::overlay: {
                // Stitches and groups share one numbering: at most one carries the id.
                if (Stitch* s = IdIndex::find(index.stitches, id)) {
                    if (!nearest) push_once(out.stitches, seen, s);
                    else if (nearer(r)) keep_only(s, out.stitches);
                }
                for (const auto& groups : index.groups) {
                    if (Edgegroup* g = IdIndex::find(groups, id)) {
                        if (!nearest) push_once(out.groups, seen, g);
                        else if (nearer(r)) keep_only(g, out.groups);
                    }
                }
                break;
            }
        }
    }
    return out;
}

PickResult parse_hits_enclosed(Model& m, std::span<const uint32_t> buffer, int count, PickKind kind,
                               bool show_flat_edges) {
    // Vertices are indexed whatever the kind, because enclosure is judged from vertex hits alone.
    const IdIndex vertex_index(m, PickKind::vertex);
    std::unordered_set<const Vert*> hit;
    for (const HitRecord& r : read_hit_records(buffer, count)) {
        if (r.names.size() != 2 || r.names[0] != static_cast<uint32_t>(PickKind::vertex)) continue;
        if (const Vert* v = IdIndex::find(vertex_index.verts, r.names[1])) hit.insert(v);
    }
    auto in = [&](const Vert* v) { return v && hit.count(v) != 0; };

    PickResult out;
    switch (kind) {
        case PickKind::facet:
            for (Face& f : m.facelist) {
                if (!f.edge) continue;
                bool all = true;
                std::size_t steps = 0;
                const Edge* e = f.edge;
                // Walks the facet's loop until a vertex is missing from the hits, the loop closes
                // or the chain ends; the step count stops a chain that never returns to its start.
                // A chain that ends leaves e null, and the facet is not taken.
                do {
                    all = all && in(e->vert);
                    e = e->next;
                } while (all && e && e != f.edge && ++steps <= m.edgelist.size());
                if (all && e) out.faces.push_back(&f);
            }
            break;
        case PickKind::edge:
            // The halves are tested one by one, so an enclosed edge gives both of them.
            for (Edge& e : m.edgelist)
                if (e.pair && in(e.vert) && in(e.pair->vert) && edge_counts(e, show_flat_edges))
                    out.edges.push_back(&e);
            break;
        case PickKind::overlay:
            for (Stitch& s : m.stitchlist)
                if (in(s.vert0) && in(s.vert1)) out.stitches.push_back(&s);
            break;
        case PickKind::vertex:
            for (auto* list : {&m.vertlist, &m.refvertlist})
                for (Vert& v : *list)
                    if (in(&v)) out.verts.push_back(&v);
            break;
    }
    return out;
}

void update_selection(Model& m, const PickResult& picked, bool toggle_mode, bool hit) {
    // An empty pick changes nothing in this mode, so a missed click keeps the selection.
    if (toggle_mode) {
        for (Face* f : picked.faces) toggle(f, m.selected_faces);
        for (Vert* v : picked.verts) toggle(v, m.selected_verts);
        for (Edge* e : picked.edges) toggle_edge(m, e);
        for (Stitch* s : picked.stitches) toggle(s, m.selected_stitches);
        for (Edgegroup* g : picked.groups) toggle(g, m.selected_groups);
        return;
    }
    if (!hit) {
        clear_selection(m, 'a');
        return;
    }
    // Writes the byte alone, as does the edge version below; the lists are left to
    // collect_selection at the end.
    auto set = [](auto* x) { x->selected = 1; };
    replace_kind(m, picked.faces, 'f', set);
    replace_kind(m, picked.verts, 'v', set);
    replace_kind(m, picked.edges, 'e', [](Edge* e) {
        e->selected = 1;
        if (e->pair) e->pair->selected = 1;
    });
    replace_kind(m, picked.stitches, 's', set);
    replace_kind(m, picked.groups, 'g', set);
    collect_selection(m);
}

PickRegion pick_region(const vector2dT& p0, const vector2dT& p1, const int viewport[4]) {
    PickRegion r;
    r.x = (p0.x + p1.x) / 2 - viewport[0];
    // Flips y. In a viewport 600 high with origin 0, points at y = 50 and y = 90 have their centre
    // at 600 - 70 = 530.
    r.y = viewport[3] - (p0.y + p1.y) / 2 + viewport[1];
    // The corners may come in any order. The minimum also covers a plain click, since
    // gluPickMatrix does nothing with a region of zero size.
    r.width = std::max(std::fabs(p1.x - p0.x), 4.0);
    r.height = std::max(std::fabs(p1.y - p0.y), 4.0);
    return r;
}

std::size_t selection_buffer_size(const Model& m) {
    const std::size_t elements = m.vertlist.size() + m.refvertlist.size() + m.edgelist.size() +
                                 m.facelist.size() + m.stitchlist.size() + m.eqten_groups.size() +
                                 m.equal_length_groups.size() + m.equal_angle_groups.size();
    // A few words more for the unnamed overlays (cut path, frames).
    return 16 * (elements + 4);
}

double pick_half_size(PickKind kind) {
    switch (kind) {
        // This makes a square of side 1, which pick_region then widens to its minimum of 4.
        case PickKind::facet: return 0.5;
        case PickKind::edge:
        case PickKind::overlay: return 4;
        case PickKind::vertex: break;
    }
    return 8;
}

}  // namespace plm
