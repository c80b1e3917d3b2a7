#include "pattern/lattice_snap.h"

#include <cmath>
#include <vector>

#include "core/constants.h"
#include "core/messages.h"
#include "linalg/cgls.h"
#include "model/change.h"
#include "model/geometry.h"

namespace plm {

namespace {

using Column = std::array<double, 3>;

Matrix from_columns(const std::vector<Column>& columns) {
    Matrix D(3, columns.size());
    for (std::size_t j = 0; j < columns.size(); ++j)
        for (std::size_t i = 0; i < 3; ++i) D(i, j) = columns[j][i];
    return D;
}

// Six vertex axes of a regular icosahedron: every pair at cosine +-1/sqrt 5.
std::vector<Column> icosahedron_axes() {
    const double s5 = std::sqrt(5.0);
    const double p = std::sqrt((5 + s5) / 10), q = (5 - s5) / 10;
    const double u = std::sqrt((5 - s5) / 10), w = (5 + s5) / 10;
    const double z = 1 / s5;
    return {{0, -2 * z, z}, {-p, q, -z}, {-u, -w, -z}, {0, 0, 1}, {-p, -q, z}, {u, -w, -z}};
}

// Ten vertex axes of a regular dodecahedron: every pair at cosine +-sqrt 5 / 3
// or +-1/3. Two rings of five around the z axis.
std::vector<Column> dodecahedron_axes() {
    const double s5 = std::sqrt(5.0);
    const double h1 = std::sqrt((5 + 2 * s5) / 15), h2 = std::sqrt((5 - 2 * s5) / 15);
    const double r1 = std::sqrt(1 - h1 * h1), r2 = std::sqrt(1 - h2 * h2);
    auto at = [](double r, double degrees, double z) -> Column {
        const double t = degrees * pi / 180;
        return {r * std::cos(t), r * std::sin(t), z};
    };
    std::vector<Column> axes = {{0, r1, -h1}};
    for (double t : {-18.0, 54.0, 126.0, 198.0}) axes.push_back(at(r1, t, h1));
    for (double t : {234.0, 306.0}) axes.push_back(at(r2, t, -h2));
    axes.push_back(at(r2, -18, h2));
    for (double t : {18.0, 90.0}) axes.push_back(at(r2, t, -h2));
    return axes;
}

}  // namespace

Matrix lattice_directions(std::string_view name) {
    if (name == "Tetra(4D)") return from_columns({{1, 1, 1}, {-1, -1, 1}, {1, -1, -1}, {-1, 1, -1}});
    if (name == "Octa(6D)")
        return from_columns({{1, 1, 0}, {-1, 1, 0}, {0, 1, -1}, {0, -1, -1}, {1, 0, 1}, {-1, 0, 1}});
    if (name == "Dodeca(6D)") return from_columns(icosahedron_axes());
    if (name == "Icosa(10D)") return from_columns(dodecahedron_axes());
    return from_columns({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
}

double lattice_spacing(Model& m, int grids) {
    if (grids < 1) return 0;
    // The box as the positions stand now: a stale or never computed one would
    // give a wrong step, or an infinite one.
    update_bounding_boxes(m);
    if (m.bbox.empty()) return 0;
    const double s = (m.bbox.max - m.bbox.min).abs() / grids;
    return std::isfinite(s) && s > 0 ? s : 0;
}

std::string lattice_problem(Model& m, int grids) {
    if (grids < 1) return "k-D lattice: the number of grids must be at least 1";
    if (lattice_spacing(m, grids) == 0) return "k-D lattice: the model has no extent to divide into steps";
    return {};
}

bool snap_to_lattice(Model& m, int grids, std::string_view name) {
    const std::string problem = lattice_problem(m, grids);
    if (!problem.empty()) {
        message("%s\n", problem.c_str());
        return false;
    }
    const double s = lattice_spacing(m, grids);
    const Matrix D = lattice_directions(name);
    Vector c(D.col), p(3);
    for (Vert& v : m.vertlist) {
        for (std::size_t i = 0; i < 3; ++i) p[i] = v.pos(i);
        c.resize(D.col);
        // The directions span space: from 0 this is the least-norm expansion.
        solve_cgls(c, D, p, 1e-10, 3);
        for (double& cj : c.data) cj = std::floor(cj / s + 0.5) * s;
        multiply(p, D, c);
        v.pos = vector3dT<double>(p[0], p[1], p[2]);
    }
    positions_changed(m);
    for (Edge& e : m.edgelist) e.rest_length = e.length;
    // The rows read the rest lengths. They are rebuilt by whoever comes next
    // (the command with its switches, or the next step): at 10k vertices a
    // rebuild here would cost more than the snapping.
    conditions_changed(m);
    return true;
}

}  // namespace plm
