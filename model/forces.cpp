// Requested motion for the next step: drag, gravity, smoothing, fold actuation,
// and the mesh adaptation that runs before every step.
#include "model/forces.h"

#include <algorithm>
#include <cmath>

#include "core/constants.h"
#include "model/change.h"
#include "model/constraints/constraint_set.h"
#include "model/cut_path.h"
#include "model/geometry.h"
#include "model/model.h"
#include "model/parallel_each.h"
#include "model/topology_edits.h"

namespace plm {

namespace {

// 1.05 pi: a flat diagonal whose opposite corners sum to more is flipped.
constexpr double kFlipCornerSum = 3.2986722862692828;

bool primary(const Edge& e) { return e.primary_sign() > 0; }

bool has_both_facets(const Edge& e) { return e.face && e.pair && e.pair->face; }

// The two corners facing the edge of e.
double opposite_corner_sum(const Edge& e) { return e.next->sector + e.pair->next->sector; }

void add_spring(Edge& e, const vector3dT<double>& v) {
    e.spring += v;
    if (e.pair) e.pair->spring -= v;
}

// Opens corners beside the edge of e that are small for the mesh scale b.
void add_corner_forces(Edge& e, double b) {
    for (Edge* q : {e.next, e.pair ? e.pair->next : nullptr}) {
        if (!q || !q->face || !q->next) continue;
        const double L = std::max(q->next->length, q->length);
        if (!(L > 0)) continue;
        const double x = q->sector - 0.6 * b / L;
        if (x < 0) {
            const vector3dT<double> d = (q->bend - q->next->bend) * (-x);
            add_spring(*q, d);
            add_spring(*q->next, d);
        }
    }
}

// One side of an edge may lose its opposite vertex's edge to a collapse.
bool valence_ok(const Edge& e) {
    if (!e.face) return true;
    const Vert* w = e.next->vert;
    if (w->boundary) return true;
    int creases = 0;
    for (const Edge* o : w->edge)
        if (o->type != edge_flat) ++creases;
    if (creases > 4) return true;
    return w->edge.size() > 4 && (e.next->type == edge_flat || e.prev->type == edge_flat);
}

bool collapse_allowed(const Edge& e) {
    const Vert* head = e.vert;
    const Vert* tail = e.pair->vert;
    if (head->boundary || tail->boundary) return true;
    const double sh = 2 * pi - head->target_fold_sum;
    const double st = 2 * pi - tail->target_fold_sum;
    const double target = e.target_fold_angle;
    if (sh > 0 && st > 0 && target > 0) return true;
    if (sh < 0 && st < 0 && target < 0) return true;
    if (sh * st < 0 && target != 0) return true;
    if (sh == 0 || st == 0) return true;
    return e.pair->face == nullptr;
}

bool is_root(const Model& m, const Edge* e) {
    return std::find(m.roots.begin(), m.roots.end(), e) != m.roots.end();
}

}  // namespace

void add_drag_forces(Model& m, const std::list<Vert*>& selection, const vector3dT<double>& drag,
                            double radius) {
    // Only mesh vertices pull: a reference vertex (an anchor) has no edges to
    // spread the drag along, and as the first source it would stop the walk.
    std::list<Vert*> sources;
    for (Vert* s : selection)
        if (s && !s->edge.empty()) sources.push_back(s);
    if (sources.empty()) return;
    shortest_paths(m, sources);
    if (radius == 0) {
        for (Vert* s : sources) s->force = drag;
        return;
    }
    // Each selected vertex adds drag * 0.5^(dist^2 / r^2) / |S| to every vertex;
    // one pass adds the sum. Unreached vertices (another part) gain nothing.
    const double r2 = radius * radius;
    for (Vert& v : m.vertlist) {
        if (!std::isfinite(v.dist)) continue;
        v.force += drag * std::pow(0.5, v.dist * v.dist / r2);
    }
}

void set_drag_directions(Model& m, const std::list<Vert*>& selection, const vector3dT<double>& drag,
                                char mode, double /*radius*/) {
    for (Vert* s : selection) {
        // Reference vertices have no fan to walk.
        if (!s || s->edge.empty() || !s->edge.front()->pair) continue;
        vector3dT<double> acc(0, 0, 0);
        Edge* start = s->edge.front()->pair;  // incoming: head s
        Edge* e = start;
        // A fan has at most as many steps as the vertex has outgoing half-edges.
        for (size_t guard = 0; guard <= s->edge.size(); ++guard) {
            Edge* o = e->pair;
            if (!o || !o->prev) break;
            const double a = e->face ? e->sector : 0.0;
            const double b = o->prev->face ? o->prev->sector : 0.0;
            const vector2dT& ph = mode == 'f' ? o->p2d_flat : o->p2d;
            const vector2dT& ps = mode == 'f' ? e->p2d_flat : e->p2d;
            vector3dT<double> u(ph.x - ps.x, ph.y - ps.y, 0);
            const double len = u.abs();
            if (len > 0 && std::isfinite(len)) {
                u = u / len;
                acc += o->dir * (drag.dot(u) * (a + b) / 2);
            }
            e = o->prev;
            if (e == start) break;
        }
        // No drag, or one across every edge of the fan (a Z-locked drag in a 2D
        // view), gives no direction: the force is zero rather than 0/0.
        const double n = acc.abs();
        s->force = (n > 0 && std::isfinite(n)) ? acc * (drag.abs() / n) : vector3dT<double>(0, 0, 0);
    }
}

void adapt_mesh(Model& m, const ElementArrays* a) {
    if (m.total_area == 0)
        for (const Face& f : m.facelist) m.total_area += f.area;

    // Each flip refreshes its two triangles, all a later decision reads; the
    // whole model and its conditions are refreshed once at the end.
    bool flipped = false;
    // Nearly flat diagonals whose quad is better split the other way.
    const auto flips = [](const Edge& e) {
        return e.type == edge_flat && has_both_facets(e) && std::fabs(e.fold_angle) < 0.1 &&
               opposite_corner_sum(e) > kFlipCornerSum;
    };
    // Most steps flip nothing: then the question alone, on the team.
    const bool none = a != nullptr && a->current_for(m) &&
                      parallel_all_of(a->edges, [&](const Edge* e) { return !flips(*e); });
    if (!none)
        for (Edge& e : m.edgelist)
            if (flips(e)) flipped |= flip_edge_links(m, &e);

    if (m.option[ConstraintOptions::adaptive_mesh]) {
        const double b = 0.05 * get_harmonic_mean_length(m);
        // Slivers over an auxiliary or unassigned edge: reroute that edge. A
        // crease keeps its route (a flip would also zero its target).
        for (Edge& e : m.edgelist) {
            if (e.face && e.prev && (e.type == edge_flat || e.type == edge_unassigned) && e.pair &&
                e.pair->face && e.sector < 0.05 && e.prev->sector < 0.05)
                flipped |= flip_edge_links(m, &e);
        }
        for (Edge& e : m.edgelist) {
            const double phi = std::fabs(e.fold_angle);
            if ((phi < 0.001 || phi > pi - 0.001) && e.type == edge_flat && has_both_facets(e) &&
                opposite_corner_sum(e) > kFlipCornerSum)
                flipped |= flip_edge_links(m, &e);
            if (!primary(e)) continue;
            const double diff = e.length - b;
            if (diff < 0) {
                if (!is_root(m, &e) && !is_root(m, e.pair) && valence_ok(e) &&
                    valence_ok(*e.pair) && collapse_allowed(e)) {
                    // The collapse removes elements: the walk ends here.
                    if (collapse_edge(m, &e)) break;
                }
                add_spring(e, e.dir * (-diff));
            } else {
                add_corner_forces(e, b);
            }
        }
    } else if (m.option[ConstraintOptions::penalty]) {
        const double b = 0.05 * get_harmonic_mean_length(m);
        for (Edge& e : m.edgelist) {
            if (!primary(e)) continue;
            double f = e.length - b;
            if (!(f < 0)) {
                f = e.length - 10 * e.rest_length;
                if (!(f > 0)) f = 0;
            }
            if (f != 0) add_spring(e, e.dir * (-f));
            add_corner_forces(e, b);
        }
    }

    if (flipped) {
        topology_changed(m);
        set_constraints(m);
    }

    if (m.option[ConstraintOptions::approximate]) {
        if (m.solver.residual_norm2 < 0.01) {
            for (Vert& v : m.vertlist) {
                if (v.target_weight_n == 0 && v.target_weight_t == 0) continue;
                const vector3dT<double> d = v.target_pos - v.pos;
                v.force += d * (0.5 * v.target_weight_t) +
                           v.target_normal * (0.5 * (v.target_weight_n - v.target_weight_t) * d.dot(v.target_normal));
            }
        }
        for (Vert& v : m.vertlist)
            if (v.grounded) v.force.z = -v.pos.z;
    }
}

void clear_forces(Model& m) {
    // The solver's arrays, while they describe the model, are cleared on the
    // team: a walk of the lists waits on memory at every node.
    if (const ElementArrays* a = m.solver.current_elements(m)) {
        clear_forces(a->verts, a->edges);
        return;
    }
    for (Vert& v : m.vertlist) v.force = vector3dT<double>(0, 0, 0);
    for (Edge& e : m.edgelist) {
        e.force = 0;
        e.spring = vector3dT<double>(0, 0, 0);
        e.fold_increment = 0;
    }
}

void clear_forces(const std::vector<Vert*>& verts, const std::vector<Edge*>& edges) {
    parallel_each(verts, [](Vert* v) { v->force = vector3dT<double>(0, 0, 0); });
    parallel_each(edges, [](Edge* e) {
        e->force = 0;
        e->spring = vector3dT<double>(0, 0, 0);
        e->fold_increment = 0;
    });
}

void add_gravity(Model& m, double g) {
    const double dz = 0.1 * g * get_harmonic_mean_length(m);
    for (Vert& v : m.vertlist) v.force.z -= dz;
}

void add_area_forces(Model& m, double w, bool uniform) {
    const double c = 0.01 * w;
    if (uniform) {
        for (Vert& v : m.vertlist) {
            for (Edge* o : v.edge) {
                if (!PLM_ASSERT_MSG(o && o->pair && o->pair->vert && o->vert,
                                    "this->pair != nullptr && this->pair->vert != nullptr && this->vert != nullptr"))
                    continue;
                v.force += (o->vert->pos - v.pos) * c;
            }
        }
        return;
    }
    // Weights from each half's own corner beside the edge, as the smoothing
    // has always used them (not the opposite corner's cotangent).
    m.clear_edge_flags();
    for (Edge& e : m.edgelist) {
        if (e.flag || !e.pair || !e.vert || !e.pair->vert) continue;
        e.flag = e.pair->flag = true;
        double k = 0;
        for (const Edge* h : {static_cast<const Edge*>(&e), static_cast<const Edge*>(e.pair)}) {
            const double s = std::sin(h->sector);
            if (h->face && s != 0) k += std::cos(h->sector) / s;
        }
        k *= c;
        const vector3dT<double> d = e.vert->pos - e.pair->vert->pos;
        e.vert->force -= d * k;
        e.pair->vert->force += d * k;
    }
    m.clear_edge_flags();
}

void actuate_main_creases(Model& m, double x) {
    for (Edge& e : m.edgelist) {
        if (!has_both_facets(e)) continue;
        const bool supplementary = e.type == edge_supp_mountain || e.type == edge_supp_valley;
        const double target = supplementary ? 0.0 : e.target_fold_angle;
        e.fold_increment = e.pair->fold_increment = x * 0.1 * (target - e.fold_angle);
    }
}

void actuate_supplementary_creases(Model& m) {
    for (Edge& e : m.edgelist) {
        if (!has_both_facets(e)) continue;
        const bool supplementary = e.type == edge_supp_mountain || e.type == edge_supp_valley;
        const double target = supplementary ? e.target_fold_angle : 0.0;
        e.fold_increment = e.pair->fold_increment = 0.1 * (target - e.fold_angle);
    }
}

}  // namespace plm
