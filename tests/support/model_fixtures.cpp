/*
 * Builds small models for tests from vertex positions, corner lists and crease types. The sheet
 * functions only fill in a Sheet; build_model checks it, cuts its facets into triangles and passes
 * them to the mesh builder. polygon_model takes another path and drives MeshBuilder itself,
 * keeping one facet whole. Input that cannot be built as given throws std::invalid_argument,
 * whereas the lookups at the end return null for an index out of range.
 */
#include "tests/support/model_fixtures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "model/boundary.h"
#include "model/geometry.h"
#include "model/mesh_builder.h"
#include "model/numbering.h"
#include "model/ownership.h"
#include "pattern/miura_ori.h"

using namespace plm;

namespace plm::test {

namespace {

using plm::Edge;
using plm::Face;
using plm::Model;
using plm::Vert;

// Crease types are looked up under the smaller index first, so an entry keyed {2, 0} would not be
// found.
std::pair<int, int> key_of(int a, int b) { return {std::min(a, b), std::max(a, b)}; }

}  // namespace

std::unique_ptr<Model> build_model(const std::vector<Vec3>& pos, const std::vector<std::vector<int>>& faces,
                                   const CreaseTypes& crease_types) {
    // A sheet a test means to be sound: refuse what the builder would repair.
    const int nv = static_cast<int>(pos.size());
    std::set<std::pair<int, int>> sides;
    for (const auto& poly : faces) {
        if (poly.size() < 3) throw std::invalid_argument("facet with fewer than three corners");
        for (size_t k = 0; k < poly.size(); ++k) {
            const int tail = poly[k], head = poly[(k + 1) % poly.size()];
            if (tail < 0 || tail >= nv) throw std::invalid_argument("vertex index out of range");
            if (std::count(poly.begin(), poly.end(), tail) > 1) throw std::invalid_argument("facet repeats a corner");
            // Two facets sharing an edge must run along it in opposite directions, such as 0 to 2
            // and 2 to 0. A repeated direction means that one facet is turned over or that a third
            // one uses the edge.
            if (!sides.insert({tail, head}).second) throw std::invalid_argument("directed side used twice");
        }
    }

    PolygonMesh mesh;
    mesh.positions = pos;
    auto type_of = [&](int a, int b) {
        const auto it = crease_types.find(key_of(a, b));
        return it == crease_types.end() ? plm::edge_unassigned : it->second;
    };
    for (const auto& poly : faces) {
        // The fan from the first corner, so that tests know the diagonals.
        for (size_t k = 1; k + 1 < poly.size(); ++k) {
            const int a = poly[0], b = poly[k], c = poly[k + 1];
            mesh.faces.push_back({size_t(a), size_t(b), size_t(c)});
            // Only sides of the original facet take a listed type; fan diagonals are flat. Corners
            // 0, 1, 2, 3 give triangle 0, 1, 2 with 2-0 flat and triangle 0, 2, 3 with 0-2 flat. A
            // triangle meets both end conditions at k = 1 and keeps all three of its own types.
            mesh.side_types.push_back({k == 1 ? type_of(a, b) : plm::edge_flat, type_of(b, c),
                                       k + 2 == poly.size() ? type_of(c, a) : plm::edge_flat});
        }
    }

    auto model = std::make_unique<Model>();
    std::string reason;
    if (!build_polygon_mesh(*model, mesh, &reason)) throw std::invalid_argument(reason);
    return model;
}

std::unique_ptr<Model> build_model(const Sheet& sheet) {
    return build_model(sheet.pos, sheet.faces, sheet.types);
}

Sheet square_with_diagonal_sheet(double fold, int diagonal_type) {
    // Vertex 3 turned about the diagonal through the origin: its component
    // along the axis stays, the rest rotates towards +z (valley side).
    const double h = 0.5;
    // At fold 0 this is (0, 1, 0), the flat corner. At a quarter turn it is (0.5, 0.5, 0.707),
    // straight above the middle of the diagonal. Its distance from that middle stays at 0.707
    // throughout.
    const Vec3 corner3(h - h * std::cos(fold), h + h * std::cos(fold), std::sqrt(2.0) * h * std::sin(fold));
    Sheet s;
    s.pos = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, corner3};
    s.faces = {{0, 1, 2}, {0, 2, 3}};
    s.types = {{{0, 2}, diagonal_type}};
    return s;
}

std::unique_ptr<Model> flat_square_with_diagonal(int diagonal_type) {
    return build_model(square_with_diagonal_sheet(0, diagonal_type));
}

std::unique_ptr<Model> folded_square(double fold, int diagonal_type) {
    return build_model(square_with_diagonal_sheet(fold, diagonal_type));
}

Sheet miura_ori_sheet(int n, int m, double fold, double a, double b, double alpha) {
    const plm::MiuraOri shape{n, m, fold, a, b, alpha};
    const std::string problem = plm::miura_ori_problem(shape);
    if (!problem.empty()) throw std::invalid_argument(problem);
    const PolygonMesh mesh = plm::miura_ori_polygons(shape);
    Sheet s;
    s.pos = mesh.positions;
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        const auto& quad = mesh.faces[f];
        s.faces.emplace_back(quad.begin(), quad.end());
        // A side shared by two quads is written twice under one sorted key, and the later quad's
        // type stays.
        for (size_t k = 0; k < quad.size(); ++k)
            s.types[key_of(int(quad[k]), int(quad[(k + 1) % quad.size()]))] = mesh.side_types[f][k];
    }
    return s;
}

