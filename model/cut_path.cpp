// Cut paths: distances from the boundary, building and editing the path, and
// cutting the sheet open along it.
#include "model/cut_path.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <queue>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/boundary.h"
#include "model/change.h"
#include "model/consistency.h"
#include "model/geometry.h"
#include "model/model.h"
#include "model/numbering.h"
#include "model/parts.h"

namespace plm {

namespace {

using PathIt = std::list<Edge*>::iterator;

// Cap on the passes of the path shortening; each pass shortens the path, but
// nothing else bounds a cycle of reroutes.
constexpr int kMaxShortenPasses = 1000;
constexpr int kMaxReroutesPerCorner = 4;

PathIt cyclic_next(std::list<Edge*>& path, PathIt it) {
    ++it;
    return it == path.end() ? path.begin() : it;
}

PathIt cyclic_prev(std::list<Edge*>& path, PathIt it) {
    if (it == path.begin()) it = path.end();
    return --it;
}

double path_length(const std::list<Edge*>& path) {
    double sum = 0;
    for (const Edge* e : path) {
        if (e != nullptr) sum += e->length;
    }
    return sum;
}

// The half-edges of the loop of e, at most `bound` of them.
std::vector<Edge*> loop_of(Edge* e, std::size_t bound) {
    std::vector<Edge*> loop;
    Edge* c = e;
    do {
        loop.push_back(c);
        c = c->next;
    } while (c != nullptr && c != e && loop.size() < bound);
    return loop;
}

bool lies_on(const Edge* e, const Face* f) {
    return e != nullptr && (e->face == f || (e->pair != nullptr && e->pair->face == f));
}

// Rotates around the tail of `from` by h := h.pair.next, calling visit on
// each outgoing half-edge until visit returns true (then returns that one) or
// the walk ends (null).
template <class F>
Edge* rotate_tail(Edge* from, F&& visit) {
    if (from == nullptr || from->pair == nullptr || from->pair->vert == nullptr) return nullptr;
    const std::size_t bound = from->pair->vert->edge.size() + 2;
    Edge* h = from;
    for (std::size_t i = 0; i < bound && h != nullptr; ++i) {
        if (visit(h)) return h;
        if (h->pair == nullptr) return nullptr;
        h = h->pair->next;
        if (h == from) return nullptr;
    }
    return nullptr;
}

// Steps while each forward entry is the pair of the matching backward entry
// until the two meet; max() when a step does not match.
std::size_t nested_stretch(std::list<Edge*>& path, PathIt forward, PathIt backward) {
    constexpr std::size_t unmatched = std::numeric_limits<std::size_t>::max();
    for (std::size_t steps = 0; steps <= path.size(); ++steps) {
        if (*forward == nullptr || *backward != (*forward)->pair) return unmatched;
        if (cyclic_next(path, forward) == backward) return steps;
        forward = cyclic_next(path, forward);
        backward = cyclic_prev(path, backward);
    }
    return unmatched;
}

// Removes every two cyclically consecutive entries that are each other's
// pairs, while the path keeps at least four entries.
void drop_spikes(std::list<Edge*>& path) {
    for (bool removed = true; removed && path.size() >= 4;) {
        removed = false;
        for (auto it = path.begin(); it != path.end() && path.size() >= 4;) {
            PathIt nx = cyclic_next(path, it);
            if (nx == it || *it == nullptr || (*it)->pair != *nx) {
                ++it;
                continue;
            }
            path.erase(nx);
            it = path.erase(it);
            removed = true;
            // The entries on both sides of the spike are now neighbours.
            if (it != path.begin()) --it;
        }
    }
}

}  // namespace

void mark_cutpath(Model& m) {
    mark_boundary(m);
    for (Edge* e : m.cutpath) {
        if (e == nullptr) continue;
        e->boundary = true;
        if (e->pair != nullptr) e->pair->boundary = true;
        if (e->vert != nullptr) e->vert->boundary = true;
    }
    for (Vert& v : m.vertlist) {
        for (const Edge* o : v.edge) {
            if (o != nullptr && o->boundary) v.boundary = true;
        }
    }
    update_distances(m);
}

void update_distances(Model& m) {
    std::list<Vert*> sources;
    for (Vert& v : m.vertlist) {
        if (v.boundary) sources.push_back(&v);
    }
    shortest_paths(m, sources);
}

void shortest_paths(Model& m, const std::list<Vert*>& sources) {
    if (sources.empty()) return;
    const double inf = std::numeric_limits<double>::infinity();
    // pred is reset with dist: an unreached vertex must not keep a half-edge
    // an edit may since have removed.
    for (Vert& v : m.vertlist) {
        v.dist = inf;
        v.pred = nullptr;
    }

    // The open set as a heap keyed by (dist, first time the vertex was
    // opened): the same order as scanning an open list for the first smallest.
    struct State {
        uint64_t first = 0;
        bool open = false;
        bool closed = false;
    };
    using Item = std::tuple<double, uint64_t, Vert*>;
    auto later = [](const Item& a, const Item& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) > std::tie(std::get<0>(b), std::get<1>(b));
    };
    std::priority_queue<Item, std::vector<Item>, decltype(later)> heap(later);
    std::unordered_map<Vert*, State> state;
    uint64_t counter = 0;
    auto open = [&](Vert* v) {
        State& s = state[v];
        if (!s.open) {
            s.open = true;
            s.first = counter++;
        }
        heap.emplace(v->dist, s.first, v);
    };
    for (Vert* s : sources) {
        if (s == nullptr) continue;
        s->dist = 0;
        open(s);
    }

