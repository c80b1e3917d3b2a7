// Topology edits: unweld, delete and add facets, flip, collapse and split.
#include "model/topology_edits.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_set>
#include <utility>

#include "core/assert.h"
#include "core/constants.h"
#include "core/messages.h"
#include "model/boundary.h"
#include "model/change.h"
#include "model/consistency.h"
#include "model/constraints/constraint_set.h"
#include "model/geometry.h"
#include "model/halfedge_walk.h"
#include "model/model.h"
#include "model/numbering.h"
#include "model/parts.h"
#include "model/selection.h"
#include "model/triangulation.h"

namespace plm {
namespace {


using walk::erase_ptr;
using walk::is_triangle;
using walk::loop_of;

bool roots_incomplete(const std::list<Edge*>& roots) {
    return roots.empty() || std::find(roots.begin(), roots.end(), nullptr) != roots.end();
}

bool has_facet_across(const Edge* h) { return h->pair && h->pair->face; }

// Walks the fan around the tail of `start` by `step` until `last` holds;
// null when the walk does not close (a broken mesh).
template <typename Step, typename Last>
Edge* fan_end(Edge* start, Step step, Last last, size_t limit) {
    Edge* o = start;
    for (size_t n = 0; o && o->pair && n <= limit; ++n) {
        if (last(o)) return o;
        o = step(o);
    }
    PLM_ASSERT_MSG(false, "fan walk reaches the boundary");
    return nullptr;
}

Edge* step_near(Edge* h) { return h->pair->next; }
bool last_near(const Edge* h) { return !h->pair->face; }
Edge* step_far(Edge* h) { return h->prev ? h->prev->pair : nullptr; }
bool last_far(const Edge* h) { return !h->face; }

// Rebuilds v's outgoing list from one side of its fan (the walk of fan_end),
// pointing each incoming half-edge at v and printing `mark` per step.
template <typename Step, typename Last>
Edge* take_fan(Vert* v, Edge* start, Step step, Last last, const char* mark, size_t limit) {
    Edge* o = start;
    for (size_t n = 0; o && n <= limit; ++n) {
        v->edge.push_back(o);
        o->pair->vert = v;
        if (last(o)) return o;
        o = step(o);
        message("%s", mark);
    }
    return nullptr;
}

// One end v of an unwelded edge, after the re-pairing. `slit_in` (new,
// facet-less) ends at v and `slit_out` (new, facet-less) leaves it; `far` is
// the facet half leaving v beside slit_in. When the fan around v is open on
// slit_out's side (v was on the boundary) v splits: it keeps that side and a
// copy takes the side of `far`. Otherwise the slit turns at v. Whether the
// side is open is read from the walk itself, not from the boundary flags,
// which may be stale.
void open_slit_end(Model& m, Vert* v, Edge* slit_in, Edge* slit_out, Edge* far,
                   const char* mark_near, const char* mark_far) {
    const size_t limit = m.edgelist.size();
    Edge* end = fan_end(slit_out, step_near, last_near, limit);
    if (end == nullptr || end->pair == slit_in) {
        slit_in->next = slit_out;
        slit_out->prev = slit_in;
        v->edge.push_back(slit_out);
        return;
    }
    const std::vector<Edge*> old = v->edge;
    v->edge.clear();
    // Same walk as fan_end, so it closes.
    Edge* o = take_fan(v, slit_out, step_near, last_near, mark_near, limit);
    if (o) {
        slit_out->prev = o->pair;
        o->pair->next = slit_out;
    }

    m.vertlist.push_back(*v);
    Vert* copy = &m.vertlist.back();
    copy->edge.clear();
    copy->rep = copy;
    copy->flag = false;
    // A copy keeps the selection byte; the list must agree with it.
    if (copy->selected) m.selected_verts.push_back(copy);
    Edge* c = take_fan(copy, far, step_far, last_far, mark_far, limit);
    if (PLM_ASSERT_MSG(c != nullptr, "fan walk reaches the boundary")) {
        slit_in->next = c;
        c->prev = slit_in;
    }
    // Other fans of a pinched vertex stay with v.
    for (Edge* h : old)
        if (!walk::contains(v->edge, h) && !walk::contains(copy->edge, h)) v->edge.push_back(h);
}

}  // namespace

// ---------------------------------------------------------------------------

namespace {

// Whether e can be cut; a refusal changes nothing.
bool cuttable(Model& m, Edge* e) {
    if (!PLM_ASSERT(e != nullptr && e->pair != nullptr)) return false;
    // A boundary edge is already open; re-pairing it would tear the loops.
    if (!e->face || !e->pair->face) return false;
    // The slit is spliced into the loops at its ends by turning through the
    // fans; loops that jump between fans there would be torn.
    return PLM_ASSERT_MSG(boundary_fans_linked(m, e->vert) && boundary_fans_linked(m, e->pair->vert),
                          "boundary loops follow the fans at the cut's ends");
}

// The two facet-less twins of a cut e: x runs tail -> head beside e->pair,
// y head -> tail beside e. Not yet in any loop or outgoing list.
std::pair<Edge*, Edge*> add_slit_twins(Model& m, Edge* e) {
    Edge* e2 = e->pair;

    m.edgelist.push_back(*e);
    Edge* x = &m.edgelist.back();
    m.edgelist.push_back(*e2);
    Edge* y = &m.edgelist.back();
    for (Edge* h : {x, y}) {
        h->face = nullptr;
        h->next = h->prev = nullptr;
        h->flag = false;
    }
    e->pair = y;
    y->pair = e;
    e2->pair = x;
    x->pair = e2;
    e->boundary = e2->boundary = x->boundary = y->boundary = true;
    // A copy keeps the selection byte; the list must agree with it.
    for (Edge* h : {x, y})
        if (h->selected) m.selected_edges.push_back(h);
    return {x, y};
}

// The relinking of a cut e, once cuttable.
void relink_cut(Model& m, Edge* e) {
    Edge* e2 = e->pair;
    Vert* head = e->vert;
    Vert* tail = e2->vert;
    const auto [x, y] = add_slit_twins(m, e);
    // x runs tail -> head beside e2, y head -> tail beside e.
    open_slit_end(m, head, x, y, e2, ".", "-");
    open_slit_end(m, tail, y, x, e, "+", "*");
}

}  // namespace

bool cut_edge(Model& m, Edge* e) {
    if (!cuttable(m, e)) return false;
    check_consistency(m);
    relink_cut(m, e);
    topology_changed(m);
    // A chord between two boundary vertices splits a part in two.
    m.roots.clear();
    count_parts(m);
    return true;
}

bool cut_edge_links(Model& m, Edge* e) {
    if (!cuttable(m, e)) return false;
    relink_cut(m, e);
    return true;
}

bool open_edge_keeping_ends(Model& m, Edge* e) {
    if (!cuttable(m, e)) return false;
    Vert* head = e->vert;
    Vert* tail = e->pair->vert;
    const auto [x, y] = add_slit_twins(m, e);
    tail->edge.push_back(x);
    head->edge.push_back(y);
    // The loops turn into the slit at each end, each keeping to its fan.
    link_boundary_fans(m, head);
    link_boundary_fans(m, tail);
    return true;
}

// ---------------------------------------------------------------------------

void delete_face(Model& m, Face* f) {
    if (!PLM_ASSERT_MSG(f != nullptr, "face != nullptr")) return;
    const std::vector<Edge*> loop = loop_of(f->edge, m.edgelist.size());

    std::vector<Edge*> dangling;
    for (Edge* h : loop) {
        h->boundary = true;
        if (h->pair) h->pair->boundary = true;
        if (h->prev && h->prev->vert) h->prev->vert->boundary = true;
        h->face = nullptr;
        if (PLM_ASSERT_MSG(h->pair != nullptr, "edge->pair != nullptr") && !h->pair->face)
            dangling.push_back(h);
    }

    Model::Removal gone;
    gone.faces.push_back(f);
    std::unordered_set<Vert*> gone_verts;
    std::vector<Vert*> corners;
    for (Edge* h : loop) corners.push_back(h->vert);
    for (Edge* d : dangling) {
        Edge* p = d->pair;
        if (!PLM_ASSERT_MSG(d->face == nullptr && p->face == nullptr,
                            "edge->face == nullptr && edge->pair->face == nullptr"))
            continue;
        // Splice the pair out of the boundary loops so they run past the edge.
        if (p != d->next) {
            d->next->prev = p->prev;
            p->prev->next = d->next;
        }
        if (p != d->prev) {
            d->prev->next = p->next;
            p->next->prev = d->prev;
        }
        message("dangling pointer modified\n");
        erase_ptr(d->vert->edge, p);
        erase_ptr(p->vert->edge, d);
        message("dangling edge removed from vert\n");
        for (Vert* v : {d->vert, p->vert}) {
            if (v->edge.empty() && gone_verts.insert(v).second) {
                gone.verts.push_back(v);
                message("dangling vertex removed\n");
            }
        }
        gone.edges.push_back(d);
        gone.edges.push_back(p);
        message("dangling edges removed\n");
    }
    // The opened sides join the boundary loops. At a corner where the hole
    // meets another stretch of boundary (a pinched vertex) the loops must be
    // relinked so that each keeps to one fan, as cut_edge and the fan walks
    // expect.
    for (Vert* v : corners)
        if (!gone_verts.count(v)) link_boundary_fans(m, v);
    m.remove_elements(gone);

    if (m.vertlist.empty()) {
        Model::Removal rest;
        for (Edge& h : m.edgelist) rest.edges.push_back(&h);
        for (Face& g : m.facelist) rest.faces.push_back(&g);
        m.remove_elements(rest);
    }

    topology_changed(m);
    m.roots.clear();
    count_parts(m);
    collect_selection(m);
    set_constraints(m);
    message("F:%zu ", m.facelist.size());
    message("E:%zu ", m.edgelist.size());
    message("V:%zu ", m.vertlist.size());
    message("Constraint:%zu ", m.constraintlist.size());
    message("\n");
}

// ---------------------------------------------------------------------------

Face* add_face(Model& m, const std::vector<Vert*>& verts, const std::vector<int>& types) {
    const size_t n = verts.size();
    if (n == 0) return nullptr;
    for (Vert* v : verts)
        if (v == nullptr) return nullptr;

    m.facelist.emplace_back();
    Face* f = &m.facelist.back();
    std::vector<Edge*> d(n);
    for (size_t i = 0; i < n; ++i) {
        m.edgelist.emplace_back();
        d[i] = &m.edgelist.back();
    }
    for (size_t i = 0; i < n; ++i) {
        d[i]->next = d[(i + 1) % n];
        d[i]->prev = d[(i + n - 1) % n];
        d[i]->face = f;
        d[i]->vert = verts[i];
        verts[i]->edge.push_back(d[(i + 1) % n]);
        if (types.size() == n) d[i]->type = types[i];
    }
    f->edge = d[0];
    return f;
}

// ---------------------------------------------------------------------------

namespace {

// The relinking of a flip and its refusals; the new diagonal starts unfolded.
// Derived data are left to the caller.
bool relink_flip(Model& m, Edge* e) {
    if (e == nullptr || e->pair == nullptr) return false;
    if (roots_incomplete(m.roots)) count_parts(m);
    Edge* a = e->pair;
    if (!e->face || !a->face || e->face == a->face) return false;
    // Relinking assumes two triangles; a polygon would lose its other sides.
    if (!is_triangle(e) || !is_triangle(a)) return false;
    // The cut path counts as boundary; turning one of its edges would break
    // the path's chain.
    if (std::any_of(m.cutpath.begin(), m.cutpath.end(), [&](const Edge* h) { return h == e || h == a; }))
        return false;

    // e: A -> B, c: B -> C, k: C -> A; a: B -> A, f: A -> D, l: D -> B.
    Edge* c = e->next;
    Edge* k = e->prev;
    Edge* f = a->next;
    Edge* l = a->prev;
    Vert* A = a->vert;
    Vert* B = e->vert;
    Vert* C = c->vert;
    Vert* D = f->vert;
    if (C == D) return false;
    for (const Edge* o : C->edge)
        if (o->vert == D) return false;
    // A turned edge joins other corners: it is no line a file drew.
    e->drawn = a->drawn = false;

    Face* fe = e->face;
    Face* fa = a->face;
    // e becomes D -> C in (e, k, f); a becomes C -> D in (a, l, c).
    e->next = k; k->prev = e;
    k->next = f; f->prev = k;
    f->next = e; e->prev = f;
    a->next = l; l->prev = a;
    l->next = c; c->prev = l;
    c->next = a; a->prev = c;
    fe->edge = e;
    fa->edge = a;
    k->face = f->face = fe;
    l->face = c->face = fa;
    erase_ptr(B->edge, a);
    erase_ptr(A->edge, e);
    C->edge.push_back(a);
    D->edge.push_back(e);
    e->vert = C;
    a->vert = D;
    // A route to the boundary along the old diagonal no longer exists.
    for (Vert* v : {A, B, C, D})
        if (v->pred == e || v->pred == a) v->pred = nullptr;

    for (Edge* s : m.selected_edges) s->selected = 0;
    m.selected_edges.clear();
    for (Face* s : m.selected_faces) s->selected = 0;
    m.selected_faces.clear();

    // Only the new diagonal starts unfolded; the outer creases keep theirs.
    e->target_fold_angle = 0;
    a->target_fold_angle = 0;
    return true;
}

// The geometry a flip of e changed: its two triangles, their sides and the
// fold angles across those sides (which read both facets' normals).
void refresh_flipped(Edge* e) {
    const auto refresh = [](Edge* h) {
        if (!h || !h->face) return;
        if (is_triangle(h)) {
            h->update_hinge();
        } else {
            h->update();
        }
    };
    for (Face* f : {e->face, e->pair->face}) f->update();
    for (Edge* side : {e, e->next, e->prev, e->pair, e->pair->next, e->pair->prev}) {
        refresh(side);
        refresh(side->pair);
    }
}

// flip_edge without the conditions: the reset after a load flips while other
// facets are still polygons, over which no condition row may be built.
bool flip_diagonal(Model& m, Edge* e) {
    if (!relink_flip(m, e)) return false;
    topology_changed(m);
    e->rest_length = e->length;
    e->pair->rest_length = e->pair->length;
    return true;
}

}  // namespace

bool flip_edge(Model& m, Edge* e) {
    if (!flip_diagonal(m, e)) return false;
    set_constraints(m);
    return true;
}

bool flip_edge_links(Model& m, Edge* e) {
    if (!relink_flip(m, e)) return false;
    refresh_flipped(e);
    e->rest_length = e->length;
    e->pair->rest_length = e->pair->length;
    return true;
}

// ---------------------------------------------------------------------------

namespace {

// Heads of v's outgoing half-edges.
std::vector<Vert*> neighbours(const Vert* v) {
    std::vector<Vert*> out;
    for (const Edge* o : v->edge) out.push_back(o->vert);
    return out;
}

// The merge must leave a valid mesh: no duplicate or zero-length edges and no
// edge used by more than two facets. K and L may share only the third
// corners of the two triangles, and those must differ.
bool collapse_keeps_mesh(Edge* e) {
    Edge* p = e->pair;
    Vert* K = e->vert;
    Vert* L = p->vert;
    if (K == L) return false;
    Vert* W = e->face ? e->next->vert : nullptr;
    Vert* V = p->face ? p->next->vert : nullptr;
    if (W && V && W == V) return false;
    const std::vector<Edge*> doomed = {e, p, e->next, e->prev, p->next, p->prev};
    for (Face* s : {e->face, p->face}) {
        if (!s) continue;
        Edge* h = s == e->face ? e : p;
        for (Edge* outer : {h->next->pair, h->prev->pair})
            if (walk::contains(doomed, outer)) return false;
    }
    int links = 0;
    for (const Edge* o : L->edge)
        if (o->vert == K) ++links;
    if (links != 1) return false;
    const std::vector<Vert*> nk = neighbours(K);
    for (Vert* n : neighbours(L)) {
        if (n == K || n == W || n == V) continue;
        if (std::find(nk.begin(), nk.end(), n) != nk.end()) return false;
    }
    return true;
}

// X and Y (now pairs) become one edge; `wx` weighs X's rest length.
void merge_outer_edges(Edge* X, Edge* Y, double wx) {
    const double target = X->target_fold_angle + Y->target_fold_angle;
    X->target_fold_angle = Y->target_fold_angle = target;
    const double rest = (1 - wx) * Y->rest_length + wx * X->rest_length;
    X->rest_length = Y->rest_length = rest;
    auto soft = [](int t) { return t == edge_flat || t == edge_unassigned; };
    if (soft(Y->type))
        Y->type = X->type;
    else if (soft(X->type))
        X->type = Y->type;
    else
        X->type = Y->type = edge_unassigned;
    const bool b = X->boundary || Y->boundary;
    X->boundary = Y->boundary = b;
}

void add_rest_length(Edge* h, double amount) {
    h->rest_length += amount;
    if (h->pair) h->pair->rest_length = h->rest_length;
}

// Points group members and cut-path entries at the half that survives a merge.
void redirect_edge(Model& m, Edge* from, Edge* to) {
    auto redirect = [&](std::list<Edge*>& list) {
        const bool has_to = std::find(list.begin(), list.end(), to) != list.end();
        for (auto it = list.begin(); it != list.end();) {
            if (*it != from) {
                ++it;
            } else if (has_to) {
                it = list.erase(it);
            } else {
                *it = to;
                ++it;
            }
        }
    };
    for (auto* groups : {&m.eqten_groups, &m.equal_length_groups, &m.equal_angle_groups})
        for (auto& g : *groups) redirect(g.edges);
    for (auto it = m.cutpath.begin(); it != m.cutpath.end(); ++it)
        if (*it == from) *it = to;
}

}  // namespace

bool collapse_edge(Model& m, Edge* e) {
    if (e == nullptr || e->pair == nullptr) return false;
    Edge* p = e->pair;
    Face* s = e->face;
    Face* r = p->face;
    if (s && !is_triangle(e)) return false;
    if (r && !is_triangle(p)) return false;
    for (Edge* h : {e->next, e->prev, p->next, p->prev})
        if (h == nullptr || h->pair == nullptr) return false;
    if (!has_facet_across(e->next) && !has_facet_across(e->prev)) return false;
    if (!has_facet_across(p->next) && !has_facet_across(p->prev)) return false;
    if (roots_incomplete(m.roots)) count_parts(m);
    if (!s && (!has_facet_across(p->next) || !has_facet_across(p->prev))) return false;
    if (!r && (!has_facet_across(e->next) || !has_facet_across(e->prev))) return false;
    if (!collapse_keeps_mesh(e)) return false;

    Vert* K = e->vert;
    Vert* L = p->vert;
    Edge* en = e->next;
    Edge* ep = e->prev;
    Edge* pn = p->next;
    Edge* pp = p->prev;
    auto print_counts = [&] {
        message("v0:%zu v1:%zu\n", K->edge.size(), L->edge.size());
        message("n0:%zu n1:%zu\n", en->vert->edge.size(), pn->vert->edge.size());
    };
    print_counts();

    // Close the gap one side leaves: a triangle's two outer edges pair up
    // across it; a facet-less side is cut out of its boundary loop.
    auto close_gap = [](bool faced, Edge* next, Edge* prev, Edge*& a, Edge*& b) {
        if (faced) {
            a = next->pair;
            b = prev->pair;
            a->pair = b;
            b->pair = a;
        } else {
            next->prev = prev;
            prev->next = next;
        }
    };
    Edge *X = nullptr, *Y = nullptr, *Xr = nullptr, *Yr = nullptr;
    close_gap(s != nullptr, en, ep, X, Y);
    close_gap(r != nullptr, pn, pp, Xr, Yr);

    // Weight of K in the merged position: a boundary end stays put.
    double d = 0.5;
    if (s && K->boundary != L->boundary) d = K->boundary ? 1.0 : 0.0;

    if (s) merge_outer_edges(X, Y, d);
    if (r) merge_outer_edges(Xr, Yr, 1 - d);
    if (!s) {
        add_rest_length(ep, d * e->rest_length);
        add_rest_length(en, (1 - d) * e->rest_length);
    }
    if (!r) {
        add_rest_length(pp, (1 - d) * p->rest_length);
        add_rest_length(pn, d * p->rest_length);
    }

    erase_ptr(K->edge, p);
    if (s) erase_ptr(K->edge, en);
    erase_ptr(L->edge, e);
    if (r) erase_ptr(L->edge, pn);
    if (s) erase_ptr(en->vert->edge, ep);
    if (r) erase_ptr(pn->vert->edge, pp);
    K->edge.insert(K->edge.end(), L->edge.begin(), L->edge.end());

    if (s && r) {
        K->defect_target += L->defect_target;
        K->alt_sum_target += L->alt_sum_target;
    } else if (s || r) {
        const Face* F = s ? s : r;
        K->defect_target += L->defect_target - pi * F->parity_supp;
        K->alt_sum_target += L->alt_sum_target - pi * F->parity_mv;
    }
    K->target_fold_sum += L->target_fold_sum - 2 * pi;

    K->pos = d * K->pos + (1 - d) * L->pos;
    K->target_pos = d * K->target_pos + (1 - d) * L->target_pos;
    K->xy.x = d * K->xy.x + (1 - d) * L->xy.x;
    K->xy.y = d * K->xy.y + (1 - d) * L->xy.y;
    K->boundary = K->boundary || L->boundary;
    K->selected = (K->selected || L->selected) ? 1 : 0;
    K->non_dev = K->non_dev || L->non_dev;
    K->non_flat = K->non_flat || L->non_flat;

    for (Edge* o : L->edge) {
        o->prev->vert = K;
        o->pair->vert = K;
    }
    // Merging two boundary vertices makes one pinched vertex: its boundary
    // loops now turn through the merged fans.
    link_boundary_fans(m, K);
    print_counts();

    Model::Removal gone;
    for (Stitch& st : m.stitchlist) {
        if ((st.vert0 == K && st.vert1 == L) || (st.vert0 == L && st.vert1 == K)) {
            gone.stitches.push_back(&st);
            continue;
        }
        if (st.vert0 == L) st.vert0 = K;
        if (st.vert1 == L) st.vert1 = K;
    }
    gone.verts.push_back(L);
    L->edge.clear();

    // Members naming a deleted outer half now name the half it merged into.
    if (s) {
        redirect_edge(m, en, Y);
        redirect_edge(m, ep, X);
        gone.faces.push_back(s);
        gone.edges.push_back(en);
        gone.edges.push_back(ep);
    }
    if (r) {
        redirect_edge(m, pn, Yr);
        redirect_edge(m, pp, Xr);
        gone.faces.push_back(r);
        gone.edges.push_back(pn);
        gone.edges.push_back(pp);
    }
    gone.edges.push_back(e);
    gone.edges.push_back(p);
    m.remove_elements(gone);

    topology_changed(m);
    // A deleted half may have been a root.
    m.roots.clear();
    count_parts(m);
    collect_selection(m);
    set_constraints(m);
    return true;
}

// ---------------------------------------------------------------------------

Edge* split_face(Model& m, Edge* e0, Edge* e1) {
    Edge* q = split_face_links(m, e0, e1);
    if (q == nullptr) return nullptr;
    Edge* b = q->pair;
    b->face->update();
    q->face->update();
    e0->update();
    b->update();
    e1->update();
    q->update();
    e0->vert->update();
    e1->vert->update();
    return q;
}

Edge* split_face_links(Model& m, Edge* e0, Edge* e1) {
    if (!PLM_ASSERT_MSG(e0 != nullptr && e1 != nullptr, "e0 != nullptr && e1 != nullptr")) return nullptr;
    bool ok = PLM_ASSERT_MSG(e0->face == e1->face, "e0->face == e1->face");
    ok = PLM_ASSERT_MSG(e0->face != nullptr, "e0->face != nullptr") && ok;
    ok = PLM_ASSERT_MSG(e1->face != nullptr, "e1->face != nullptr") && ok;
    // The same corner twice would make a zero-length edge.
    ok = ok && PLM_ASSERT_MSG(e0 != e1, "e0 != e1");
    if (!ok) return nullptr;

    Face* F = e0->face;
    m.edgelist.emplace_back();
    Edge* b = &m.edgelist.back();
    m.edgelist.emplace_back();
    Edge* q = &m.edgelist.back();
    b->vert = e1->vert;
    q->vert = e0->vert;
    e0->vert->edge.push_back(b);
    e1->vert->edge.push_back(q);
    b->pair = q;
    q->pair = b;

    Edge* n0 = e0->next;
    Edge* n1 = e1->next;
    b->next = n1; n1->prev = b;
    b->prev = e0; e0->next = b;
    q->next = n0; n0->prev = q;
    q->prev = e1; e1->next = q;

    m.facelist.push_back(*F);
    Face* G = &m.facelist.back();
    G->flag = false;
    if (G->selected) m.selected_faces.push_back(G);
    G->edge = q;
    // The new loop, walked in place (a load splits a million facets).
    size_t limit = m.edgelist.size();
    for (Edge* h = q; h != nullptr; h = h->next) {
        h->face = G;
        if (h->next == q || limit-- == 0) break;
    }
    F->edge = e0;
    b->face = F;

    for (Edge* h : {b, q}) {
        h->target_fold_angle = 0;
        h->type = edge_flat;
    }
    return q;
}

// ---------------------------------------------------------------------------

bool flip_folded_diagonals(Model& m, Edge* start, std::unordered_set<const Face*>* reached) {
    if (start == nullptr) return false;
    // Visited marks, the queue's members and the edges already tried: a strongly
    // folded quad may have both diagonals beyond a right angle, and flipping
    // back and forth would never end.
    std::unordered_set<const Edge*> visited, queued, tried;
    std::deque<Edge*> queue{start};
    queued.insert(start);
    const size_t limit = m.edgelist.size();
    bool flipped = false;
    while (!queue.empty()) {
        Edge* o = queue.front();
        queue.pop_front();
        queued.erase(o);
        if (o->type == edge_flat) {
            const bool untried = !tried.count(o) && !(o->pair && tried.count(o->pair));
            if (std::fabs(o->fold_angle) > pi / 2 && untried) {
                tried.insert(o);
                if (flip_diagonal(m, o)) {
                    flipped = true;
                    message("flip:e%d\t", o->id);
                }
            } else {
                visited.insert(o);
            }
        }
        if (reached && o->face) reached->insert(o->face);
        for (Edge* q : loop_of(o, limit)) {
            if (q == o || q->type != edge_flat || q->pair == nullptr) continue;
            if (visited.count(q->pair) || queued.count(q->pair)) continue;
            queue.push_back(q->pair);
            queued.insert(q->pair);
        }
    }
    return flipped;
}

size_t flip_folded_edges(Model& m, const std::vector<Edge*>& seeds) {
    // Tried edges are not tried again: a strongly folded quad may have both
    // diagonals beyond a right angle, and flipping back and forth would never
    // end. A flip can fold only the four sides of its two triangles, so
    // those are all that is looked at again.
    std::unordered_set<const Edge*> tried;
    std::deque<Edge*> work(seeds.begin(), seeds.end());
    size_t flips = 0;
    while (!work.empty()) {
        Edge* o = work.front();
        work.pop_front();
        if (!o || o->type != edge_flat || !(std::fabs(o->fold_angle) > pi / 2)) continue;
        if (tried.count(o) || (o->pair && tried.count(o->pair))) continue;
        tried.insert(o);
        if (!flip_edge_links(m, o)) continue;
        ++flips;
        message("flip:e%d\t", o->id);
        for (Edge* side : {o->next, o->prev, o->pair->next, o->pair->prev}) work.push_back(side);
    }
    return flips;
}

void flip_folded_diagonals(Model& m, Edge* start) { flip_folded_diagonals(m, start, nullptr); }

}  // namespace plm
