// Rows stated in sector angles: developability and flat-foldability at the
// vertices, and the boundary families (convexity, no local overlap, closure of
// the developed boundary, straight sides) plus the sector inequality.
#include "model/constraints/angle_rows.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/assert.h"
#include "core/constants.h"
#include "core/messages.h"
#include "model/constraints/row_scale.h"
#include "model/model.h"

namespace plm {

namespace {


using Options = std::array<bool, ConstraintOptions::count>;

void add_theta(Constraint& row, Edge* e, double k) {
    row.p_theta.push_back(e);
    row.k_theta.push_back(k);
}

void add_el(Constraint& row, Edge* e, double k) {
    row.p_el.push_back(e);
    row.k_el.push_back(k);
}

// Turning angle of the boundary at a boundary vertex (negative where concave).
double turning(const Vert* v) { return v->defect - pi; }

// Calls fn(q) for every incoming half-edge q of v's fan, from the prev of the
// first outgoing half-edge by q -> q.next.pair until back at the start. A fan
// has as many incoming as outgoing half-edges, so the degree bounds the walk
// even when a link is broken.
template <typename Fn>
void for_each_fan_edge(const Vert& v, Fn fn) {
    if (v.edge.empty() || v.edge.front() == nullptr) return;
    Edge* start = v.edge.front()->prev;
    Edge* q = start;
    for (size_t n = 0; q != nullptr && n < v.edge.size(); ++n) {
        fn(q);
        if (q->next == nullptr) return;
        q = q->next->pair;
        if (q == start) return;
    }
}

void clear_marks(std::vector<Edge*>& marked) {
    for (Edge* e : marked) e->flag = false;
    marked.clear();
}

// Terms -parity_supp * sector over the facets at head(m), walked from m across
// the fan to the boundary; d(turning at head(m)) in sector changes.
void add_boundary_fan(Constraint& row, Edge* m, std::vector<Edge*>& marked) {
    Edge* q = m;
    for (;;) {
        if (!PLM_ASSERT_MSG(q != nullptr, "edge != nullptr")) break;
        if (q->face == nullptr) break;
        if (!PLM_ASSERT_MSG(q->flag == false, "edge->flag == false")) break;
        q->flag = true;
        marked.push_back(q);
        add_theta(row, q, -q->face->parity_supp);
        q = q->next != nullptr ? q->next->pair : nullptr;
    }
    clear_marks(marked);
}

// The members of one perimeter loop, for cyclic indexing.
std::vector<Edge*> members_of(const std::list<Edge*>& loop) {
    return std::vector<Edge*>(loop.begin(), loop.end());
}

double loop_turning(const std::vector<Edge*>& members) {
    double sum = 0;
    for (Edge* m : members) sum += turning(m->vert);
    return sum;
}

// A loop of one entry has itself as successor; no walk along it means anything.
bool loop_has_successors(const std::vector<Edge*>& members) {
    return PLM_ASSERT_MSG(members.size() != 1, "enext != ethis");
}

// Step 4: at every concave corner of an outer boundary, a row asking for a
// turning angle of at least 0.
void add_convex_rows(Model& model, ConstraintSet& set, std::vector<Edge*>& marked) {
    for (const auto& loop : model.perimloops) {
        const std::vector<Edge*> members = members_of(loop);
        if (loop_turning(members) < 0) continue;  // a hole
        for (Edge* m : members) {
            const double eps = turning(m->vert);
            if (!(eps < 0)) continue;
            Constraint row;
            add_boundary_fan(row, m, marked);
            row.value = eps;
            set.add_row() = std::move(row);
        }
    }
}

// Step 5: a concave run of an outer boundary may turn back by at most half a turn.
void add_no_overlap_rows(Model& model, ConstraintSet& set, std::vector<Edge*>& marked) {
    for (const auto& loop : model.perimloops) {
        const std::vector<Edge*> members = members_of(loop);
        const size_t n = members.size();
        if (n == 0 || !loop_has_successors(members)) continue;
        if (loop_turning(members) < 0) continue;

        // The run that is under way at the first member starts where the
        // concave stretch before it starts.
        double a = 0;
        size_t s = 0;
        for (;;) {
            const size_t before = (s + n - 1) % n;
            const double t = turning(members[before]->vert);
            if (!(t < 0)) break;
            if (!PLM_ASSERT_MSG(!members[s]->flag, "! (*from_edge)->flag")) break;
            members[s]->flag = true;
            marked.push_back(members[s]);
            a += t;
            s = before;
        }
        clear_marks(marked);

        for (size_t i = 0; i < n; ++i) {
            const Edge* f = members[(i + 1) % n];
            a += turning(members[i]->vert);
            // A run that turns forward again is over; the next one begins after
            // this member, so that the row's fans are exactly the turns in a.
            if (a > 0) {
                a = 0;
                s = (i + 1) % n;
            }
            if (!(a < -pi && turning(f->vert) > 0)) continue;
            Constraint row;
            for (size_t j = s, k = 0; k < n; j = (j + 1) % n, ++k) {
                add_boundary_fan(row, members[j], marked);
                if (j == i) break;
            }
            row.value = a + pi;
            set.add_row() = std::move(row);
        }
    }
}

// One pass of step 6. Counted crease types add their sign to the loop's count;
// `parity` reads the facet parity of the pass.
template <typename Parity, typename Counted>
void add_closure_rows(Model& model, ConstraintSet& set, std::vector<Edge*>& marked,
                      Parity parity, Counted counted) {
    const double c = inverse_length_scale(model);
    for (const auto& loop : model.perimloops) {
        const std::vector<Edge*> members = members_of(loop);
        const size_t n = members.size();
        if (n == 0 || !loop_has_successors(members)) continue;

        Constraint rot, xrow, yrow;
        double phi = 0, sx = 0, sy = 0;
        int count = 0;
        for (size_t i = 0; i < n; ++i) {
            Edge* e = members[i];
            Edge* f = members[(i + 1) % n];
            const bool last = (i + 1 == n);
            add_el(xrow, e, c * std::cos(phi));
            add_el(yrow, e, c * std::sin(phi));
            sx += e->length * std::cos(phi);
            sy += e->length * std::sin(phi);
            Edge* d = e;
            for (;;) {
                if (!PLM_ASSERT_MSG(d != nullptr, "edge != nullptr")) break;
                if (d->pair == f) break;
                if (!PLM_ASSERT_MSG(d->face != nullptr, "edge->face != nullptr")) break;
                if (!PLM_ASSERT_MSG(d->next != nullptr && d->next->pair != e,
                                    "edge->next->pair != *ethis"))
                    break;
                if (!PLM_ASSERT_MSG(d->flag == false, "edge->flag == false")) break;
                d->flag = true;
                marked.push_back(d);
                count += counted(d->type);
                const double p = parity(d->face);
                phi += p * d->sector;
                add_theta(rot, d, p);
                if (!last) {
                    add_theta(xrow, d, p * c * sy);
                    add_theta(yrow, d, -p * c * sx);
                }
                d = d->next->pair;
            }
            if (f->face != nullptr) phi -= parity(f->face) * pi;
        }
        clear_marks(marked);

        const int k = std::abs(count) % 4;
        double target = 0;
        if (k == 0) {
            target = phi <= 0 ? -2 * pi : 2 * pi;
        } else if (k != 2) {
            PLM_ASSERT_MSG(std::abs(count) % 2 != 0, "std::abs(vmdiff)%2 != 0");
            continue;  // an odd count of counted creases cannot close up
        }
        rot.value = phi - target;
        xrow.value = c * sx;
        yrow.value = c * sy;
        set.add_row() = std::move(rot);
        set.add_row() = std::move(xrow);
        set.add_row() = std::move(yrow);
    }
}

// Step 7: every straight side of the first boundary loop keeps its length,
// except the side that ends at the second corner met.
void add_straight_side_rows(Model& model, ConstraintSet& set) {
    Edge* start = nullptr;
    for (Edge& e : model.edgelist) {
        if (e.face != nullptr && e.pair != nullptr && e.pair->face == nullptr) {
            start = &e;
            break;
        }
    }
    if (start == nullptr) return;  // a closed surface has no sides

    // The facet half-edge on the boundary whose tail is the head of x.
    auto successor = [](Edge* x) -> Edge* {
        if (x->pair == nullptr || x->pair->prev == nullptr) return nullptr;
        return x->pair->prev->pair;
    };
    auto tail_is_corner = [](const Edge* x) {
        const Vert* tail = x->pair->vert;
        return std::abs(tail->defect_target - pi) > 0.001;
    };
    // Bounds both walks: a loop never has more members than the model has half-edges.
    const size_t cap = model.edgelist.size();

    // Look for a corner at most once round the loop: a loop without one (an
    // open tube's rim, a finely sampled smooth outline) has no sides to keep.
    Edge* e = start;
    bool found = tail_is_corner(e);
    for (size_t n = 0; !found && n < cap; ++n) {
        e = successor(e);
        if (e == nullptr || e == start) return;
        found = tail_is_corner(e);
    }
    if (!found) return;

    // The whole loop is walked, so its last half-edge (ending at the first
    // corner) belongs to the last side: n corners keep n - 1 sides.
    const double c = inverse_length_scale(model);
    int corners = 0;
    Constraint* row = nullptr;
    Edge* u = e;
    for (size_t n = 0; u != nullptr && n < cap; ++n) {
        if (tail_is_corner(u) && ++corners >= 2) {
            set.add_row();
            row = &set.equality.back();
        }
        if (row != nullptr) {
            add_el(*row, u, c);
            row->value += (u->length - u->rest_length) * c;
        }
        u = successor(u);
        if (u == e) break;
    }
}

// -1 for the mountain-like type, +1 for the valley-like one, else 0.
int signed_count(int type, int minus_type, int plus_type) {
    return type == minus_type ? -1 : (type == plus_type ? 1 : 0);
}

bool is_crease(const Edge* e) { return e->type == edge_mountain || e->type == edge_valley; }

// Step 8: the sectors on the two sides of a mountain or valley crease, up to
// the neighbouring creases, keep the order that its assignment asks for.
void add_sector_inequality_rows(Model& model, ConstraintSet& set) {
    for (Edge& e : model.edgelist) {
        if (!is_crease(&e) || e.face == nullptr || e.pair == nullptr || e.pair->face == nullptr)
            continue;
        if (e.vert == nullptr || e.vert->boundary || e.pair->boundary) continue;
        const double rho = e.mv_consistency_residual();
        if (rho == 0) continue;

        // e is a crease itself, so both walks end at the latest when they come
        // round to it; the degree bounds them on a broken fan.
        const size_t cap = e.vert->edge.size() + 1;
        Constraint row;
        Edge* q = &e;
        for (size_t n = 0; n < cap; ++n) {
            add_theta(row, q, -1);
            q = q->next != nullptr ? q->next->pair : nullptr;
            if (q == nullptr || is_crease(q) || q->boundary) break;
        }
        q = e.pair->prev;
        for (size_t n = 0; q != nullptr && n < cap; ++n) {
            add_theta(row, q, 1);
            if (is_crease(q) || q->boundary) break;
            q = q->pair != nullptr ? q->pair->prev : nullptr;
        }
        row.value = -rho;
        set.add_row() = std::move(row);
    }
}

}  // namespace

void add_angle_constraints(Model& m, ConstraintSet& set, const Options& options) {
    const auto opt = [&](ConstraintOptions::Index i) { return options[i]; };
    // The walks below mark half-edges and expect clean marks.
    m.clear_edge_flags();
    std::vector<Edge*> marked;

    // 1. Corner guard: a corner that has just turned over (negative only until
    //    the next update after a flip) is pushed back to 0.
    bool guarded = false;
    for (Edge& e : m.edgelist) {
        if (e.face == nullptr || !(e.sector > -pi / 4 && e.sector < 0)) continue;
        Constraint row;
        add_theta(row, &e, 1);
        row.value = e.sector;
        set.add_row() = std::move(row);
        guarded = true;
    }
    if (guarded) message("\n");

    // 2. Developability: the corners at a vertex sum to 2 pi (counted with the
    //    supplementary parities) up to the vertex's target.
    if (opt(ConstraintOptions::develop)) {
        const bool at_boundary =
            opt(ConstraintOptions::boundary_keep) || opt(ConstraintOptions::boundary_shape_keep);
        for (Vert& v : m.vertlist) {
            if ((v.boundary && !at_boundary) || v.non_dev) continue;
            Constraint row;
            for_each_fan_edge(v, [&](Edge* q) {
                if (q->face != nullptr) add_theta(row, q, -q->face->parity_supp);
            });
            row.value = v.defect - v.defect_target;
            set.add_row() = std::move(row);
        }
    }

    // 3. Flat-foldability (Kawasaki): the alternating corner sum meets its target.
    if (opt(ConstraintOptions::flat)) {
        const bool at_boundary = opt(ConstraintOptions::flat_boundary_angle);
        for (Vert& v : m.vertlist) {
            if ((v.boundary && !at_boundary) || v.non_flat) continue;
            Constraint row;
            for_each_fan_edge(v, [&](Edge* q) {
                if (q->face != nullptr) add_theta(row, q, q->face->parity_mv);
            });
            row.value = v.alt_sum - v.alt_sum_target;
            set.add_row() = std::move(row);
        }
    }

    if (opt(ConstraintOptions::develop) && opt(ConstraintOptions::dev_convex))
        add_convex_rows(m, set, marked);
    if (opt(ConstraintOptions::develop) && opt(ConstraintOptions::dev_no_overlap))
        add_no_overlap_rows(m, set, marked);

    // 6. Closure of the developed (D) and flat-folded (F) boundary.
    if (!opt(ConstraintOptions::lock_lengths)) {
        if (opt(ConstraintOptions::develop) && opt(ConstraintOptions::global_develop)) {
            add_closure_rows(
                m, set, marked, [](const Face* f) { return double(f->parity_supp); },
                [](int type) { return signed_count(type, edge_supp_mountain, edge_supp_valley); });
        }
        if (opt(ConstraintOptions::flat) && opt(ConstraintOptions::global_flat)) {
            add_closure_rows(
                m, set, marked, [](const Face* f) { return double(f->parity_mv); },
                [](int type) { return signed_count(type, edge_mountain, edge_valley); });
        }
    }

    if (opt(ConstraintOptions::develop) && opt(ConstraintOptions::boundary_shape_keep))
        add_straight_side_rows(m, set);
    if (opt(ConstraintOptions::flat) && opt(ConstraintOptions::sector_inequality))
        add_sector_inequality_rows(m, set);
}

}  // namespace plm