    Vert* current = sources.back();
    while (current != nullptr) {
        state[current].closed = true;
        if (current->edge.empty()) break;
        // Walk the fan o -> o.prev.pair from the first outgoing half-edge.
        Edge* first = current->edge.front();
        Edge* o = first;
        for (std::size_t i = 0; i < current->edge.size() && o != nullptr; ++i) {
            Vert* head = o->vert;
            if (head != nullptr && head->dist > o->length + current->dist) {
                head->dist = o->length + current->dist;
                head->pred = o->pair;
                open(head);
            }
            if (o->prev == nullptr) break;
            o = o->prev->pair;
            if (o == first) break;
        }
        current = nullptr;
        while (!heap.empty()) {
            auto [d, order, v] = heap.top();
            heap.pop();
            if (!state[v].closed && d == v->dist) {
                current = v;
                break;
            }
        }
    }
}

void cutpath_from_face(Model& m, Face* f) {
    mark_boundary(m);
    m.cutpath.clear();
    if (f == nullptr || f->edge == nullptr) return;
    const std::size_t bound = m.edgelist.size() + 1;

    m.clear_face_flags();
    for (Edge* e : loop_of(f->edge, bound)) m.cutpath.push_back(e);
    f->flag = true;

    // Flood: replace each entry whose other side is an unplaced facet by the
    // rest of that facet's loop, then drop spikes of two entries.
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = m.cutpath.begin(); it != m.cutpath.end();) {
            Edge* h = *it;
            Face* n = h != nullptr && h->pair != nullptr ? h->pair->face : nullptr;
            if (n == nullptr || n->flag) {
                ++it;
                continue;
            }
            n->flag = true;
            grew = true;
            std::vector<Edge*> rest = loop_of(h->pair, bound);
            m.cutpath.insert(it, std::next(rest.begin()), rest.end());
            it = m.cutpath.erase(it);
        }
        drop_spikes(m.cutpath);
    }

    mark_cutpath(m);
    m.clear_face_flags();

    // Shorten: where the path turns inside a facet and the facet's other
    // sides are shorter, move the facet across the path.
    double length = path_length(m.cutpath);
    for (int pass = 0; pass < kMaxShortenPasses; ++pass) {
        const double before = length;
        for (auto it = m.cutpath.begin(); it != m.cutpath.end() && m.cutpath.size() >= 2;) {
            Edge* g = *it;
            Edge* h = *cyclic_next(m.cutpath, it);
            if (g == nullptr || h == nullptr || g->next != h || g->face == nullptr) {
                ++it;
                continue;
            }
            Face* l = g->face;
            double others = 0;
            for (Edge* c : loop_of(l->edge, bound)) {
                if (c != g && c != h) others += c->length;
            }
            if (!(others < g->length + h->length)) {
                ++it;
                continue;
            }
            // The reroute rewrites only entries on l, so skip past them first.
            for (std::size_t i = 0; it != m.cutpath.end() && lies_on(*it, l) && i <= m.cutpath.size(); ++i) ++it;
            const double start = path_length(m.cutpath);
            for (int k = 0; k < kMaxReroutesPerCorner; ++k) {
                if (!reroute_cutpath(m, l)) break;
                if (!(path_length(m.cutpath) > 1.00000001 * start)) break;
            }
        }
        length = path_length(m.cutpath);
        if (!(length < before * 0.99999999)) break;
    }
    mark_boundary(m);
}

