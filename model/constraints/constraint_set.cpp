// The constraint set: rebuilt from scratch from the condition switches before
// every solve, with the simple families (sector, area, planar, fold limits,
// thin corners, keyframes, ground, support) made here and the others by their
// row builders.
#include "model/constraints/constraint_set.h"

#include <cmath>

#include "core/assert.h"
#include "model/boundary.h"
#include "model/change.h"
#include "model/consistency.h"
#include "model/constraints/angle_rows.h"
#include "model/constraints/direction_guard_rows.h"
#include "model/constraints/equilibrium_rows.h"
#include "model/constraints/group_rows.h"
#include "model/constraints/length_rows.h"
#include "model/constraints/primary_halves.h"
#include "model/constraints/row_scale.h"
#include "model/constraints/second_order_rows.h"
#include "model/model.h"
#include "model/numbering.h"

namespace plm {

namespace {

using Opt = ConstraintOptions;
using vec = vector3dT<double>;

Constraint& new_row(ConstraintSet& set) { return set.add_row(); }

Constraint& single_term_row(ConstraintSet& set, std::vector<Edge*> Constraint::*p,
                            std::vector<double> Constraint::*k, Edge* e, double value) {
    Constraint& row = new_row(set);
    (row.*p).push_back(e);
    (row.*k).push_back(1.0);
    row.value = value;
    return row;
}

// Thin-corner row of half-edge e: the sector terms of the polygon corner at
// e's head, collected across flat edges.
void add_thin_corner_row(ConstraintSet& set, Edge& e, double excess) {
    Edge* start = e.pair;
    if (!PLM_ASSERT_MSG(start != nullptr, "edge->pair != nullptr")) return;
    // Back to the crease that opens the corner.
    Edge* f = start;
    while (f->type == edge_flat) {
        if (!PLM_ASSERT_MSG(f->pair != nullptr, "edge->pair != nullptr")) return;
        f = f->prev->pair;
        if (f == start) break;
    }
    Constraint& row = new_row(set);
    // Forward over the corner's sectors. A vertex whose edges are all flat has
    // no corner to close it, so the walk also stops when it comes round. Like
    // the excess, it also stops at the gap of a boundary vertex.
    Edge* first = f->pair;
    Edge* g = first;
    do {
        row.p_theta.push_back(g);
        row.k_theta.push_back(1.0);
        g = g->next->pair;
    } while (g->type == edge_flat && g->face != nullptr && g != first);
    row.value = excess;
}

}  // namespace

ConstraintSet& empty_constraint_set(Model& m) {
    if (m.constraintlist.empty()) return m.constraintlist.emplace_back();
    m.constraintlist.resize(1);
    m.constraintlist.front().recycle();
    return m.constraintlist.front();
}

bool set_constraints(Model& m) {
    conditions_changed(m);
    ConstraintSet& set = empty_constraint_set(m);
    build_perimeter_loops(m);
    // Element ids must be current: the primary halves are chosen by them.
    assign_ids(m);
    check_consistency(m);
    build_constraint_set(m, set, m.option);
    assign_ids(m);
    const bool consistent = check_consistency(m);
    // The first step after a set-up need not build the same rows again.
    if (m.solver.model == &m) m.solver.note_rows_built();
    return consistent;
}

void build_constraint_set(Model& m, ConstraintSet& set,
                          const std::array<bool, ConstraintOptions::count>& opt,
                          const std::vector<Edge*>* primary) {
    // The caller keeps the numbering current: the primary halves are chosen
    // by the element ids.
    if (opt[Opt::lock_lengths] || opt[Opt::rigid_segment])
        add_length_constraints(m, set, opt[Opt::lock_lengths], opt[Opt::tensegrity], primary);

    if (opt[Opt::fix_intrinsic_angle]) {
        m.clear_edge_flags();
        for (Edge& e : m.edgelist) {
            if (e.face == nullptr) continue;
            // Only Discretize Angle sets targets, always to positive angles; a
            // target of 0 was never set and would pull the corner shut, so the
            // row holds the angle the corner has when first built instead.
            if (e.sector_target == 0) e.sector_target = e.sector;
            single_term_row(set, &Constraint::p_theta, &Constraint::k_theta, &e,
                            e.sector - e.sector_target);
        }
        m.clear_edge_flags();
    }

    if (opt[Opt::gravity] || (opt[Opt::shaky] && !opt[Opt::lock_lengths]) ||
        (opt[Opt::tensegrity] && !opt[Opt::lock_lengths]) || opt[Opt::bending])
        add_equilibrium_constraints(m, set, opt[Opt::gravity], opt[Opt::bending], opt[Opt::shaky]);

    if (!opt[Opt::lock_lengths]) {
        if (opt[Opt::develop_robust])
            add_isometry_2d_constraints(m, set);
        else
            add_angle_constraints(m, set, opt);
    }

    if (opt[Opt::area_minimize]) {
        for (Face& f : m.facelist) {
            Constraint& row = new_row(set);
            row.p_area.push_back(&f);
            row.k_area.push_back(1.0);
            row.value = 2.0 * f.area;
        }
    }

    if (opt[Opt::planar]) {
        m.clear_edge_flags();
        for (Edge& e : m.edgelist) {
            if (e.flag) continue;
            e.flag = true;
            if (e.pair != nullptr) e.pair->flag = true;
            if (e.type != edge_flat || e.face == nullptr || e.pair == nullptr ||
                e.pair->face == nullptr || e.face->degenerate || e.pair->face->degenerate)
                continue;
            single_term_row(set, &Constraint::p_fold, &Constraint::k_fold, &e, e.fold_angle);
        }
        m.clear_edge_flags();
    }

    // Fold-angle limits: an active set, a row only while a limit is violated.
    if (opt[Opt::overfold] || opt[Opt::follow_mv] || opt[Opt::strict_mv]) {
        if (opt[Opt::avoid_collision_vert]) add_direction_guard_constraints(m, set);
        const bool follow = opt[Opt::follow_mv] || opt[Opt::strict_mv];
        for_each_primary(m, primary, [&](Edge& e) {
            const double r =
                e.fold_angle_range_residual(opt[Opt::overfold], follow, opt[Opt::strict_mv]);
            if (r == 0) return;  // a NaN makes a row
            single_term_row(set, &Constraint::p_fold, &Constraint::k_fold, &e, r);
        });
    }

    if (m.option[Opt::avoid_thin] && m.thin_limit != 0) {
        for (Edge& e : m.edgelist) {
            const double excess = e.corner_angle_excess();
            if (excess < 0) add_thin_corner_row(set, e, excess);
        }
    }

    if (opt[Opt::stitch]) add_stitch_constraints(m, set);

    add_group_constraints(m, set);

    // Keyframe rows: recorded vertices follow their path at the current frame.
    if (!m.motion_paths.empty()) {
        const double s = inverse_length_scale(m);
        for (Vert& v : m.vertlist) {
            auto it = m.motion_paths.find(&v);
            if (it == m.motion_paths.end() || !it->second.Exist(m.current_frame)) continue;
            const vec d = v.pos - it->second.get_point(m.current_frame);
            for (int i = 0; i < 3; ++i) {
                Constraint& row = new_row(set);
                row.p_coord.push_back(&v);
                row.k_coord.push_back(vec::axis(i) * s);
                row.value = d(i) * s;
            }
        }
    }

    // Ground rows: grounded vertices kept on z = 0.
    if (opt[Opt::stitch]) {
        double s = 0;  // the length scale, once a grounded vertex needs it
        for (Vert& v : m.vertlist) {
            if (!v.grounded) continue;
            if (s == 0) s = inverse_length_scale(m);
            Constraint& row = new_row(set);
            row.p_coord.push_back(&v);
            row.k_coord.push_back(vec(0, 0, s));
            row.value = v.pos.z * s;
        }
    }

    // Support rows hold the support vertices still for one step.
    if (opt[Opt::support]) {
        double s = 0;
        for (Vert& v : m.vertlist) {
            if (!v.support) continue;
            if (s == 0) s = inverse_length_scale(m);
            for (int i = 0; i < 3; ++i) {
                Constraint& row = new_row(set);
                row.p_coord.push_back(&v);
                row.k_coord.push_back(vec::axis(i) * s);
                row.value = 0;
            }
        }
    }

    if (opt[Opt::second_order]) add_vertex_vector_constraints(m, set);
}

}  // namespace plm
