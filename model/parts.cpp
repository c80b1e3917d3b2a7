// Connected parts, layer parities and the 2D layouts: the unfolded crease
// pattern, the flat-folded layout and the force diagram, each part laid out
// triangle by triangle from its root.
#include "model/parts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/messages.h"
#include "model/geometry.h"
#include "model/geometry_arrays.h"
#include "model/model.h"
#include "model/parallel_each.h"

namespace plm {

namespace {

// Visits the loop of e along `next`; the bound keeps a broken loop from hanging.
template <class F>
void for_each_in_loop(Edge* e, std::size_t bound, F&& f) {
    Edge* c = e;
    std::size_t n = 0;
    do {
        f(c);
        c = c->next;
    } while (c != nullptr && c != e && ++n < bound);
}

// Number of half-edges in the loop of e, counting no further than `cap`.
std::size_t loop_size(Edge* e, std::size_t cap) {
    std::size_t n = 0;
    for_each_in_loop(e, cap, [&](Edge*) { ++n; });
    return n;
}

void clear_flags(const std::vector<Face*>& faces) {
    parallel_each(faces, [](Face* f) { f->flag = false; });
}

// Whether every facet with a loop is flagged, read on the team.
bool all_flagged(const std::vector<Face*>& faces) {
    return parallel_all_of(faces, [](const Face* f) { return f->flag || f->edge == nullptr; });
}

// A first-in first-out queue read at `head`: once most of it has been read,
// what was read is dropped, so a long flood keeps no more than it must.
void drop_read(std::vector<Edge*>& queue, std::size_t& head) {
    if (head >= 4096 && 2 * head >= queue.size()) {
        queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(head));
        head = 0;
    }
}

// Flags every facet reachable from h across any edge. `queue` is work room
// kept between calls.
void flood(Edge* h, std::size_t bound, std::vector<Edge*>& queue) {
    queue.assign(1, h);
    for (std::size_t head = 0; head < queue.size(); ++head) {
        drop_read(queue, head);
        Edge* e = queue[head];
        if (e == nullptr || e->face == nullptr || e->face->flag) continue;
        e->face->flag = true;
        for_each_in_loop(e, bound, [&](Edge* c) {
            if (c->pair != nullptr) queue.push_back(c->pair);
        });
    }
}

// Whether `roots` names exactly one facet half-edge in every part. An edit
// that splits or merges parts leaves it stale; the layouts then recount.
bool roots_match_parts(Model& m, const std::vector<Face*>& faces) {
    if (m.roots.empty()) return false;
    clear_flags(faces);
    const std::size_t bound = m.edgelist.size() + 1;
    std::vector<Edge*> queue;
    bool ok = true;
    for (Edge* r : m.roots) {
        if (r == nullptr || r->face == nullptr || r->face->flag) {
            ok = false;
            break;
        }
        flood(r, bound, queue);
    }
    ok = ok && all_flagged(faces);
    clear_flags(faces);
    return ok;
}

int combine_parity(bool plus, bool minus) {
    if (plus && !minus) return 1;
    if (minus && !plus) return -1;
    return 0;
}

vector2dT unit(const vector2dT& v) {
    const double len = v.abs();
    return len > 0 && std::isfinite(len) ? v / len : vector2dT{0, 0};
}

// Rotates v by the angle with cosine c and sine s.
vector2dT rotated(const vector2dT& v, double c, double s) {
    return {c * v.x - s * v.y, c * v.y + s * v.x};
}

// An unassigned parity (0) lays the facet out unmirrored.
double mirror_sign(int parity) { return parity < 0 ? -1.0 : 1.0; }

// The corner at the head of d.next of a triangle whose corners at the ends of
// d are placed: the mean of the placements from the tail and from the head.
vector2dT third_corner(const Edge* d, const vector2dT& tail, const vector2dT& head, double s) {
    const Edge* before = d->prev;
    const vector2dT v = head - tail;
    const vector2dT from_tail =
        tail + unit(rotated(v, before->sector_cos, s * before->sector_sin)) * before->length;
    const vector2dT from_head = head + unit(rotated(v, -d->sector_cos, s * d->sector_sin)) * d->next->length;
    return (from_tail + from_head) * 0.5;
}

// Queue entry of the layout: smallest key first, ties in insertion order.
struct LayoutItem {
    double key;
    uint64_t order;
    Edge* edge;
    int depth;  // steps from the root; each facet's half-edge is queued once
    bool operator>(const LayoutItem& o) const { return std::tie(key, order) > std::tie(o.key, o.order); }
};

// Asks for the memory of an element the layout reads soon.
template <class T>
void ask_for(const T* x) {
    const char* p = reinterpret_cast<const char*>(x);
    for (std::size_t at = 0; at < sizeof(T); at += 64) __builtin_prefetch(p + at);
}

// The links and the crease type of a half-edge.
void ask_for_links(const Edge* e) {
    __builtin_prefetch(&e->type);
    __builtin_prefetch(&e->face);
    __builtin_prefetch(&e->prev);
}

// What the parity flood reads of d's facet and of the other half-edges of
// its loop.
void ask_for_loop(const Edge* d) {
    if (d->face != nullptr) {
        __builtin_prefetch(&d->face->flag);
        __builtin_prefetch(&d->face->parity_mv);
    }
    if (d->next != nullptr) ask_for_links(d->next);
    if (d->prev != nullptr) ask_for_links(d->prev);
}

// What placing the facet of d reads besides d itself.
void ask_for_corners(const Edge* d) {
    if (d->prev != nullptr) ask_for(d->prev);
    if (d->next != nullptr) ask_for(d->next);
    if (d->face != nullptr) ask_for(d->face);
    if (d->pair != nullptr && d->pair->vert != nullptr) __builtin_prefetch(&d->pair->vert->pos);
    if (d->vert != nullptr) __builtin_prefetch(&d->vert->pos);
}

// The layout of the parts, one root at a time; the queue's storage and the
// powers of one half serve every part.
class Layout {
public:
    // With `ordered`, every facet's area is finite and below the largest
    // double, so that no two entries of the queue are unordered.
    explicit Layout(bool ordered) : ordered_(ordered) {}

