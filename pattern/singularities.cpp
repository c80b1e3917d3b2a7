#include "pattern/singularities.h"

#include <cmath>
#include <cstddef>

#include "core/messages.h"
#include "model/constraints/constraint_set.h"
#include "model/forces.h"
#include "model/geometry.h"

namespace plm {

namespace {

constexpr int max_rounds = 16;
constexpr double settled_residual = 0.01;

void refresh(Model& m) {
    clear_forces(m);
    adapt_mesh(m);
    update_all(m);
    set_constraints(m);
}

}  // namespace

SolveRun reduce_singularities(Model& m, std::uint64_t keep) {
    SolveRun run;
    run.ok = true;
    // The defects and normals read below as the positions stand (this also
    // numbers the elements).
    update_all(m);
    for (Vert& v : m.vertlist) {
        v.non_dev = !v.boundary;
        v.target_pos = v.pos;
        v.target_normal = v.normal;
        v.target_weight_n = 1.0;
        v.target_weight_t = 0.3;
    }
    for (;;) {
        // The singular vertices, in list order: interior and still exempt.
        std::size_t count = 0;
        Vert* nearest = nullptr;
        for (Vert& v : m.vertlist) {
            if (v.boundary || !v.non_dev) continue;
            ++count;
            if (nearest == nullptr || std::fabs(v.defect) < std::fabs(nearest->defect)) nearest = &v;
        }
        if (count <= keep) break;
        message("%zu, ", count);
        nearest->non_dev = false;
        ++run.taken;
        if (nearest->defect == 0) continue;
        // The residual is that of the step just run: the last one left by
        // earlier work says nothing about the vertex just constrained.
        for (int round = 0; round < max_rounds; ++round) {
            refresh(m);
            m.solver.step();
            ++run.steps;
            add_step_times(run.times, m.solver.last_step_times);
            if (m.solver.residual_norm2 < settled_residual) break;
        }
    }
    refresh(m);
    return run;
}

}  // namespace plm
