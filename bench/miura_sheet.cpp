/*
 * Builds ready-to-solve Miura sheets in one of two triangulations. Both paths fill the same shape,
 * build a model from it, return null if building fails, and otherwise finish with the same
 * settings step. The second path takes the polygons first and cuts each quad itself before the
 * model is built.
 */
#include "bench/miura_sheet.h"

#include "model/constraints/constraint_set.h"
#include "model/mesh_builder.h"
#include "model/numbering.h"
#include "pattern/miura_ori.h"

namespace plm::bench {

namespace {

MiuraOri shape_of(int n, int m, double fold) {
    MiuraOri shape;
    shape.cells_i = n;
    shape.cells_j = m;
    shape.fold = fold;
    return shape;
}

// The start-up switches: simulation mode with rigid edges, stitches, thin
// corners and the step limiter on.
void take_startup_settings(Model& model) {
    // Clearing every switch first means that only the five listed below end up on, whatever the
    // model's defaults are.
    model.option.fill(false);
    for (int k : {plm::ConstraintOptions::rigid_segment, plm::ConstraintOptions::lock_lengths,
                  plm::ConstraintOptions::stitch, plm::ConstraintOptions::avoid_thin,
                  plm::ConstraintOptions::step_limiter})
        model.option[k] = true;
    take_rest_lengths(model);
    assign_ids(model);
    set_constraints(model);
    // Copied from the option array, so this must come after the loop that sets it.
    model.solver.limit_step = model.option[plm::ConstraintOptions::step_limiter];
    model.solver.max_iteration = model.max_num_iteration;
}

// Each quad as two triangles over its shorter diagonal, which is flat.
PolygonMesh split_short_diagonals(const PolygonMesh& quads) {
    PolygonMesh out;
    out.positions = quads.positions;
    const auto& p = quads.positions;
    for (std::size_t f = 0; f < quads.faces.size(); ++f) {
        const auto& c = quads.faces[f];
        const auto& t = quads.side_types[f];
        // The offset s rotates the corner numbering so that the cut always runs from at(0) to
        // at(2). If diagonal 1-3 is shorter, s is 1 and the triangles are (1, 2, 3) and (3, 0, 1);
        // a tie keeps diagonal 0-2.
        const int s = (p[c[0]] - p[c[2]]).abs() <= (p[c[1]] - p[c[3]]).abs() ? 0 : 1;
        const auto at = [&](int k) { return c[static_cast<std::size_t>((s + k) % 4)]; };
        const auto type = [&](int k) { return t[static_cast<std::size_t>((s + k) % 4)]; };
        out.faces.push_back({at(0), at(1), at(2)});
        // Side type k belongs to the side from corner k to the next, so the closing side, the cut,
        // comes last.
        out.side_types.push_back({type(0), type(1), edge_flat});
        out.faces.push_back({at(2), at(3), at(0)});
        out.side_types.push_back({type(2), type(3), edge_flat});
    }
    return out;
}

}  // namespace

std::unique_ptr<Model> miura(int n, int m, double fold) {
    auto model = std::make_unique<Model>();
    if (!build_miura_ori(*model, shape_of(n, m, fold))) return nullptr;
    take_startup_settings(*model);
    return model;
}

std::unique_ptr<Model> miura_short_diagonals(int n, int m, double fold) {
    const PolygonMesh quads = miura_ori_polygons(shape_of(n, m, fold));
    // An empty polygon list counts as a refused shape.
    if (quads.faces.empty()) return nullptr;
    auto model = std::make_unique<Model>();
    if (!build_polygon_mesh(*model, split_short_diagonals(quads))) return nullptr;
    take_startup_settings(*model);
    return model;
}

}  // namespace plm::bench
