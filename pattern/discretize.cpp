/*
 * Two independent passes that pull a model toward discrete measures. The angle pass only writes
 * corner targets, handing out fixed steps greedily within each facet. The length pass walks
 * outward from each part's root, rounds the lengths a facet still has free, and runs the solver
 * before the next facet is measured. Its edges' rigid flag is both the result and the visited
 * mark, so edges already rigid at the start wall off the walk.
 */
#include "pattern/discretize.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "core/assert.h"
#include "core/constants.h"
#include "core/messages.h"
#include "model/change.h"
#include "model/constraints/constraint_set.h"
#include "model/forces.h"
#include "model/geometry.h"
#include "model/parts.h"

namespace plm {

namespace {

// The half-edges of a facet's loop, from its `edge` along `next`.
template <class F>
void for_each_side(Face& f, F&& visit) {
    Edge* first = f.edge;
    if (!PLM_ASSERT(first != nullptr)) return;
    Edge* h = first;
    // An open chain ends at a null next, a closed loop on returning to its first half-edge.
    do {
        visit(*h);
        h = h->next;
    } while (h != nullptr && h != first);
}

bool roots_incomplete(const Model& m) {
    return m.roots.empty() || std::find(m.roots.begin(), m.roots.end(), nullptr) != m.roots.end();
}

}  // namespace

bool set_discrete_sector_targets(Model& m, int division) {
    if (division < 3) return false;
    const double a = pi / division;
    std::vector<Edge*> corners;
    for (Face& f : m.facelist) {
        corners.clear();
        for_each_side(f, [&](Edge& h) {
            h.sector_target = a;
            corners.push_back(&h);
        });
        if (corners.empty()) continue;
        // With division 6 and corners of 90, 60 and 30 degrees, all start at 30; the three extra
        // steps go to the first, the first again (winning a tie), then the second, giving 90, 60,
        // 30.
        for (int k = 0; k < division - 3; ++k) {
            Edge* most = *std::min_element(corners.begin(), corners.end(), [](const Edge* x, const Edge* y) {
                return x->sector_target - x->sector < y->sector_target - y->sector;
            });
            most->sector_target += a;
        }
    }
    conditions_changed(m);
    return true;
}

// Summed field by field, so a field added to StepTimes needs a line here.
void add_step_times(Solver::StepTimes& sum, const Solver::StepTimes& t) {
    sum.assemble += t.assemble;
    sum.rows += t.rows;
    sum.actuation += t.actuation;
    sum.actuation_solve += t.actuation_solve;
    sum.jacobian += t.jacobian;
    sum.least_squares += t.least_squares;
    sum.line_search += t.line_search;
    sum.total += t.total;
    sum.iterations += t.iterations;
    sum.factorisations += t.factorisations;
    sum.probes += t.probes;
}

SolveRun discretize_lengths(Model& m, int division, double unit) {
    SolveRun run;
    if (division < 1 || !std::isfinite(unit) || !(unit > 0)) {
        message("Discretize Length: needs a unit length above 0 and at least one division per octave\n");
        return run;
    }
    run.ok = true;
    const double r = std::pow(2.0, 1.0 / division);
    const double log_r = std::log(r);
    if (roots_incomplete(m)) count_parts(m);

    // Copied: the layouts of each round may count the parts again.
    const std::vector<Edge*> roots(m.roots.begin(), m.roots.end());
    for (Edge* root : roots) {
        if (!PLM_ASSERT_MSG(root != nullptr, "*root != nullptr") || root->face == nullptr) continue;
        std::deque<Face*> queue{root->face};
        while (!queue.empty()) {
            Face* f = queue.front();
            queue.pop_front();
            message(".");
            for_each_side(*f, [&](Edge& h) {
                // Edges turn rigid before they are crossed, so each is crossed at most once and
                // the queue runs dry.
                if (h.rigid) return;
                // k stays a double: a huge ratio must not overflow an int.
                const double k = std::floor(std::log(h.length / unit) / log_r + 0.5);
                // Rounding is on the logarithm: with unit 1 and division 1, length 3 gives k = 2
                // and u = 4, not 2.
                double u = unit * std::pow(r, k);
                if (!(std::isfinite(u) && u > 0)) return;  // no length to take a step from
                if (h.prev && h.next && u >= h.prev->rest_length + h.next->rest_length) u /= r;
                for (Edge* side : {&h, h.pair}) {
                    if (!side) continue;
                    side->rest_length = u;
                    side->rigid = true;
                }
                if (h.pair && h.pair->face) queue.push_back(h.pair->face);
            });
            // Counted before the layout, whose root check runs only when this is 1, once per call
            // rather than per part.
            ++run.taken;
            clear_forces(m);
            update_all(m);
            // Nothing here changes the connectivity: once the first layout
            // has matched the roots to the parts, they stay matched.
            update_2d(m, Geometry::current, run.taken == 1 ? Roots::check : Roots::current);
            set_constraints(m);
            m.solver.step();
            ++run.steps;
            add_step_times(run.times, m.solver.last_step_times);
        }
    }
    return run;
}

}  // namespace plm
