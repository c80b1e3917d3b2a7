#include "bench/miura_sheet.h"

#include <cmath>
#include <vector>

#include "model/constraints/constraint_set.h"
#include "model/import_repair.h"
#include "model/numbering.h"
#include "model/topology_edits.h"

namespace plm::bench {

namespace {
using Vec3 = vector3dT<double>;
}  // namespace

std::unique_ptr<Model> miura(int n, int m, double fold) {
    const double a = 1, b = 1, alpha = 1.0471975511965976;
    const double sf = std::sin(fold), cf = std::cos(fold), sa = std::sin(alpha), ta = std::tan(alpha);
    const double r = std::sqrt(1 + cf * cf * ta * ta);
    const double H = a * sf * sa, L = a * std::sqrt(1 - sf * sf * sa * sa);
    const double S = b * cf * ta / r, V = b / r;

    auto model = std::make_unique<Model>();
    std::vector<plm::Vert*> v;
    for (int j = 0; j <= m; ++j)
        for (int i = 0; i <= n; ++i) {
            const Vec3 p(i * S, j * L + (i % 2) * V, (j % 2) * H);
            v.push_back(&model->vertlist.emplace_back(p, p));
        }
    auto id = [n](int i, int j) { return j * (n + 1) + i; };
    // Type of the segment along i at row j, and along j at column i.
    auto along_i = [](int j) { return j % 2 ? plm::edge_mountain : plm::edge_valley; };
    auto along_j = [](int i, int j) { return (i + j) % 2 ? plm::edge_valley : plm::edge_mountain; };
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i) {
            // Half-edge k ends at corner k: sides (i,j)->(i+1,j), ->(i+1,j+1), ->(i,j+1), ->(i,j).
            add_face(*model, {v[id(i + 1, j)], v[id(i + 1, j + 1)], v[id(i, j + 1)], v[id(i, j)]},
                            {along_i(j), along_j(i + 1, j), along_i(j + 1), along_j(i, j)});
        }
    run_import_repair(*model);
    reset_after_load(*model);
    set_target_angles_from_type(*model);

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