    // Lays out the part of root g. Facets already flagged are placed.
    void part(Model& m, Edge* g, const std::unordered_set<Edge*>& on_cut);

private:
    void push(const LayoutItem& item) {
        queue_.push_back(item);
        std::push_heap(queue_.begin(), queue_.end(), std::greater<LayoutItem>());
    }
    LayoutItem pop() {
        std::pop_heap(queue_.begin(), queue_.end(), std::greater<LayoutItem>());
        const LayoutItem top = queue_.back();
        queue_.pop_back();
        return top;
    }
    // 0.5 to the power `depth`, kept once computed.
    double half_power(int depth) {
        while (half_powers_.size() <= static_cast<std::size_t>(depth))
            half_powers_.push_back(std::pow(0.5, static_cast<int>(half_powers_.size())));
        return half_powers_[static_cast<std::size_t>(depth)];
    }

    bool ordered_;
    std::vector<LayoutItem> queue_;  // a binary heap, as std::priority_queue keeps it
    std::vector<Edge*> border_;      // boundary halves in the order they were queued
    std::vector<double> half_powers_;
};

void Layout::part(Model& m, Edge* g, const std::unordered_set<Edge*>& on_cut) {
    Edge* t = g->prev;
    Edge* p = g->pair;
    if (!PLM_ASSERT(t != nullptr && p != nullptr && p->prev != nullptr)) return;
    if (t->p2d == g->p2d) {  // a fresh model
        t->p2d = {0, 0};
        g->p2d = {g->length, 0};
    }
    // Keep the root's head and direction, fix its length.
    t->p2d = g->p2d + unit(t->p2d - g->p2d) * g->length;
    p->p2d = t->p2d;
    p->prev->p2d = g->p2d;
    t->p2d_flat = p->p2d;
    p->p2d_flat = p->p2d;
    p->prev->p2d_flat = g->p2d;
    if (!PLM_ASSERT_MSG(g->face != nullptr, "edge0->face != nullptr")) return;
    g->face->dual_point = {0, 0, 0};

    const std::size_t bound = m.edgelist.size() + 1;
    const bool cut = !on_cut.empty();
    queue_.clear();
    border_.clear();
    uint64_t order = 0;
    push({g->face->area, order++, g, 1});

    // The shared edge's corners come from the side already placed.
    const auto take_shared_corners = [](Edge* d) {
        Edge* dp = d->pair;
        if (dp == nullptr || dp->prev == nullptr || d->prev == nullptr) return;
        d->p2d = dp->prev->p2d;
        d->prev->p2d = dp->p2d;
        d->p2d_flat = dp->prev->p2d_flat;
        d->prev->p2d_flat = dp->p2d_flat;
    };
    while (!queue_.empty()) {
        const LayoutItem item = pop();
        // The next facet's corners and ends are read next time round (its
        // half-edge was read when it was queued): ask for them now.
        if (!queue_.empty()) ask_for_corners(queue_.front().edge);
        Edge* d = item.edge;
        Face* f = d->face;
        Edge* dp = d->pair;
        if (f == nullptr || !f->flag) take_shared_corners(d);
        if (f == nullptr || f->flag) continue;

        // Only a placed neighbour has a meaningful dual point; the root's
        // neighbour is not placed yet, so the root stays at the origin.
        if (dp != nullptr && dp->face != nullptr && dp->face->flag && d->vert != nullptr &&
            dp->vert != nullptr) {
            f->dual_point = dp->face->dual_point + (d->vert->pos - dp->vert->pos) * d->force_density;
        }
        f->flag = true;

        // Triangles get their third corner; a two-sided loop has none (its
        // `next` is its `prev`); a larger loop has corners the shared edge
        // does not fix, so it is not unfolded further.
        const std::size_t n = loop_size(d, 4);
        if (n > 3) continue;
        if (n == 3) {
            // The neighbours are read below; ask for them while the corner is worked out.
            for (const Edge* q : {d->next, d->prev})
                if (q->pair != nullptr) __builtin_prefetch(&q->pair->face);
            d->next->p2d = third_corner(d, d->prev->p2d, d->p2d, mirror_sign(f->parity_supp));
            d->next->p2d_flat =
                third_corner(d, d->prev->p2d_flat, d->p2d_flat, mirror_sign(f->parity_mv));
        }

        const int next_depth = item.depth + 1;
        const double scale = half_power(next_depth);
        for_each_in_loop(d, bound, [&](Edge* q) {
            Edge* qp = q->pair;
            if (qp == nullptr) return;
            if (qp->face == nullptr) {  // boundary halves receive their corners last
                if (ordered_) {
                    border_.push_back(qp);
                } else {
                    push({std::numeric_limits<double>::max(), order++, qp, 1});
                }
            } else if (!cut || (!on_cut.count(q) && !on_cut.count(qp))) {
                // With ordered keys, taking a placed facet from the queue
                // would do nothing, and leaving it out moves no other entry.
                if (ordered_ && qp->face->flag) return;
                // Its other sides are read when it leaves the queue, which
                // for a deeper facet is mostly soon: ask for them now.
                ask_for(qp->prev);
                ask_for(qp->next);
                push({scale * qp->face->area, order++, qp, next_depth});
            }
        });
    }
    // Their key, the largest double, is above every facet's.
    for (Edge* b : border_) take_shared_corners(b);
}

// The develop_robust layout: each corner at its vertex's crease-pattern
// coordinates.
void copy_xy_layout(Model& m) {
    for (Edge& e : m.edgelist) {
        if (e.vert != nullptr) e.p2d = {e.vert->xy.x, e.vert->xy.y};
    }
}

}  // namespace