std::unique_ptr<Model> miura_ori(int n, int m, double fold, double a, double b, double alpha) {
    return build_model(miura_ori_sheet(n, m, fold, a, b, alpha));
}

Sheet degree4_vertex_sheet(double fold) {
    const Sheet grid = miura_ori_sheet(2, 2, fold);
    // The middle vertex comes first and its four neighbours follow in turn around it, since the
    // facets below join consecutive entries.
    const int picked[5] = {miura_index(2, 1, 1), miura_index(2, 2, 1), miura_index(2, 1, 2),
                           miura_index(2, 0, 1), miura_index(2, 1, 0)};
    Sheet s;
    for (int k = 0; k < 5; ++k) s.pos.push_back(grid.pos[picked[k]]);
    for (int k = 1; k <= 4; ++k) {
        // Wraps from the last neighbour to the first: k = 4 gives 1, which closes the ring of four
        // triangles.
        const int next = k % 4 + 1;
        s.faces.push_back({0, k, next});
        // Only the four spokes get a type, taken from the grid; the rim sides have no entry and
        // become unassigned in build_model.
        s.types[key_of(0, k)] = grid.types.at(key_of(picked[0], picked[k]));
    }
    return s;
}

std::unique_ptr<Model> degree4_vertex(double fold) { return build_model(degree4_vertex_sheet(fold)); }

Sheet tetrahedron_sheet() {
    Sheet s;
    s.pos = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The corner orders make all normals point outwards, and each of the six edges is used once in
    // each direction, so the surface has no border.
    s.faces = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) s.types[{a, b}] = plm::edge_mountain;
    return s;
}

std::unique_ptr<Model> tetrahedron() { return build_model(tetrahedron_sheet()); }

Sheet pinched_squares_sheet() {
    Sheet s;
    s.pos = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}};
    // The two squares have only vertex 2 in common and no edge, so the border touches itself
    // there.
    s.faces = {{0, 1, 2}, {0, 2, 3}, {2, 4, 5}, {2, 5, 6}};
    return s;
}

bool tangle_boundary_loops(Vert& v) {
    // Collects the border half-edges that end at v, as the twins of its outgoing ones. Twins must
    // already exist, because pair is followed without a test.
    std::vector<Edge*> in;
    for (Edge* o : v.edge)
        if (o->pair->face == nullptr) in.push_back(o->pair);
    // With fewer than two there is nothing to exchange, and the model is left as it was.
    if (in.size() < 2) return false;
    Edge* n0 = in[0]->next;
    Edge* n1 = in[1]->next;
    // Exchanges the successors of two border half-edges. next and prev still agree at each link,
    // so only the division into loops changes: two loops join into one, or one splits in two.
    in[0]->next = n1;
    n1->prev = in[0];
    in[1]->next = n0;
    n0->prev = in[1];
    return true;
}

std::unique_ptr<Model> polygon_model(const std::vector<Vec3>& pts, bool fresh) {
    // The builder's facet loop and its border twins, without the rest of the
    // repair, so that the polygon stays whole (and, fresh, has no geometry).
    auto m = std::make_unique<Model>();
    MeshBuilder b(*m);
    const size_t n = pts.size();
    std::vector<size_t> corners;
    for (size_t i = 0; i < n; ++i) {
        b.add_vertex(pts[i]);
        // Four points give the order 3, 0, 1, 2. Adding n before taking 1 away keeps the unsigned
        // index from wrapping at i = 0.
        corners.push_back((i + n - 1) % n);  // the facet's edge ends at the first corner
    }
    b.add_face(corners);
    if (!b.error().empty()) throw std::invalid_argument(b.error());
    if (m->facelist.size() != 1) throw std::invalid_argument("the corners make no simple polygon");
    close_boundary(*m);
    build_perimeter_loops(*m);
    // A fresh model skips this step but still gets its ids below.
    if (!fresh) update_all(*m);
    assign_ids(*m);
    return m;
}

Vert* vert_at(Model& model, int index) {
    if (index < 0 || index >= static_cast<int>(model.vertlist.size())) return nullptr;
    // Walks from the front of the list, so an index means the current list position and shifts
    // when earlier elements are removed.
    return &*std::next(model.vertlist.begin(), index);
}

Face* face_at(Model& model, int index) {
    if (index < 0 || index >= static_cast<int>(model.facelist.size())) return nullptr;
    return &*std::next(model.facelist.begin(), index);
}

Edge* half_edge(Model& model, int tail, int head) {
    Vert* t = vert_at(model, tail);
    Vert* h = vert_at(model, head);
    if (t == nullptr || h == nullptr) return nullptr;
    // Only half-edges leaving the tail are searched, so (0, 2) and (2, 0) give the two different
    // halves of an edge. Null means a bad index or no such edge.
    for (Edge* o : t->edge)
        if (o != nullptr && o->vert == h) return o;
    return nullptr;
}

::testing::AssertionResult all_pointers_owned(const Model& model) {
    // An empty text means that nothing was found; otherwise the text becomes the failure message.
    const std::string unowned = plm::unowned_pointers(model);
    if (unowned.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << unowned;
}

}  // namespace plm::test