bool reroute_cutpath(Model& m, Face* f) {
    if (f == nullptr || f->edge == nullptr) return false;
    mark_cutpath(m);
    const std::vector<Edge*> loop = loop_of(f->edge, m.edgelist.size() + 1);
    int runs = 0, ends = 0, touching = 0;
    for (Edge* h : loop) {
        if (h->pair == nullptr || h->next == nullptr || h->prev == nullptr || h->vert == nullptr) return false;
        if (h->boundary != h->pair->boundary) return false;
        if (h->boundary && !h->prev->boundary) ++runs;
        if (h->boundary && h->pair->face != nullptr &&
            (h->next->pair == nullptr || !h->next->pair->boundary || h->next->pair->face == nullptr)) {
            ++ends;
        }
        if (!h->boundary && h->vert->boundary) ++touching;
    }
    if (runs != 1 || ends != 1 || touching != 1) return false;

    Edge* r = nullptr;
    for (Edge* h : loop) {
        if (h->boundary && !h->prev->boundary) r = h;
    }
    Edge* b = r;
    for (std::size_t i = 0; i < loop.size() && b->next->boundary; ++i) b = b->next;

    // The path runs along f on f's side (entries r..b) or on the other side
    // (entries b.pair..r.pair); either way it switches to f's other sides.
    std::unordered_set<Edge*> run;
    for (Edge* c = r;; c = c->next) {
        run.insert(c);
        if (c == b || run.size() > loop.size()) break;
    }
    std::vector<Edge*> replacement;
    PathIt at = std::find(m.cutpath.begin(), m.cutpath.end(), r);
    bool own_side = at != m.cutpath.end();
    if (own_side) {
        for (Edge* c = r->prev; !run.count(c) && replacement.size() < loop.size(); c = c->prev) {
            replacement.push_back(c->pair);
        }
    } else {
        at = std::find(m.cutpath.begin(), m.cutpath.end(), b->pair);
        if (at == m.cutpath.end()) return false;
        for (Edge* c = b->next; !run.count(c) && replacement.size() < loop.size(); c = c->next) {
            replacement.push_back(c);
        }
    }
    m.cutpath.insert(at, replacement.begin(), replacement.end());
    m.cutpath.remove_if([&](Edge* e) {
        return e != nullptr && (own_side ? run.count(e) != 0 : (e->pair != nullptr && run.count(e->pair) != 0));
    });

    m.clear_edge_flags();
    mark_boundary(m);
    update_distances(m);
    assign_ids(m);
    check_consistency(m);
    return true;
}