bool update_2d_unfolds(const Model& m) {
    if (m.option[ConstraintOptions::develop_robust]) return false;
    return m.option[ConstraintOptions::rigid_segment] || m.option[ConstraintOptions::develop] ||
           m.option[ConstraintOptions::flat] || m.option[ConstraintOptions::tensegrity] ||
           m.option[ConstraintOptions::gravity] || m.option[ConstraintOptions::shaky];
}

void count_parts(Model& m, const std::vector<Face*>& faces) {
    clear_flags(faces);
    const std::size_t bound = m.edgelist.size() + 1;
    std::vector<Edge*> queue;
    for (auto it = m.roots.begin(); it != m.roots.end();) {
        Edge* r = *it;
        // A root without facet cannot start a layout; a root in a part already
        // flooded would lay that part out twice (parts merged by an edit).
        if (r == nullptr || r->face == nullptr || r->face->flag) {
            it = m.roots.erase(it);
            continue;
        }
        flood(r, bound, queue);
        ++it;
    }
    // Facets scanned earlier stay unflagged only when they touch no boundary,
    // so the scan can go on where it stopped instead of starting again.
    for (Face* f : faces) {
        if (f->flag || f->edge == nullptr) continue;
        Edge* first = nullptr;
        for_each_in_loop(f->edge, bound, [&](Edge* c) {
            if (first == nullptr && c->boundary) first = c;
        });
        if (first == nullptr) continue;
        m.roots.push_back(first);
        flood(first, bound, queue);
    }
    for (Face* f : faces) {
        if (f->flag || f->edge == nullptr) continue;
        message("closed manifold");
        m.roots.push_back(f->edge);
        flood(f->edge, bound, queue);
    }
    clear_flags(faces);
    message("\n%zd parts\t", static_cast<std::size_t>(m.roots.size()));
}

