/*
 * Builds small surfaces with known crease counts and measures finished models. Most builders
 * return a plain Sheet, which a caller can vary before build_model makes a model of it; the fan
 * variants start from crease_fan_sheet and change one position or some crease types. quad_cube
 * drives the mesh builder itself, since build_model would split its facets into triangles.
 */
#include "tests/support/model_surfaces.h"

#include <cmath>
#include <memory>
#include <stdexcept>

#include "model/change.h"
#include "model/mesh_builder.h"
#include "tests/support/message_capture.h"
#include "tests/support/model_checks.h"

namespace plm::test {

Sheet regular_tetrahedron_sheet() {
    Sheet s;
    s.pos = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    s.faces = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
    return s;
}

Sheet crease_fan_sheet() {
    Sheet s;
    s.pos = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    s.faces = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}};
    return s;
}

Sheet folded_fan_sheet() {
    Sheet s = crease_fan_sheet();
    // Vertex 2 now coincides with vertex 4, so the two facets at 2 face -z and the two at 4 face
    // +z.
    s.pos[2] = {0, -1, 0};
    return s;
}

Sheet single_crease_fan_sheet() {
    Sheet s = crease_fan_sheet();
    for (int k = 2; k <= 4; ++k) s.types[{0, k}] = plm::edge_flat;
    return s;
}

Sheet pillow_sheet() {
    Sheet s;
    s.pos = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The second triangle runs the other way round, as build_model refuses a directed side used
    // twice.
    s.faces = {{0, 1, 2}, {0, 2, 1}};
    return s;
}

Sheet two_crease_fan_sheet(bool opposite) {
    Sheet s = crease_fan_sheet();
    // With opposite, spokes 0-2 and 0-4 turn flat and 0-3 keeps no entry, so stays a crease.
    for (int k = 2; k <= 4; ++k)
        if (k != (opposite ? 3 : 2)) s.types[{0, k}] = plm::edge_flat;
    return s;
}

vector3dT<double> quad_cube_corner(int k) { return {double(k & 1), double((k >> 1) & 1), double((k >> 2) & 1)}; }

std::unique_ptr<plm::Model> quad_cube() {
    auto m = std::make_unique<plm::Model>();
    MessageCapture quiet;
    plm::MeshBuilder b(*m);
    for (int k = 0; k < 8; ++k) b.add_vertex(quad_cube_corner(k));
    for (const std::vector<size_t>& f : std::vector<std::vector<size_t>>{
             {0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}})
        b.add_face(f);
    // The repair must succeed before topology_changed runs; a split facet would raise the count
    // above six.
    if (!b.repair() || !plm::topology_changed(*m) || m->facelist.size() != 6)
        throw std::logic_error("the quadrilateral cube did not build");
    return m;
}

Sheet reordered(const Sheet& s, const std::vector<int>& order) {
    std::vector<int> index_of(order.size());
    // Inverts order, which must be a permutation: {2, 0, 1} gives index_of {1, 2, 0}, so crease
    // key {0, 2} becomes {0, 1}.
    for (size_t k = 0; k < order.size(); ++k) index_of[size_t(order[k])] = int(k);
    Sheet r;
    for (int old : order) r.pos.push_back(s.pos[size_t(old)]);
    for (const auto& f : s.faces) {
        std::vector<int> g;
        for (int v : f) g.push_back(index_of[size_t(v)]);
        r.faces.push_back(g);
    }
    for (const auto& [key, type] : s.types) {
        const int a = index_of[size_t(key.first)], b = index_of[size_t(key.second)];
        // Renumbering can swap which index is smaller, and keys need the smaller first.
        r.types[{std::min(a, b), std::max(a, b)}] = type;
    }
    return r;
}

long euler_characteristic(const plm::Model& m) {
    // An edge is two half-edges in edgelist; the flat fan gives 5 - 8 + 4 = 1.
    return long(m.vertlist.size()) - long(m.edgelist.size() / 2) + long(m.facelist.size());
}

bool all_triangles(const plm::Model& m) {
    for (const plm::Face& f : m.facelist)
        if (loop_length(f.edge) != 3) return false;
    return true;
}

bool positions_finite(const plm::Model& m) {
    for (const auto* list : {&m.vertlist, &m.refvertlist})
        for (const plm::Vert& v : *list)
            if (!finite(v.pos)) return false;
    return true;
}

size_t vertices_at(const plm::Model& m, const vector3dT<double>& p, double tol) {
    size_t n = 0;
    for (const plm::Vert& v : m.vertlist) n += (v.pos - p).abs() <= tol;
    return n;
}

}  // namespace plm::test