void extend_cutpath(Model& m, Edge* e) {
    if (e == nullptr || e->pair == nullptr || e->vert == nullptr || e->pair->vert == nullptr) return;
    if (e->vert->dist == 0 && e->pair->vert->dist == 0) return;
    update_distances(m);

    // Walk from the far end of e down the shortest route to the boundary.
    std::unordered_set<Edge*> branch;
    Edge* q = e->pair->vert->dist > e->vert->dist ? e : e->pair;
    for (std::size_t i = 0; q != nullptr && !q->boundary && i <= m.vertlist.size(); ++i) {
        if (q->pair == nullptr || q->vert == nullptr || q->pair->vert == nullptr) break;
        q->boundary = true;
        q->pair->boundary = true;
        q->pair->vert->boundary = true;
        branch.insert(q);
        branch.insert(q->pair);
        if (q->vert->boundary) break;
        q->vert->boundary = true;
        q = q->vert->pred;
    }

    // Splice the new branch into the path as a spike out and back. Only edges
    // of this walk that are not on the path yet count as branches, so the
    // spike stops where the walk stopped.
    std::unordered_set<Edge*> on_path;
    for (Edge* c : m.cutpath) {
        if (c == nullptr) continue;
        on_path.insert(c);
        if (c->pair != nullptr) on_path.insert(c->pair);
    }
    for (auto it = m.cutpath.begin(); it != m.cutpath.end();) {
        Edge* a = *it;
        PathIt after = m.cutpath.end();
        Edge* c = *cyclic_next(m.cutpath, it);
        Edge* h = nullptr;
        if (a != nullptr && a->next != nullptr) {
            rotate_tail(a->next, [&](Edge* x) {
                if (!PLM_ASSERT_MSG(x != nullptr, "edge != nullptr")) return true;
                if (!PLM_ASSERT_MSG(x->pair != nullptr, "edge->pair != nullptr")) return true;
                if (x == c) return true;
                if (branch.count(x) && !on_path.count(x)) {
                    h = x;
                    return true;
                }
                return false;
            });
        }
        if (h == nullptr) {
            ++it;
            continue;
        }
        after = std::next(it);
        m.cutpath.insert(after, h);
        m.cutpath.insert(after, h->pair);
        on_path.insert(h);
        on_path.insert(h->pair);
        ++it;  // continue from the new entry h: the spike grows outwards
    }
    mark_cutpath(m);
}

void close_cutpath(Model& m, Edge* e) {
    if (e == nullptr || e->pair == nullptr || m.cutpath.size() < 4) return;
    PathIt at_e = std::find(m.cutpath.begin(), m.cutpath.end(), e);
    PathIt at_pair = std::find(m.cutpath.begin(), m.cutpath.end(), e->pair);
    if (at_e == m.cutpath.end() || at_pair == m.cutpath.end()) return;
    const std::size_t out_from_pair = nested_stretch(m.cutpath, at_pair, at_e);
    const std::size_t out_from_e = nested_stretch(m.cutpath, at_e, at_pair);
    constexpr std::size_t unmatched = std::numeric_limits<std::size_t>::max();
    if (out_from_pair == unmatched && out_from_e == unmatched) return;
    if (out_from_pair < out_from_e) {
        trim_cutpath(m, at_pair, at_e);
    } else {
        trim_cutpath(m, at_e, at_pair);
    }
    mark_cutpath(m);
    update_distances(m);
}

bool trim_cutpath(Model& m, PathIt a, PathIt b) {
    // Check the whole nesting first, so a failure leaves the path unchanged.
    std::vector<PathIt> doomed;
    PathIt x = a, y = b;
    for (std::size_t steps = 0;; ++steps) {
        if (x == m.cutpath.end() || y == m.cutpath.end() || steps > m.cutpath.size()) return false;
        if (*x == nullptr || *y != (*x)->pair) return false;
        doomed.push_back(x);
        doomed.push_back(y);
        PathIt inner = cyclic_next(m.cutpath, x);
        if (inner == y) break;
        x = inner;
        y = cyclic_prev(m.cutpath, y);
    }
    for (PathIt it : doomed) m.cutpath.erase(it);
    return true;
}