void count_parts(Model& m) { count_parts(m, list_pointers(m.facelist)); }

namespace {

// Facet parities flooded from each root. False, with the flood left
// unfinished, when the roots do not name one facet in every part (a root
// without facet, two roots in one part, or a part without root): the same
// test as roots_match_parts, made by the flood itself. `faces` are m's facets.
bool flood_parities(Model& m, const std::vector<Face*>& faces) {
    parallel_each(faces, [](Face* f) {
        f->parity_mv = 0;
        f->flag = false;
    });
    if (m.roots.empty()) return false;
    const std::size_t bound = m.edgelist.size() + 1;
    // First in, first out: read from `head`; what was read is dropped now
    // and then.
    std::vector<Edge*> queue;
    for (Edge* r : m.roots) {
        if (r == nullptr || r->face == nullptr || r->face->flag) return false;
        // Parts are disjoint, so the flags of earlier parts never meet this one.
        r->face->parity_mv = 1;
        r->face->parity_supp = 1;
        r->face->flag = true;
        queue.clear();
        for_each_in_loop(r, bound, [&](Edge* c) { queue.push_back(c->pair); });
        for (std::size_t head = 0; head < queue.size(); ++head) {
            // The queue shows what comes next: its half-edges are asked for
            // well ahead, their facets and loops once the half-edges are in.
            if (head + 16 < queue.size() && queue[head + 16] != nullptr) ask_for_links(queue[head + 16]);
            if (head + 8 < queue.size() && queue[head + 8] != nullptr) ask_for_loop(queue[head + 8]);
            drop_read(queue, head);
            Edge* e = queue[head];
            if (e == nullptr || e->face == nullptr || e->face->flag) continue;
            Face* f = e->face;
            f->flag = true;
            if (f->parity_mv == 0) {
                Face* n = e->pair != nullptr ? e->pair->face : nullptr;
                if (!PLM_ASSERT_MSG(n != nullptr, "unfolding.front()->pair->face != nullptr")) continue;
                if (!PLM_ASSERT_MSG(n->flag, "unfolding.front()->pair->face->flag")) continue;
                const bool mv = e->type == edge_mountain || e->type == edge_valley;
                const bool supp = e->type == edge_supp_mountain || e->type == edge_supp_valley;
                f->parity_mv = n->parity_mv * (mv ? -1 : 1);
                f->parity_supp = n->parity_supp * (supp ? -1 : 1);
            }
            for_each_in_loop(e, bound, [&](Edge* c) { queue.push_back(c->pair); });
        }
    }
    return all_flagged(faces);
}

}  // namespace

