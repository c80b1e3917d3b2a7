/*
 * Turns the measures of a folded Miura-ori into a mesh. The shape is checked first, then its
 * pitches place the nodes row by row, each cell becomes a quad whose sides carry crease types, and
 * the mesh builder makes the model from those quads. The pitches are worked out without any checks
 * of their own, so the order matters.
 */
#include "pattern/miura_ori.h"

#include <cmath>
#include <vector>

namespace plm {

std::string miura_ori_problem(const MiuraOri& s) {
    if (s.cells_i < 1 || s.cells_j < 1) return "a Miura-ori needs at least one cell each way";
    if (!(std::isfinite(s.a) && s.a > 0 && std::isfinite(s.b) && s.b > 0))
        return "the cell sides must be positive";
    // The negated comparison refuses NaN as well, since NaN fails every comparison.
    if (!(s.alpha > 0 && s.alpha < pi / 2)) return "the corner angle must lie between 0 and 90 degrees";
    if (!(std::fabs(s.fold) < pi / 2)) return "the fold angle must lie between -90 and 90 degrees";
    // Vertex indices are size_t, but the counts must also fit the model's ints.
    if ((s.cells_i + 1.0) * (s.cells_j + 1.0) > 1e8) return "too many cells";
    return {};
}

MiuraSpacing miura_ori_spacing(const MiuraOri& s) {
    const double sf = std::sin(s.fold), cf = std::cos(s.fold), sa = std::sin(s.alpha), ta = std::tan(s.alpha);
    // Side lengths survive any fold: S² + V² = b² and H² + L² = a². Flat, with alpha 60 degrees
    // and a = b = 1, r is 2, giving S = 0.866, V = 0.5, L = 1, H = 0.
    const double r = std::sqrt(1 + cf * cf * ta * ta);
    MiuraSpacing p;
    p.H = s.a * sf * sa;
    p.L = s.a * std::sqrt(1 - sf * sf * sa * sa);
    p.S = s.b * cf * ta / r;
    p.V = s.b / r;
    return p;
}

PolygonMesh miura_ori_polygons(const MiuraOri& s) {
    PolygonMesh mesh;
    if (!miura_ori_problem(s).empty()) return mesh;
    const int n = s.cells_i, m = s.cells_j;
    const MiuraSpacing spacing = miura_ori_spacing(s);
    mesh.positions.reserve(static_cast<size_t>(n + 1) * static_cast<size_t>(m + 1));
    for (int j = 0; j <= m; ++j)
        for (int i = 0; i <= n; ++i) mesh.positions.push_back(miura_ori_node(spacing, i, j));

    auto id = [&](int i, int j) { return miura_ori_index(s, i, j); };
    // The segment along i on row j, and along j on column i.
    auto along_i = [](int j) { return j % 2 ? edge_mountain : edge_valley; };
    auto along_j = [](int i, int j) { return (i + j) % 2 ? edge_valley : edge_mountain; };
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i) {
            mesh.faces.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
            // Types follow the corner order. Two cells sharing a side derive its type from the
            // same node, so they agree.
            mesh.side_types.push_back({along_i(j), along_j(i + 1, j), along_i(j + 1), along_j(i, j)});
        }
    return mesh;
}

bool build_miura_ori(Model& m, const MiuraOri& shape, std::string* reason) {
    const std::string problem = miura_ori_problem(shape);
    if (!problem.empty()) {
        if (reason) *reason = problem;
        return false;
    }
    return build_polygon_mesh(m, miura_ori_polygons(shape), reason);
}

}  // namespace plm
