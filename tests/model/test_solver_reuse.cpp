// What the solver keeps from step to step (the set-up's rows, the fold
// actuation's matrix, the Jacobian's pattern and the factorisation's
// analysis) must never change a step: after any edit between steps, a step
// with the kept state moves the sheet exactly as a solver that starts afresh.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/change.h"
#include "model/constraints/constraint_set.h"
#include "model/forces.h"
#include "model/model.h"
#include "model/numbering.h"
#include "model/topology_edits.h"
#include "tests/support/model_fixtures.h"

using namespace plm;

namespace {

using Opt = ConstraintOptions;

// Rest lengths are taken from the current geometry before the rows are built, so the length rows
// start from the sheet as it stands. The unknowns are numbered before the rows too.
void simulation_mode(Model& m) {
    m.option.fill(false);
    for (int k : {Opt::rigid_segment, Opt::lock_lengths, Opt::stitch, Opt::avoid_thin, Opt::step_limiter})
        m.option[k] = true;
    take_rest_lengths(m);
    assign_ids(m);
    set_constraints(m);
    // The limiter and the iteration cap are fields of the solver, set here apart from the option
    // switches.
    m.solver.limit_step = true;
    m.solver.max_iteration = m.max_num_iteration;
}

std::vector<double> position_bits(const Model& m) {
    std::vector<double> p;
    for (const Vert& v : m.vertlist) p.insert(p.end(), {v.pos.x, v.pos.y, v.pos.z});
    return p;
}

// Compares bytes, not values: 0.0 and -0.0 count as different, and a NaN matches itself. Checking
// the sizes first keeps memcmp inside both arrays.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

Edge* inner_crease(Model& m) {
    return test::half_edge(m, test::miura_index(4, 2, 2), test::miura_index(4, 2, 3));
}

}  // namespace

TEST(SolverReuse, EveryEditBetweenStepsStepsAsAFreshSolver) {
    struct Case {
        const char* name;
        int steps_before;  // steps with the kept state before the edit
        std::function<bool(Model&)> edit;
        // True also where the edit itself calls set_constraints, since the step then finds rows
        // already built for the edited model.
        bool rows_kept;  // the next step takes the rows as they stand
    };
    const Case cases[] = {
        {"right after the set-up", 0, [](Model&) { return true; }, true},
        {"positions only", 3, [](Model&) { return true; }, true},
        {"a rest length changed", 3,
         [](Model& m) {
             Edge* e = inner_crease(m);
             // The right-hand side is read before either half is written, so both halves get the
             // same value: 1 becomes 1.01 in each.
             e->rest_length = e->pair->rest_length = 1.01 * e->rest_length;
             conditions_changed(m);
             return true;
         },
         false},
        {"a rest length changed after the set-up", 0,
         [](Model& m) {
             Edge* e = inner_crease(m);
             e->rest_length = e->pair->rest_length = 0.99 * e->rest_length;
             // With no step taken yet, the rows of the set-up would serve the first step; this
             // call makes the step rebuild them.
             conditions_changed(m);
             return true;
         },
         false},
        {"a switch that adds rows", 3,
         [](Model& m) {
             // No call announces the switch, so the step has to notice the changed option by
             // itself.
             m.option[Opt::planar] = true;
             return true;
         },
         false},
        {"a switch without rows on this sheet", 3,
         [](Model& m) {
             m.option[Opt::stitch] = false;
             return true;
         },
         false},
        {"a crease made flat", 3,
         [](Model& m) {
             Edge* e = inner_crease(m);
             e->type = e->pair->type = edge_flat;
             conditions_changed(m);
             return true;
         },
         false},
        {"two vertices welded: the same topology and unknowns, other columns", 3,
         [](Model& m) {
             Vert* a = test::vert_at(m, test::miura_index(4, 0, 0));
             Vert* b = test::vert_at(m, test::miura_index(4, 0, 2));
             if (a == nullptr || b == nullptr) return false;
             m.stitchlist.emplace_back(a, b).welded = true;
             // The weld must leave this count as it was, so a kept pattern cannot be judged
             // current by the number of unknowns alone; b now shares the columns of a.
             const uint64_t unknowns = m.n_var;
             set_constraints(m);
             return b->rep == a && b->id_var == a->id_var && m.n_var == unknowns;
         },
         true},
        {"an inner crease cut", 3,
         [](Model& m) {
             Edge* e = inner_crease(m);
             if (e == nullptr || !cut_edge(m, e)) return false;
             // The rest lengths are taken again after the cut and before the rows that read them
             // are rebuilt.
             take_rest_lengths(m);
             set_constraints(m);
             return true;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto kept = test::miura_ori(4, 4, 0.4);
        ASSERT_NE(kept, nullptr);
        simulation_mode(*kept);
        for (int k = 0; k < c.steps_before; ++k) {
            actuate_main_creases(*kept, 1.0);
            ASSERT_TRUE(kept->solver.step());
            clear_forces(*kept);
        }
        ASSERT_TRUE(c.edit(*kept));
        // The same state with nothing kept.
        Model fresh(*kept);
        // The copy is made after the edit, so both models start from the same positions and differ
        // only in what their solvers hold.
        fresh.solver.reset();
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE("step " + std::to_string(k));
            for (Model* m : {kept.get(), &fresh}) {
                // Step 2 drives the creases backwards, so the kept state also meets a reversed
                // motion.
                actuate_main_creases(*m, k == 2 ? -1.0 : 1.0);
                ASSERT_TRUE(m->solver.step());
                clear_forces(*m);
            }
            if (k == 0) {
                EXPECT_EQ(kept->solver.last_step_times.rows == 0, c.rows_kept);
                EXPECT_GT(fresh.solver.last_step_times.rows, 0);
            } else {
                // From the second step on only positions have changed, so rows are no longer
                // rebuilt at the start, whatever the edit was.
                EXPECT_EQ(kept->solver.last_step_times.rows, 0);
            }
            EXPECT_EQ(kept->solver.last_step_times.factorisations, 1);
            // Checked after each step, so a failure names the first one that diverges; it also
            // ends the whole test, leaving later cases unrun.
            ASSERT_TRUE(same_bits(position_bits(*kept), position_bits(fresh)));
        }
    }
}
