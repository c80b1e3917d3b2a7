// Building a half-edge model from polygons: the loose facet loops, the repair
// that makes them a valid mesh, and the derived state every built model
// starts from.
//
// add_face leaves loose loops: every half-edge has face, vert, next and prev
// and sits in its tail's outgoing list, but none has a pair.
#include "model/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/assert.h"
#include "core/constants.h"
#include "core/messages.h"
#include "model/boundary.h"
#include "model/consistency.h"
#include "model/corner_loops.h"
#include "model/geometry.h"
#include "model/geometry_arrays.h"
#include "model/mesh_arrays.h"
#include "model/model.h"
#include "model/numbering.h"
#include "model/parallel_each.h"
#include "model/parts.h"
#include "model/topology_edits.h"
#include "model/triangulation.h"

namespace plm {

namespace {

void erase_outgoing(Vert* v, const Edge* e) {
    if (!v) return;
    auto& out = v->edge;
    for (auto it = out.begin(); it != out.end(); ++it) {
        if (*it == e) {
            out.erase(it);
            return;
        }
    }
}

// Relinks the loop of a degenerate half-edge around all of its degenerate
// members (flagged) at once. A loop without any other member loses its face
// (flagged for removal). The degenerate members get null next and prev, which
// also marks the loop as done for its other degenerate members.
void relink_loop(Edge* d, size_t limit) {
    std::vector<Edge*> loop;
    bool closed = false;
    for (Edge* c = d; c != nullptr && loop.size() <= limit; c = c->next) {
        loop.push_back(c);
        if (c->next == d) {
            closed = true;
            break;
        }
    }
    if (!PLM_ASSERT_MSG(closed, "edge->next != nullptr")) {
        // An open chain: cut d out where it stands.
        if (d->prev && d->prev->next == d) d->prev->next = d->next;
        if (d->next && d->next->prev == d) d->next->prev = d->prev;
        if (d->face && d->face->edge == d) d->face->edge = d->next && !d->next->flag ? d->next : nullptr;
        d->next = d->prev = nullptr;
        return;
    }

    std::vector<Edge*> kept;
    for (Edge* c : loop)
        if (!c->flag) kept.push_back(c);
    Face* face = d->face;
    if (kept.empty()) {
        if (face) face->flag = true;
    } else {
        for (size_t i = 0; i < kept.size(); ++i) {
            Edge* a = kept[i];
            Edge* b = kept[(i + 1) % kept.size()];
            a->next = b;
            b->prev = a;
        }
        if (face && (face->edge == nullptr || face->edge->flag)) {
            // The first kept half-edge after the removed one, as in the loop.
            size_t at = 0;
            while (at < loop.size() && loop[at] != face->edge) ++at;
            Edge* first = kept.front();
            for (size_t k = 0; at < loop.size() && k < loop.size(); ++k) {
                Edge* c = loop[(at + k) % loop.size()];
                if (!c->flag) {
                    first = c;
                    break;
                }
            }
            face->edge = first;
        }
    }
    for (Edge* c : loop) {
        if (c->flag) c->next = c->prev = nullptr;
    }
}


bool all_distinct(const std::vector<size_t>& corners) {
    for (size_t i = 1; i < corners.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (corners[i] == corners[j]) return false;
    return true;
}

// What the diagonal flip acts on: a flat edge folded past a quarter turn.
bool folded_flat(const Edge* e) { return e->type == edge_flat && std::fabs(e->fold_angle) > pi / 2; }

// Both halves of a pair take one side type: the earlier half's (in edgelist
// order, which is facet order), or the later one's when the earlier gave
// none, with its target.
void settle_pair(Edge* earlier, Edge* later) {
    if (earlier->type == edge_unassigned) earlier->type = later->type;
    later->type = earlier->type;
    earlier->set_target_angle(target_fold_angle_of(earlier->type));
}

}  // namespace

namespace {

// The stages over arrays of the model's elements in list order, which they
// keep current as they add or remove elements. Each leaves every work flag
// it raised cleared, and expects them clear.

uint64_t delete_degenerate(Model& m, MeshArrays& a) {
    // Mark, relink whole loops, erase at the end: a loop made of one repeated
    // vertex must never be read after one of its half-edges is gone.
    std::vector<Edge*> degenerate;
    // Most meshes have none: one read on the team says so.
    const bool none = parallel_all_of(a.edges, [](const Edge* e) {
        return e->prev != nullptr && e->vert != nullptr && e->prev->vert != nullptr && e->prev->vert != e->vert;
    });
    for (size_t k = none ? a.edges.size() : 0; k < a.edges.size(); ++k) {
        Edge* e = a.edges[k];
        if (!PLM_ASSERT_MSG(e->prev != nullptr, "edge->prev != nullptr")) continue;
        if (!PLM_ASSERT_MSG(e->vert != nullptr, "edge->vert != nullptr")) continue;
        if (!PLM_ASSERT_MSG(e->prev->vert != nullptr, "edge->prev->vert != nullptr")) continue;
        if (e->prev->vert == e->vert) {
            e->flag = true;
            degenerate.push_back(e);
        }
    }
    for (Edge* d : degenerate) {
        erase_outgoing(d->vert, d);  // its tail is its head
        if (d->next == nullptr && d->prev == nullptr) continue;  // loop already relinked
        relink_loop(d, a.edges.size());
    }

    if (!degenerate.empty()) {
        // Nothing may keep pointing at what goes. Only what goes is flagged.
        auto gone_edge = [](const Edge* e) { return e != nullptr && e->flag; };
        auto gone_face = [](const Face* f) { return f != nullptr && f->flag; };
        m.selected_edges.remove_if(gone_edge);
        m.selected_faces.remove_if(gone_face);
        m.roots.remove_if(gone_edge);
        m.cutpath.remove_if(gone_edge);
        for (auto& loop : m.perimloops) loop.remove_if(gone_edge);
        for (auto* groups : {&m.eqten_groups, &m.equal_length_groups, &m.equal_angle_groups})
            for (Model::Edgegroup& g : *groups) g.edges.remove_if(gone_edge);
        for (Edge* e : a.edges) {
            if (e->flag) continue;
            if (gone_edge(e->pair)) e->pair = nullptr;
            if (gone_face(e->face)) e->face = nullptr;
        }
        std::erase_if(a.edges, gone_edge);
        std::erase_if(a.faces, gone_face);
        m.edgelist.remove_if([](const Edge& e) { return e.flag; });
        m.facelist.remove_if([](const Face& f) { return f.flag; });
    }

    // Two-edge faces keep their half-edges but leave the vertex lists, so no
    // one pairs with them; they may still find twins themselves.
    const auto two_sided = [](const Face* f) {
        const Edge* h = f->edge;
        const Edge* g = h ? h->next : nullptr;
        return g && g != h && h->prev == g && g->next == h;
    };
    for (Face* f : parallel_pick(a.faces, two_sided)) {
        Edge* h = f->edge;
        Edge* g = h->next;
        for (Edge* x : {h, g})
            if (x->pair) x->pair->pair = nullptr;
        erase_outgoing(g->vert, h);
        erase_outgoing(h->vert, g);
    }
    return degenerate.size();
}

// A vertex that starts more sides than this has them sorted by head for the
// pairing (a hostile file may give one vertex thousands of facets).
constexpr size_t scan_limit = 64;

uint64_t connect(const std::vector<Edge*>& edges) {
    // The twin of e is the first free half-edge in the outgoing list of e's
    // head that runs back to e's tail. A short list is scanned; a long one
    // (a vertex of many facets, as a hostile file may have) is sorted into
    // buckets by head once, each with a cursor past the candidates already
    // paired (they stay paired, so it only moves on).
    struct Bucket {
        std::vector<Edge*> edges;
        size_t cursor = 0;
    };
    std::unordered_map<const Vert*, std::unordered_map<const Vert*, Bucket>> fans;
    auto bucket = [&](Vert* v, const Vert* head) -> Bucket* {
        auto [fan, fresh] = fans.try_emplace(v);
        if (fresh)
            for (Edge* c : v->edge)
                if (c && c->vert) fan->second[c->vert].edges.push_back(c);
        const auto it = fan->second.find(head);
        return it == fan->second.end() ? nullptr : &it->second;
    };

    uint64_t count = 0;
    for (Edge* ep : edges) {
        Edge& e = *ep;
        if (e.pair || !e.vert || !e.prev || !e.prev->vert) continue;
        Vert* head = e.vert;
        const Vert* tail = e.prev->vert;
        Edge* twin = nullptr;
        if (head->edge.size() <= scan_limit) {
            for (Edge* c : head->edge) {
                if (c && c->vert == tail && !c->pair && c != &e) {
                    twin = c;
                    break;
                }
            }
        } else if (Bucket* b = bucket(head, tail)) {
            while (b->cursor < b->edges.size() && b->edges[b->cursor]->pair) ++b->cursor;
            for (size_t k = b->cursor; k < b->edges.size() && !twin; ++k)
                if (!b->edges[k]->pair && b->edges[k] != &e) twin = b->edges[k];
        }
        // The first free candidate only: a third facet on an edge stays
        // unpaired and gets a border twin, so every pair link is mutual.
        if (twin) {
            e.pair = twin;
            twin->pair = &e;
            ++count;
        }
    }
    return count;
}

// No twin, in the pairing from corners below.
constexpr uint32_t no_twin = UINT32_MAX;

// connect for loops as add_face linked them, read from their corners alone
// (tails[i] and heads[i]: the vertex indices of edges[i], given up here)
// rather than from the elements, which lie all over memory: each vertex's
// sides in the order of its outgoing list, then the same search. `twin`
// receives each side's twin (no_twin for none), `open` the sides without
// one, in order; nothing is linked yet. False, with nothing found, when a
// vertex starts more than scan_limit sides.
bool find_linked_pairs(const std::vector<Edge*>& edges, std::vector<uint32_t> tails, std::vector<uint32_t> heads,
                       size_t vertex_count, std::vector<uint32_t>& twin, std::vector<Edge*>& open) {
    if (edges.size() >= no_twin || vertex_count >= no_twin || tails.size() != edges.size() ||
        heads.size() != edges.size())
        return false;
    // Rows of (head, side) by tail, sides in order, as the outgoing lists hold them.
    std::vector<uint32_t> start(vertex_count + 1, 0);
    for (const uint32_t t : tails) ++start[size_t(t) + 1];
    for (size_t v = 0; v < vertex_count; ++v) {
        if (start[v + 1] > scan_limit) return false;
        start[v + 1] += start[v];
    }
    std::vector<std::pair<uint32_t, uint32_t>> rows(edges.size());
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (uint32_t i = 0; i < uint32_t(edges.size()); ++i) rows[fill[tails[i]]++] = {heads[i], i};
    }
    twin.assign(edges.size(), no_twin);
    for (uint32_t i = 0; i < uint32_t(edges.size()); ++i) {
        if (twin[i] != no_twin) continue;
        const uint32_t tail = tails[i];
        const uint32_t head = heads[i];
        for (uint32_t k = start[head]; k < start[size_t(head) + 1]; ++k) {
            const auto [h, side] = rows[k];
            if (h == tail && twin[side] == no_twin && side != i) {
                twin[i] = side;
                twin[side] = i;
                break;
            }
        }
    }
    for (uint32_t i = 0; i < uint32_t(edges.size()); ++i)
        if (twin[i] == no_twin) open.push_back(edges[i]);
    return true;
}

uint64_t detach_isolated(Model& m, MeshArrays& a) {
    const auto isolated = [](const Vert* v) { return v->edge.empty(); };
    if (std::none_of(a.verts.begin(), a.verts.end(), isolated)) return 0;
    std::erase_if(a.verts, isolated);
    uint64_t count = 0;
    for (auto it = m.vertlist.begin(); it != m.vertlist.end();) {
        auto next = std::next(it);
        if (it->edge.empty()) {
            // Moving the node keeps every pointer to the vertex valid.
            m.refvertlist.splice(m.refvertlist.begin(), m.vertlist, it);
            ++count;
        }
        it = next;
    }
    return count;
}

// A facet-less twin for e, which has none: it runs from e's head to its tail
// and leaves e's head; both become unassigned border halves.
Edge* add_border_twin(Model& m, Edge& e) {
    Vert* tail = e.prev->vert;
    Edge& b = m.edgelist.emplace_back();
    b.vert = tail;
    e.vert->edge.push_back(&b);
    e.pair = &b;
    b.pair = &e;
    e.boundary = b.boundary = true;
    e.vert->boundary = tail->boundary = true;
    e.type = b.type = edge_unassigned;
    return &b;
}

// Links a facet-less half-edge that lacks prev or next into its border loop,
// turning around each end through the facets. With mutual pairs such a walk
// cannot cycle; the bound guards broken input.
void link_border_ends(Edge& e, size_t limit) {
    if (!e.prev) {
        Edge* p = e.pair;
        size_t steps = 0;
        while (p && p->face) {
            if (!PLM_ASSERT_MSG(p->next != nullptr, "perim_prev->next != nullptr")) break;
            p = p->next->pair;
            if (!PLM_ASSERT_MSG(p != e.pair, "perim_prev != edge->pair")) break;
            if (!PLM_ASSERT_MSG(++steps <= limit, "perimeter walk ends")) break;
        }
        if (p && !p->face) {
            e.prev = p;
            p->next = &e;
        }
    }
    if (!e.next) {
        Edge* p = e.pair;
        size_t steps = 0;
        while (p && p->face) {
            if (!PLM_ASSERT_MSG(p->prev != nullptr, "perim_next->prev != nullptr")) break;
            p = p->prev->pair;
            if (!PLM_ASSERT_MSG(p != e.pair, "perim_next != edge->pair")) break;
            if (!PLM_ASSERT_MSG(++steps <= limit, "perimeter walk ends")) break;
        }
        if (p && !p->face) {
            e.next = p;
            p->prev = &e;
        }
    }
}

// close_boundary without its closing check_edges. Returns the half-edges
// without facet, in list order. Only the border is worked on: its sides and
// the half-edges without facet are picked out first, in list order (a twin
// changes neither the pairs nor the facets of the others). Loops as add_face
// linked them, whose links are whole and which all have a facet, come with
// their sides without twin as `linked_open` (see find_linked_pairs).
std::vector<Edge*> close_boundary_links(Model& m, MeshArrays& a, const std::vector<Edge*>* linked_open = nullptr) {
    std::vector<Edge*> picked, faceless;
    if (!linked_open) {
        if (!parallel_all_of(a.edges, [](const Edge* e) { return e->next != nullptr && e->prev != nullptr; })) {
            for (Edge* e : a.edges) {
                PLM_ASSERT_MSG(e->next != nullptr, "edge->next != nullptr");
                PLM_ASSERT_MSG(e->prev != nullptr, "edge->prev != nullptr");
            }
        }
        picked = parallel_pick(a.edges, [](const Edge* e) { return !e->pair && e->vert && e->prev && e->prev->vert; });
        faceless = parallel_pick(a.edges, [](const Edge* e) { return !e->face; });
    }
    const std::vector<Edge*>& open = linked_open ? *linked_open : picked;

    // Border twins.
    for (Edge* side : open) {
        Edge* b = add_border_twin(m, *side);
        a.edges.push_back(b);
        faceless.push_back(b);
    }

    // Link the border loops by turning around each end through the facets.
    const size_t limit = a.edges.size();
    for (Edge* e : faceless) link_border_ends(*e, limit);

    bool root_missing = m.roots.empty();
    for (Edge* r : m.roots) root_missing = root_missing || r == nullptr;
    if (root_missing) count_parts(m, a.faces);
    return faceless;
}

// The sides left without twin that are the only two sides between their
// vertices and run the same way: two facets wound against each other.
MeshBuilder::WindingCuts count_winding_cuts(const std::vector<Edge*>& open) {
    std::unordered_map<const Vert*, std::unordered_map<const Vert*, std::vector<const Edge*>>> between;
    for (const Edge* e : open) {
        if (!e->face || !e->vert || !e->prev || !e->prev->vert || e->pair) continue;
        const Vert* a = e->prev->vert;
        const Vert* b = e->vert;
        between[std::min(a, b)][std::max(a, b)].push_back(e);
    }
    auto paired_side = [](const Vert* from, const Vert* to) {
        for (const Edge* c : from->edge)
            if (c && c->vert == to && c->pair) return true;
        return false;
    };
    MeshBuilder::WindingCuts cuts;
    std::unordered_set<const Face*> faces;
    for (const auto& [a, row] : between) {
        for (const auto& [b, sides] : row) {
            if (sides.size() != 2 || sides[0]->vert != sides[1]->vert) continue;
            if (paired_side(a, b) || paired_side(b, a)) continue;
            ++cuts.sides;
            faces.insert(sides[0]->face);
            faces.insert(sides[1]->face);
        }
    }
    cuts.faces = faces.size();
    return cuts;
}

// Both halves of a paired edge take one side type: the earlier half's (in
// edgelist order, which is facet order), or its twin's when the earlier gave
// none, with its target. Unpaired sides are left to close_boundary, which
// makes them unassigned border edges. A flag marks a half whose twin came
// first; it is cleared when the walk reaches that half.
void settle_side_types(const std::vector<Edge*>& edges) {
    bool one_way = false;  // a pair link that is not mutual may leave a flag behind
    for (Edge* e : edges) {
        Edge* p = e->pair;
        if (e->flag) {
            e->flag = false;
            continue;
        }
        if (!p) continue;
        one_way = one_way || p->pair != e;
        p->flag = true;
        settle_pair(e, p);
    }
    if (one_way)
        for (Edge* e : edges) e->flag = false;
}

// All the work flags of the arrays cleared, for the public stages, which
// take a model in any state.
void clear_flags(const MeshArrays& a) {
    for (Edge* e : a.edges) e->flag = false;
    for (Face* f : a.faces) f->flag = false;
}

}  // namespace

uint64_t delete_degenerate_edges(Model& m) {
    MeshArrays a = mesh_arrays(m);
    clear_flags(a);
    return delete_degenerate(m, a);
}

uint64_t connect_pairs(Model& m) { return connect(mesh_arrays(m).edges); }

uint64_t connect_pairs(const std::vector<Edge*>& open) { return connect(open); }

uint64_t detach_isolated_verts(Model& m) {
    MeshArrays a = mesh_arrays(m);
    return detach_isolated(m, a);
}

int close_boundary(Model& m) {
    MeshArrays a = mesh_arrays(m);
    close_boundary_links(m, a);
    check_edges(a.edges);
    return 0;
}

std::vector<Edge*> close_boundary(Model& m, const std::vector<Edge*>& open) {
    std::vector<Edge*> twins;
    for (Edge* e : open)
        if (e && !e->pair && e->vert && e->prev && e->prev->vert) twins.push_back(add_border_twin(m, *e));
    const size_t limit = m.edgelist.size();
    for (Edge* e : open)
        if (e && !e->face) link_border_ends(*e, limit);
    for (Edge* b : twins) link_border_ends(*b, limit);
    return twins;
}

bool reset_after_load(Model& m) {
    // Every facet split into triangles first (the triangles appended meanwhile
    // are reached too and stay as they are), then the flat edges folded beyond
    // a right angle flipped, each at most once and each flip refreshing only
    // its two triangles. Spreading the flips from every facet in turn would
    // cost the size of a large flat region for each of its facets.
    bool edited = triangulate_facets(m);

    // Every later pass runs over these arrays; a flip moves links, not elements.
    ElementArrays a;
    collect_elements(m, a);
    const std::vector<Edge*> folded = parallel_pick(a.edges, folded_flat);
    if (!folded.empty()) {
        assign_ids(m, a.verts, a.edges, a.faces);  // the console names each flipped edge
        if (flip_folded_edges(m, folded) > 0) {
            edited = true;
            collect_elements(m, a);  // a flip changes which loops are triangles
        }
    }

    // The one refresh: parities, numbering, geometry, then what reads them.
    // The arrays' primary halves were taken before the numbering; nothing
    // here reads them.
    assign_layer_parity(m, a.verts, a.faces, Geometry::current);
    assign_ids(m, a.verts, a.edges, a.faces);
    update_geometry(m, a);
    parallel_each(a.verts, [](Vert* v) {
        set_flat_foldability_target(*v);
        set_developability_target(*v);
    });
    parallel_each(a.edges, [](Edge* e) {
        e->rest_length = e->length;
        e->cot_ref = e->cot;
    });
    update_bounding_boxes(m, a.verts, a.faces);
    build_perimeter_loops(m, a);
    m.uv.reset_defaults();
    // The parity flood left the roots matching the parts.
    update_2d(m, a.verts, a.faces, Geometry::current, Roots::current);
    // Room was kept for more half-edges per vertex while the mesh was built;
    // a list with two spare places or fewer keeps them, as a new list would
    // take fresh memory and leave the old one unused.
    for (Vert* v : a.verts)
        if (v->edge.capacity() > v->edge.size() + 2) v->edge.shrink_to_fit();
    return edited;
}

MeshBuilder::MeshBuilder(Model& m)
    : m_(m), fresh_(m.vertlist.empty() && m.edgelist.empty() && m.facelist.empty()) {}

Vert* MeshBuilder::add_vertex(const vector3dT<double>& pos) {
    Vert& v = m_.vertlist.emplace_back(pos, vector3dT<double>{0, 0, 0});
    // Room for the six or so half-edges of a vertex inside a triangle mesh;
    // more would stand empty in every vertex of a large file while it loads.
    v.edge.reserve(8);
    verts_.push_back(&v);
    built_.verts.push_back(&v);
    return &v;
}

Face* MeshBuilder::add_face(const std::vector<size_t>& corners, const std::vector<int>& side_types) {
    const size_t n = corners.size();
    if (n < 2) {
        error_ = "a facet needs at least two corners, this one has " + std::to_string(n);
        return nullptr;
    }
    for (size_t k = 0; k < n; ++k) {
        if (corners[k] >= verts_.size()) {
            error_ = "corner " + std::to_string(k) + " names vertex " + std::to_string(corners[k]) +
                     ", but there are " + std::to_string(verts_.size()) + " vertices";
            return nullptr;
        }
    }
    if (!side_types.empty() && side_types.size() != n) {
        error_ = std::to_string(side_types.size()) + " side types for " + std::to_string(n) + " sides";
        return nullptr;
    }
    for (size_t k = 0; k < side_types.size(); ++k) {
        if (side_types[k] < edge_mountain || side_types[k] > edge_unassigned) {
            error_ = "side " + std::to_string(k) + " has no crease type " + std::to_string(side_types[k]);
            return nullptr;
        }
    }
    error_.clear();
    const size_t index = facets_given_++;
    // A short list without a repeated corner is one loop as given.
    if (n >= 3 && n <= 16 && all_distinct(corners)) return link_facet(corners, {}, side_types);

    std::vector<vector3dT<double>> positions;
    positions.reserve(n);
    for (const size_t c : corners) positions.push_back(verts_[c]->pos);
    const CornerLoops loops = corner_loops(corners, positions);
    zero_sides_ += loops.zero_sides;
    if (loops.loops.empty()) {
        note("Face " + std::to_string(index) + " encloses no area: left out.");
        return nullptr;
    }
    // A facet with holes is built as drawn, in triangles: nothing to say.
    if (loops.split && loops.holes == 0) {
        const size_t k = loops.loops.size();
        note("Face " + std::to_string(index) + " passes a corner twice: taken as " + std::to_string(k) +
             (k == 1 ? " face." : " faces."));
    }
    Face* first = nullptr;
    for (const CornerLoop& loop : loops.loops) {
        Face* f = link_facet(loop.corners, loop.sides, side_types);
        if (!first) first = f;
    }
    return first;
}

Face* MeshBuilder::link_facet(const std::vector<size_t>& corners, const std::vector<size_t>& sides,
                              const std::vector<int>& side_types) {
    const size_t n = corners.size();
    Face& face = m_.facelist.emplace_back();
    built_.faces.push_back(&face);
    const size_t first = built_.edges.size();
    for (size_t k = 0; k < n; ++k) built_.edges.push_back(&m_.edgelist.emplace_back());
    Edge* const* loop = built_.edges.data() + first;
    for (size_t k = 0; k < n; ++k) {
        Edge* h = loop[k];
        Edge* after = loop[(k + 1) % n];
        h->face = &face;
        h->vert = verts_[corners[(k + 1) % n]];
        h->next = after;
        after->prev = h;
        if (!sides.empty() && sides[k] == CornerLoop::inside)
            h->type = edge_flat;
        else if (!side_types.empty())
            h->type = side_types[sides.empty() ? k : sides[k]];
        verts_[corners[k]]->edge.push_back(h);
        if (fresh_) {  // only a fresh model pairs from the corners
            side_tails_.push_back(static_cast<uint32_t>(corners[k]));
            side_heads_.push_back(static_cast<uint32_t>(corners[(k + 1) % n]));
        }
    }
    face.edge = loop[0];
    return &face;
}

void MeshBuilder::note(const std::string& line) {
    message("%s\n", line.c_str());
    notes_.push_back(line);
}

namespace {

bool finite(const vector3dT<double>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Whether the facet's vector area (the scale of its corner angles, normal
// and area) is finite.
bool finite_area(const Face* f, size_t limit) {
    if (!f->edge) return true;
    vector3dT<double> area{0, 0, 0};
    const Edge* e = f->edge;
    for (size_t n = 0; n <= limit; ++n) {
        if (!e->prev || !e->vert || !e->prev->vert) return true;  // the checks report broken loops
        area += e->prev->vert->pos.cross(e->vert->pos);
        e = e->next;
        if (!e || e == f->edge) break;
    }
    return finite(area);
}

}  // namespace

std::string MeshBuilder::non_finite_geometry() const {
    // Cheap first: is anything not finite at all? Asked on the team; the
    // first vertex to name is sought only when something is not.
    const size_t limit = built_.edges.size();
    const bool all_finite =
        parallel_all_of(built_.edges,
                        [](const Edge* e) { return std::isfinite(e->length) && std::isfinite(e->fold_angle); }) &&
        parallel_all_of(built_.faces, [limit](const Face* f) { return finite_area(f, limit); }) &&
        parallel_all_of(verts_, [](const Vert* v) { return finite(v->pos); });
    if (all_finite) return {};
    std::unordered_set<const Vert*> bad;
    for (const Edge* e : built_.edges)
        if (!std::isfinite(e->length) || !std::isfinite(e->fold_angle)) {
            bad.insert(e->vert);
            if (e->prev) bad.insert(e->prev->vert);
            if (e->pair) bad.insert(e->pair->vert);
        }
    for (const Face* f : built_.faces) {
        if (finite_area(f, limit)) continue;
        const Edge* e = f->edge;
        for (size_t n = 0; e && n <= limit; ++n, e = e->next) {
            bad.insert(e->vert);
            if (e->next == f->edge) break;
        }
    }
    for (size_t i = 0; i < verts_.size(); ++i) {
        const Vert* v = verts_[i];
        if (finite(v->pos) && !bad.count(v)) continue;
        char at[160];
        std::snprintf(at, sizeof at, "vertex %zu (%g, %g, %g)", i, v->pos.x, v->pos.y, v->pos.z);
        return std::string("The geometry is not finite at ") + at +
               (finite(v->pos) ? ": the lengths, angles or areas around it overflow."
                               : ": its position is no number.");
    }
    return {};
}

bool MeshBuilder::repair() {
    // The stages run over the arrays of what was built; a model that held
    // elements before is taken whole.
    // Only what add_face made is known to have no pairs yet and to be in
    // the arrays and the corner lists.
    const bool fresh = fresh_ && built_.verts.size() == m_.vertlist.size() &&
                       built_.edges.size() == m_.edgelist.size() && built_.faces.size() == m_.facelist.size();
    if (!fresh) {
        built_ = mesh_arrays(m_);
        clear_flags(built_);
    }
    // The loops add_face linked pass each corner once and have three sides
    // or more: they hold no side of no length and no two-sided loop.
    const uint64_t deleted = zero_sides_ + (fresh ? 0 : delete_degenerate(m_, built_));
    zero_sides_ = 0;
    if (deleted) message("deleted %zu degenerate edges\n", static_cast<size_t>(deleted));
    uint64_t connected = 0;
    std::vector<uint32_t> twin;
    std::vector<Edge*> open;  // the sides left without twin, when found from the corners
    const bool from_corners =
        fresh && find_linked_pairs(built_.edges, std::move(side_tails_), std::move(side_heads_), verts_.size(), twin, open);
    if (from_corners) {
        // Linked and settled on the team, each pair by its earlier half.
        const std::int64_t n = static_cast<std::int64_t>(twin.size());
#pragma omp parallel for schedule(static) reduction(+ : connected) if (n > 32768)
        for (std::int64_t i = 0; i < n; ++i) {
            const uint32_t j = twin[size_t(i)];
            if (j == no_twin || j < i) continue;
            Edge* a = built_.edges[size_t(i)];
            Edge* b = built_.edges[j];
            a->pair = b;
            b->pair = a;
            settle_pair(a, b);
            ++connected;
        }
    } else {
        connected = connect(built_.edges);
        settle_side_types(built_.edges);
    }
    if (connected) message("connected %zu edges\n", static_cast<size_t>(connected));
    winding_cuts_ = count_winding_cuts(
        from_corners ? open : parallel_pick(built_.edges, [](const Edge* e) { return !e->pair && e->face; }));
    const uint64_t detached = detach_isolated(m_, built_);
    if (detached) message("deleted %zu independent vert \n", static_cast<size_t>(detached));
    const std::vector<Edge*> border = close_boundary_links(m_, built_, from_corners ? &open : nullptr);
    message("closed the boundary\n");
    // One run of the checks, whatever the first ones find.
    const bool sound = check_mesh(m_, built_.verts, built_.edges, built_.faces);
    // Lengths and fold angles for what the caller reads before reset(); the
    // corners and the numbering wait for it, after the triangulation. Sound
    // facet loops reach every half-edge with a facet.
    if (sound)
        update_facet_hinges(border, built_.faces);
    else
        update_hinges(built_.edges, built_.faces);
    // A mesh whose lengths, angles or areas overflow cannot be worked with:
    // every step on it would report success and move nothing.
    error_ = sound ? non_finite_geometry() : std::string();
    if (!error_.empty()) message("%s\n", error_.c_str());
    // The reset takes its own arrays, after the edits between.
    built_ = MeshArrays{};
    side_tails_ = std::vector<uint32_t>();
    side_heads_ = std::vector<uint32_t>();
    return sound && error_.empty();
}

bool MeshBuilder::reset() { return reset_after_load(m_); }

std::unique_ptr<Model> make_scratch_model(const Model& target) {
    auto scratch = std::make_unique<Model>();
    scratch->option = target.option;
    scratch->force_density_ratio = target.force_density_ratio;
    scratch->triangulation_flexibility = target.triangulation_flexibility;
    scratch->valley_limit = target.valley_limit;
    scratch->mountain_limit = target.mountain_limit;
    scratch->thin_limit = target.thin_limit;
    scratch->unit = target.unit;
    return scratch;
}

void move_built_model(Model& target, Model& built) {
    const bool was_empty = target.vertlist.empty() && target.refvertlist.empty() &&
                           target.edgelist.empty() && target.facelist.empty();
    const bool same_switches = target.option == built.option;
    target.merge(built, true);
    // Into an empty model every element keeps its place in the lists, so the
    // numbering the reset gave stands.
    if (was_empty && same_switches && take_numbering(target, built)) return;
    assign_ids(target);
    if (!was_empty) update_bounding_boxes(target);
}

bool build_polygon_mesh(Model& m, const PolygonMesh& mesh, std::string* reason) {
    MeshBuilder b(m);
    for (const auto& p : mesh.positions) b.add_vertex(p);
    static const std::vector<int> no_types;
    for (size_t i = 0; i < mesh.faces.size(); ++i) {
        const auto& types = i < mesh.side_types.size() ? mesh.side_types[i] : no_types;
        b.add_face(mesh.faces[i], types);
        if (!b.error().empty()) {
            if (reason) *reason = "facet " + std::to_string(i) + ": " + b.error();
            return false;
        }
    }
    const bool sound = b.repair();
    b.reset();
    if (!sound && reason) *reason = "the built mesh fails its consistency checks";
    return sound;
}

}  // namespace plm
