// The elements' own operations: geometry of one half-edge, facet or vertex
// from the positions, and the small measures that the condition rows share.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/assert.h"
#include "core/constants.h"
#include "core/messages.h"
#include "model/model.h"

namespace plm {

namespace {

// Walks over corrupted links must end; no sane boundary loop or fan is this long.
constexpr int max_walk = 1 << 20;

// Unit vector along v, or false when v has no usable length.
bool unit_of(const vector3dT<double>& v, vector3dT<double>& out) {
    const double n = v.abs();
    if (!(n > 0) || !std::isfinite(n)) return false;
    out = v / n;
    return true;
}

// Tail of a facet-side half-edge: the head of the previous one in its loop.
const Vert* loop_tail(const Edge* e) {
    if (e->prev && e->prev->vert) return e->prev->vert;
    return e->pair ? e->pair->vert : nullptr;
}

vector2dT xy_of(const Vert* v) { return {v->xy.x, v->xy.y}; }

// Next half-edge arriving at the same head, turning through this one's facet.
const Edge* fan_forward(const Edge* q) { return q->next ? q->next->pair : nullptr; }
// The previous one, turning the other way.
const Edge* fan_backward(const Edge* q) { return q->pair ? q->pair->prev : nullptr; }

}  // namespace

void Edge::update_corner() {
    // Compose the rotations of the fan from the head to the other corners of
    // the loop: one step for a triangle.
    const vector3dT<double> H = vert->pos;
    double c = 1, s = 0;
    const Edge* a = prev;
    const Edge* b = prev->prev;
    for (int steps = 0; b != this; ++steps) {
        if (!b || !a->vert || !b->vert || steps > max_walk) break;
        const vector3dT<double> u = b->vert->pos - H;
        const vector3dT<double> v = a->vert->pos - H;
        const double m = std::sqrt(u.abs2() * v.abs2());
        double g = u.dot(v);
        double h = u.cross(v).abs();
        if (m == 0) {
            message("degenerate vert\n");
        } else {
            g /= m;
            h /= m;
        }
        const double c1 = c * g - s * h;
        s = c * h + s * g;
        c = c1;
        a = b;
        b = b->prev;
    }
    sector_cos = c;
    sector_sin = s;
    sector = std::atan2(s, c);
    if (face) {
        prev->cot = s != 0 ? c / s : 1e10;
        if (face->area < 0) {
            sector_sin = -sector_sin;
            sector = -sector;
        }
    } else {
        cot = 0;
    }
    while (sector < 0) sector += 2 * pi;
}

void Edge::update_boundary_corner(const vector3dT<double>& loop_normal) {
    if (face || !vert || !next || !next->vert || !prev || !prev->prev) return;
    // A loop without area (a slit) has no side to measure from: walk it.
    if (loop_normal.abs2() == 0) {
        update_corner();
        return;
    }
    const Vert* tail = pair && pair->vert ? pair->vert : (prev ? prev->vert : nullptr);
    if (!tail) return;
    // The corner of the loop's own outline at the head, counter-clockwise
    // about the loop's normal from the next corner round to the tail: the
    // interior angle of the outline, as a walk over the whole loop gives it
    // wherever the whole loop is in view from the head.
    // Off the loop's plane the corner is the angle between the two sides, on
    // the side the normal gives.
    const vector3dT<double> u = next->vert->pos - vert->pos;
    const vector3dT<double> v = tail->pos - vert->pos;
    const double m = std::sqrt(u.abs2() * v.abs2());
    double c = 1, s = 0;
    if (m == 0 || !std::isfinite(m)) {
        message("degenerate vert\n");
    } else {
        const vector3dT<double> w = u.cross(v);
        c = u.dot(v) / m;
        s = (w.dot(loop_normal) < 0 ? -w.abs() : w.abs()) / m;
    }
    sector_cos = c;
    sector_sin = s;
    sector = std::atan2(s, c);
    if (sector < 0) sector += 2 * pi;
    cot = 0;
}

void Edge::update() {
    if (!PLM_ASSERT_MSG(this->prev != nullptr, "this->prev != nullptr")) return;
    if (!PLM_ASSERT_MSG(this->prev->prev != nullptr, "this->prev->prev != nullptr")) return;
    if (!PLM_ASSERT_MSG(this->next != nullptr, "this->next != nullptr")) return;
    if (!PLM_ASSERT_MSG(this->next->next != nullptr, "this->next->next != nullptr")) return;
    if (!PLM_ASSERT_MSG(vert != nullptr, "this->vert != nullptr")) return;
    PLM_ASSERT_MSG(pair != nullptr, "this->pair != nullptr");
    const Vert* tail = pair && pair->vert ? pair->vert : prev->vert;
    if (!PLM_ASSERT_MSG(tail != nullptr, "this->pair->vert != nullptr")) return;
    const vector3dT<double> H = vert->pos;
    const vector3dT<double> T = tail->pos;

    // Corner at the head. A half-edge without facet gets its corner from its
    // boundary loop as a whole (update_boundary_corner), which needs the
    // loop's normal: walking the loop from every one of its half-edges would
    // cost the square of the boundary's length.
    if (face)
        update_corner();
    else
        cot = 0;

    length2d = (xy_of(tail) - xy_of(vert)).abs();

    // Third corners of this facet (u) and of the pair's facet (w); a missing
    // facet is mirrored from the other side, so a boundary hinge reads flat.
    const vector3dT<double> d = T - H;
    vector3dT<double> u = prev->prev->vert ? prev->prev->vert->pos - H : vector3dT<double>{};
    vector3dT<double> w;
    const Edge* pair_third =
        pair && pair->face && pair->prev && pair->prev->pair ? pair->prev->pair : nullptr;
    if (!pair_third || !pair_third->vert) {
        w = -u;
    } else {
        w = pair_third->vert->pos - H;
        if (!face) u = -w;
    }

    length = std::max(d.abs(), 1e-20);
    dir = -d / length;

    const vector3dT<double> NF = u.cross(d);
    const vector3dT<double> NP = d.cross(w);
    // A hinge without a usable facet plane still needs a finite bend that is
    // perpendicular to the edge: try two axes, else give none.
    vector3dT<double> unit;
    if (unit_of(NF.cross(d), unit) || unit_of(vector3dT<double>(1, 0, 0).cross(d), unit) ||
        unit_of(vector3dT<double>(0, 1, 0).cross(d), unit)) {
        bend = unit / length;
    } else {
        bend = {0, 0, 0};
    }

    const double A = face ? face->area : NF.abs() / 2;
    height = 2 * A / length;
    inv_height = height != 0 ? 1 / height : 1;
    // Projection parameter of the opposite corner on the edge line; the
    // weights use inv_height so that a zero height gives finite weights.
    const double t = -std::abs(prev->length) * prev->dir.dot(dir) / std::abs(length);
    fold_weight0 = -(1 - t) * inv_height;
    fold_weight1 = -t * inv_height;

    fold_angle = hinge_angle(NF, NP);
}

double Edge::hinge_angle(const vector3dT<double>& NF, const vector3dT<double>& NP) const {
    if (!(NF.abs() > 0) || !(NP.abs() > 0)) return 0;
    double phi = std::atan2(-NF.cross(NP).dot(dir), NF.dot(NP));
    // Unwrap into the window centred on half the target, so a crease folded
    // past +-pi keeps counting instead of jumping to the other sign.
    if (phi > target_fold_angle / 2 + pi) {
        phi -= 2 * pi;
    } else if (phi < target_fold_angle / 2 - pi) {
        phi += 2 * pi;
    }
    return phi;
}

void Edge::update_hinge() {
    if (!PLM_ASSERT_MSG(this->prev != nullptr, "this->prev != nullptr")) return;
    if (!PLM_ASSERT_MSG(this->prev->prev != nullptr, "this->prev->prev != nullptr")) return;
    if (!PLM_ASSERT_MSG(this->next != nullptr, "this->next != nullptr")) return;
    if (!PLM_ASSERT_MSG(vert != nullptr, "this->vert != nullptr")) return;
    PLM_ASSERT_MSG(pair != nullptr, "this->pair != nullptr");
    const Vert* tail = pair && pair->vert ? pair->vert : prev->vert;
    if (!PLM_ASSERT_MSG(tail != nullptr, "this->pair->vert != nullptr")) return;
    const vector3dT<double> H = vert->pos;
    length2d = (xy_of(tail) - xy_of(vert)).abs();
    const vector3dT<double> d = tail->pos - H;
    const vector3dT<double> u = prev->prev->vert ? prev->prev->vert->pos - H : vector3dT<double>{};
    const Edge* pair_third =
        pair && pair->face && pair->prev && pair->prev->pair ? pair->prev->pair : nullptr;
    const vector3dT<double> w = pair_third && pair_third->vert ? pair_third->vert->pos - H : -u;
    length = std::max(d.abs(), 1e-20);
    dir = -d / length;
    fold_angle = hinge_angle(u.cross(d), d.cross(w));
}

Edge* Edge::skip_aux_edges(Edge* edge, bool forward) {
    if (!PLM_ASSERT(edge != nullptr)) return nullptr;
    Edge* cur = edge;
    for (int steps = 0; cur->type == edge_flat && steps < max_walk; ++steps) {
        if (!PLM_ASSERT_MSG(cur->pair != nullptr, "edge->pair != nullptr")) return cur;
        Edge* step = nullptr;
        if (forward) {
            step = cur->pair->next;
        } else if (PLM_ASSERT_MSG(cur->prev != nullptr, "edge->prev != nullptr")) {
            step = cur->prev->pair;
        }
        if (!step) return cur;
        cur = step;
        if (cur == edge) break;
    }
    return cur;
}

double Edge::get_angle2d() const {
    if (!PLM_ASSERT_MSG(this->pair != nullptr && this->pair->vert != nullptr &&
                            this->vert != nullptr,
                        "this->pair != nullptr && this->pair->vert != nullptr && "
                        "this->vert != nullptr"))
        return 0;
    PLM_ASSERT_MSG(this->face != nullptr, "this->face != nullptr");
    if (!PLM_ASSERT(next != nullptr && next->vert != nullptr)) return 0;
    // A zero-length side has no direction; it stays the zero vector.
    auto unit2 = [](vector2dT v) {
        const double n = v.abs();
        return n > 0 ? v / n : vector2dT{};
    };
    const vector2dT a = unit2(xy_of(next->vert) - xy_of(vert));
    const vector2dT b = unit2(xy_of(vert) - xy_of(pair->vert));
    return std::atan2(b.x * a.y - b.y * a.x, -a.dot(b));
}

double Edge::force_bound_residual(double min_density) const {
    const double m = min_density;
    const double rho = force_density_ratio;
    const double c = rho != 0 ? m / rho : 0;
    const double q = force_density;
    switch (type) {
        case edge_mountain:
        case edge_supp_valley: {
            const double lo = std::min(q - m, 0.0);
            return c == 0 ? lo : std::max(q - c, lo);
        }
        case edge_valley:
        case edge_supp_mountain: {
            const double hi = std::max(q + m, 0.0);
            return c == 0 ? hi : std::min(q + c, hi);
        }
        case edge_flat:
            return q;
        default:
            return 0;
    }
}

double Edge::corner_angle_excess() const {
    if (!face) return 0;
    if (!PLM_ASSERT(pair != nullptr)) return 0;
    const Edge* s = skip_aux_edges(pair, false);
    if (!s || !PLM_ASSERT(s->pair != nullptr)) return 0;
    // Sum the facet corners at the head from crease s to the next crease.
    const Edge* start = s->pair;
    const Edge* q = start;
    double sum = 0;
    for (int steps = 0; steps < max_walk; ++steps) {
        sum += q->sector;
        q = fan_forward(q);
        if (!q || q == start || q->type != edge_flat || !q->face) break;
    }
    return std::min(sum - thin_limit, 0.0);
}

double Edge::fold_angle_range_residual(bool limits, bool follow, bool strict) const {
    if (!face || !pair || !pair->face) return 0;
    if (face->degenerate || pair->face->degenerate) return 0;
    const bool valley = type == edge_valley || type == edge_supp_valley;
    const bool mountain = type == edge_mountain || type == edge_supp_mountain;
    double lower = strict ? -0.999 * pi : -pi;
    double upper = strict ? 0.999 * pi : pi;
    if (limits) {
        if (valley) upper = pi - valley_limit;
        if (mountain) lower = mountain_limit - pi;
        if (type == edge_flat) {
            lower = -pi * flexibility;
            upper = pi * flexibility;
        }
    }
    if (follow) {
        if (valley) lower = strict ? 0.001 * pi : 0;
        if (mountain) upper = strict ? -0.001 * pi : 0;
    }
    if (fold_angle < lower) return fold_angle - lower;
    if (fold_angle > upper) return fold_angle - upper;
    return 0;
}

double Edge::mv_consistency_residual() const {
    if (!face || boundary || (type != edge_mountain && type != edge_valley)) return 0;
    auto is_crease = [](const Edge* q) {
        return q->type == edge_mountain || q->type == edge_valley || q->boundary;
    };
    // f: the next crease around the head; alpha: the corners from here to it.
    const Edge* f = fan_forward(this);
    double alpha = sector;
    for (int steps = 0; f && !is_crease(f); ++steps) {
        if (steps > max_walk) return 0;
        alpha += f->sector;
        f = fan_forward(f);
    }
    // b: the previous crease; beta: the corners from it to here.
    const Edge* b = fan_backward(this);
    for (int steps = 0; b && !is_crease(b); ++steps) {
        if (steps > max_walk) return 0;
        b = fan_backward(b);
    }
    if (!f || !b) return 0;
    double beta = 0;
    if (b->type == edge_mountain || b->type == edge_valley || (b->boundary && b->face)) {
        const Edge* q = b;
        for (int steps = 0; q && q != this; ++steps) {
            if (steps > max_walk) return 0;
            beta += q->sector;
            q = fan_forward(q);
        }
    }
    if (type == b->type && type != f->type) return std::max(alpha - beta, 0.0);
    if (type == f->type && type != b->type) return std::min(alpha - beta, 0.0);
    return 0;
}

vector3dT<double> rotation_vector(const vector3dT<double>& a, const vector3dT<double>& b) {
    const vector3dT<double> axis = a.cross(b);
    vector3dT<double> unit;
    if (!unit_of(axis, unit)) return {0, 0, 0};
    return unit * std::atan2(axis.abs(), a.dot(b));
}

void Face::update() {
    if (!PLM_ASSERT(edge != nullptr)) return;
    Edge* e0 = edge;
    Edge* e1 = e0->next;
    Edge* e2 = e0->prev;
    if (!PLM_ASSERT(e1 != nullptr && e2 != nullptr)) return;
    Edge* const sides[3] = {e2, e0, e1};
    // The fold weights read each side's prev: a loop broken there is left alone.
    for (Edge* v : sides) {
        if (!PLM_ASSERT(v->vert != nullptr && v->next != nullptr && v->prev != nullptr &&
                        loop_tail(v) != nullptr))
            return;
    }

    for (Edge* v : sides) {
        if (v->flag) continue;
        const vector3dT<double> d = v->facet_side();
        v->length = Edge::side_length(d);
        v->dir = d / v->length;
        // A pair with a facet of its own gets the same numbers from it; only a
        // half-edge without facet takes them from here.
        if (v->pair && !v->pair->face) {
            v->pair->length = v->length;
            v->pair->dir = -v->dir;
        }
    }

    const vector3dT<double> a = 0.5 * (e2->vert->pos - loop_tail(e2)->pos)
                                          .cross(e0->vert->pos - loop_tail(e0)->pos);
    const double a_len = a.abs();
    if (a_len > 0 && std::isfinite(a_len)) {
        // Turned over when the area vector points against the previous normal;
        // relative to |a| so that small facets are judged like large ones.
        flipped = a.dot(normal) < -0.05 * a_len;
        area = flipped ? -a_len : a_len;
        normal = a / a_len;
    } else {
        // No plane: keep the previous normal rather than make one up.
        flipped = false;
        area = 0;
    }
    const double l_sq = e2->length * e2->length + e0->length * e0->length + e1->length * e1->length;
    degenerate = area < 0.001 * l_sq / 6 || area == 0;

    for (Edge* v : sides) {
        double h = 2 * area / v->length;
        if (h == 0) h = 0.001;
        v->height = h;
        v->inv_height = 1 / h;
        const Edge* p = v->prev;
        const double t = -std::abs(p->length) * p->dir.dot(v->dir) / std::abs(v->length);
        v->fold_weight0 = -(1 - t) / h;
        v->fold_weight1 = -t / h;
        v->bend = normal.cross(v->dir) / std::abs(v->length);
        v->sector_cos = -v->dir.dot(v->next->dir);
        v->sector_sin = 2 * area / (v->length * v->next->length);
        v->sector = std::atan2(v->sector_sin, v->sector_cos);
    }
    for (Edge* v : sides) {
        const Edge* n = v->next;
        v->cot = n->sector_sin != 0 ? n->sector_cos / n->sector_sin : 1000;
    }
}

vector3dT<double> Edge::facet_side() const { return vert->pos - loop_tail(this)->pos; }

const Vert* Edge::facet_tail() const { return loop_tail(this); }

bool Face::measures_side(const Edge* s) const {
    if (s == nullptr || s->flag || edge == nullptr || edge->next == nullptr || edge->prev == nullptr) return false;
    if (s != edge && s != edge->next && s != edge->prev) return false;
    for (const Edge* v : {edge->prev, edge, edge->next})
        if (v->vert == nullptr || v->next == nullptr || v->prev == nullptr || loop_tail(v) == nullptr)
            return false;
    return true;
}

void Vert::update() {
    // A vertex without edges has no fan: its values stay as they are.
    if (edge.empty() || !edge.front() || !edge.front()->pair) return;
    const Edge* start = edge.front()->pair;
    vector3dT<double> n{0, 0, 0};
    double d = 2 * pi, alt = 0, fs = 2 * pi, tfs = 2 * pi, tfs_supp = 2 * pi;
    // A fan has one incoming half-edge per outgoing one; the bound only stops
    // a walk over broken links.
    const size_t limit = 4 * edge.size() + 16;
    const Edge* q = start;
    for (size_t steps = 0; steps < limit; ++steps) {
        if (q->face) {
            n += q->face->normal * q->sector;
            d -= q->face->parity_supp * q->sector;
            alt += q->face->parity_mv * q->sector;
            fs -= q->fold_angle;
            if (q->type == edge_mountain || q->type == edge_valley) tfs -= q->target_fold_angle;
            if (q->type == edge_supp_mountain || q->type == edge_supp_valley)
                tfs_supp -= q->target_fold_angle;
        }
        if (!q->next || !q->next->pair) break;
        q = q->next->pair;
        if (q == start) break;
    }
    const double len = n.abs();
    normal = len > 0 && std::isfinite(len) ? n / len : vector3dT<double>(0, 0, 1);
    defect = d;
    alt_sum = alt;
    fold_sum = fs;
    target_fold_sum = tfs;
    target_fold_sum_supp = tfs_supp;
}

vector3dT<double> Face::get_center(bool triangle_only, int* count) const {
    vector3dT<double> sum{0, 0, 0};
    int n = 0;
    auto finish = [&]() {
        if (count) *count = n;
        return n > 0 ? sum / n : sum;
    };
    if (!PLM_ASSERT(edge != nullptr)) return finish();

    if (triangle_only) {
        const Edge* e = edge;
        do {
            if (!e->vert) break;
            sum += e->vert->pos;
            ++n;
            e = e->next;
        } while (e && e != edge && n < max_walk);
        return finish();
    }

    // The polygon is the union of triangles joined across flat edges: walk its
    // outline, crossing every flat half-edge into the neighbouring triangle.
    auto skip_flat = [](const Edge* e) {
        const Edge* first = e;
        for (int steps = 0; e && e->type == edge_flat && steps < max_walk; ++steps) {
            if (!e->pair || !e->pair->next) return e;
            e = e->pair->next;
            if (e == first) break;
        }
        return e;
    };
    const Edge* first = skip_flat(edge);
    const Edge* e = first;
    do {
        if (!e->vert) break;
        sum += e->vert->pos;
        ++n;
        e = e->next ? skip_flat(e->next) : nullptr;
    } while (e && e != first && n < max_walk);
    return finish();
}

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

vector3dT<double> Vert::get_residual_force() const {
    vector3dT<double> r{0, 0, 0};
    for (const Edge* e : edge) {
        if (!PLM_ASSERT_MSG(e->pair != nullptr && e->pair->vert != nullptr && e->vert != nullptr,
                            "this->pair != nullptr && this->pair->vert != nullptr && this->vert != nullptr"))
            continue;
        r += (e->vert->pos - pos) * e->force_density;
    }
    return r + load;
}

}  // namespace plm