void cut_along_path(Model& m) {
    mark_cutpath(m);
    const std::size_t bound = m.edgelist.size() + 1;

    // Each edge of the path once, whichever halves the path lists; only an
    // edge with a facet on both sides needs opening.
    std::unordered_set<Edge*> seen;
    std::vector<Edge*> to_open;
    for (Edge* e : m.cutpath) {
        if (e == nullptr || e->pair == nullptr || seen.count(e) || seen.count(e->pair)) continue;
        seen.insert(e);
        if (e->face != nullptr && e->pair->face != nullptr) to_open.push_back(e);
    }

    // Give both halves a facet-less twin.
    std::vector<Vert*> touched;
    auto make_twin = [&](Edge* e) {
        Edge& t = m.edgelist.emplace_back(*e);
        t.vert = e->pair->vert;  // runs against e: from e's head to e's tail
        t.face = nullptr;
        t.next = nullptr;
        t.prev = nullptr;
        t.pair = e;
        t.boundary = true;
        t.selected = 0;
        t.flag = false;
        e->boundary = true;
        return &t;
    };
    for (Edge* e : to_open) {
        Edge* p = e->pair;
        Edge* te = make_twin(e);
        Edge* tp = make_twin(p);
        e->pair = te;
        p->pair = tp;
        e->vert->edge.push_back(te);
        p->vert->edge.push_back(tp);
        touched.push_back(e->vert);
        touched.push_back(p->vert);
    }

    // Split each touched vertex into one vertex per fan sector between
    // facet-less half-edges; the first sector keeps the vertex.
    std::unordered_set<Vert*> done;
    std::vector<Vert*> relink;
    for (Vert* v : touched) {
        if (!done.insert(v).second) continue;
        relink.push_back(v);
        std::vector<std::vector<Edge*>> sectors;
        std::unordered_set<Edge*> assigned;
        for (Edge* s : v->edge) {
            if (s == nullptr || s->face == nullptr || s->prev == nullptr || s->prev->pair == nullptr) continue;
            if (s->prev->pair->face != nullptr) continue;  // not the first facet of a sector
            std::vector<Edge*> sector{s->prev->pair};
            Edge* o = s;
            for (std::size_t i = 0; i < bound && o != nullptr; ++i) {
                sector.push_back(o);
                if (o->pair == nullptr || o->pair->face == nullptr) break;
                o = o->pair->next;
            }
            for (Edge* x : sector) assigned.insert(x);
            sectors.push_back(std::move(sector));
        }
        if (sectors.size() < 2) continue;
        std::vector<Edge*> keep = sectors.front();
        for (Edge* o : v->edge) {
            if (o != nullptr && !assigned.count(o)) keep.push_back(o);  // dangling halves stay
        }
        v->edge = std::move(keep);
        for (std::size_t k = 1; k < sectors.size(); ++k) {
            Vert& nv = m.vertlist.emplace_front(*v);
            nv.selected = 0;
            nv.flag = false;
            nv.rep = &nv;
            nv.pred = nullptr;
            nv.edge = sectors[k];
            for (Edge* o : nv.edge) o->pair->vert = &nv;
            relink.push_back(&nv);
        }
    }

    // Close the boundary loops through the new facet-less halves.
    for (Vert* v : relink) link_boundary_fans(m, v);

    Model::Removal bare;
    for (Vert& v : m.vertlist) {
        if (v.edge.empty()) bare.verts.push_back(&v);
    }
    if (!bare.empty()) m.remove_elements(bare);

    topology_changed(m);
    if (!to_open.empty() || !bare.empty()) {
        // The cut may have split a part.
        m.roots.clear();
        count_parts(m);
    }
}

}  // namespace plm
