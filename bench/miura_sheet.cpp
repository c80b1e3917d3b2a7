#include "bench/miura_sheet.h"

#include "model/constraints/constraint_set.h"
#include "model/numbering.h"
#include "pattern/miura_ori.h"

namespace plm::bench {

std::unique_ptr<Model> miura(int n, int m, double fold) {
    auto model = std::make_unique<Model>();
    MiuraOri shape;
    shape.cells_i = n;
    shape.cells_j = m;
    shape.fold = fold;
    if (!build_miura_ori(*model, shape)) return nullptr;

    // The start-up switches: simulation mode with rigid edges, stitches, thin
    // corners and the step limiter on.
    model->option.fill(false);
    for (int k : {plm::ConstraintOptions::rigid_segment, plm::ConstraintOptions::lock_lengths,
                  plm::ConstraintOptions::stitch, plm::ConstraintOptions::avoid_thin,
                  plm::ConstraintOptions::step_limiter})
        model->option[k] = true;
    take_rest_lengths(*model);
    assign_ids(*model);
    set_constraints(*model);
    model->solver.limit_step = model->option[plm::ConstraintOptions::step_limiter];
    model->solver.max_iteration = model->max_num_iteration;
    return model;
}

}  // namespace plm::bench