void assign_layer_parity(Model& m, Geometry after) {
    assign_layer_parity(m, list_pointers(m.vertlist), list_pointers(m.facelist), after);
}

void assign_layer_parity(Model& m, const std::vector<Vert*>& verts, const std::vector<Face*>& faces,
                         Geometry after) {
    // Stale roots are counted again and the flood starts over; the flood over
    // current roots is the whole cost.
    if (!flood_parities(m, faces)) {
        count_parts(m, faces);
        flood_parities(m, faces);
    }

    parallel_each(verts, [](Vert* v) {
        bool mv_plus = false, mv_minus = false, supp_plus = false, supp_minus = false;
        for (Edge* o : v->edge) {
            if (o == nullptr || o->face == nullptr) continue;
            mv_plus |= o->face->parity_mv > 0;
            mv_minus |= o->face->parity_mv < 0;
            supp_plus |= o->face->parity_supp > 0;
            supp_minus |= o->face->parity_supp < 0;
        }
        v->parity_mv = combine_parity(mv_plus, mv_minus);
        v->parity_supp = combine_parity(supp_plus, supp_minus);
    });
    clear_flags(faces);
    if (after == Geometry::refresh) update_all(m);
}

void update_2d(Model& m, Geometry before, Roots roots) {
    // The arrays only when there is a layout to make.
    if (update_2d_unfolds(m)) {
        update_2d(m, list_pointers(m.vertlist), list_pointers(m.facelist), before, roots);
    } else if (m.option[ConstraintOptions::develop_robust]) {
        copy_xy_layout(m);
    }
}

void update_2d(Model& m, const std::vector<Vert*>& verts, const std::vector<Face*>& faces, Geometry before,
               Roots roots) {
    if (!update_2d_unfolds(m)) {
        if (m.option[ConstraintOptions::develop_robust]) copy_xy_layout(m);
        return;
    }
    unfold_parts(m, faces, before, roots);
    // Each vertex at the mean of its corners, on the team; a vertex without
    // outgoing half-edges is reported afterwards, in list order.
    std::vector<unsigned char> lonely(verts.size());
    Vert* const* v = verts.data();
    parallel_for(verts.size(), [&](std::size_t i) {
        Vert& x = *v[i];
        if (x.edge.empty()) {
            lonely[i] = 1;
            return;
        }
        vector2dT sum{0, 0};
        std::size_t n = 0;
        for (Edge* o : x.edge) {
            if (o == nullptr || o->pair == nullptr) continue;
            sum += o->pair->p2d;
            ++n;
        }
        if (n == 0) return;
        x.xy.x = sum.x / static_cast<double>(n);
        x.xy.y = sum.y / static_cast<double>(n);
    });
    for (std::size_t i = 0; i < verts.size(); ++i)
        if (lonely[i]) PLM_ASSERT_MSG(verts[i]->edge.size() != 0, "vert->edge.size() != 0");
}

void unfold_parts(Model& m, Geometry before, Roots roots) { unfold_parts(m, list_pointers(m.facelist), before, roots); }

void unfold_parts(Model& m, const std::vector<Face*>& faces, Geometry before, Roots roots) {
    if (before == Geometry::refresh) update_all(m);
    // The layout marks facets only.
    if (roots == Roots::check && !roots_match_parts(m, faces)) count_parts(m, faces);
    clear_flags(faces);

    // Either half on the path blocks the crossing, so the layout never
    // crosses the path from either side.
    const std::unordered_set<Edge*> on_cut(m.cutpath.begin(), m.cutpath.end());
    Layout layout(parallel_all_of(faces, [](const Face* f) {
        return std::isfinite(f->area) && f->area < std::numeric_limits<double>::max();
    }));
    for (Edge* g : m.roots) {
        if (!PLM_ASSERT_MSG(g != nullptr, "root != nullptr")) {
            message("error getting rootedge\n");
            break;
        }
        if (g->face == nullptr || g->face->flag) continue;
        layout.part(m, g, on_cut);
    }
    clear_flags(faces);
}

}  // namespace plm
