// The sheets the model tests stand on: linked correctly, and geometrically
// what their names claim.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "model/consistency.h"
#include "model/model.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/model_checks.h"
#include "tests/support/model_fixtures.h"

using namespace plm;

using plm::Edge;
using plm::Model;
using plm::Vert;
using plm::test::Sheet;
using plm::test::Vec3;

namespace {

using plm::test::distance;

// The half-edge conventions, checked by walking every link.
void expect_well_linked(Model& m) {
    // The null checks are ASSERTs because the lines after them follow the same links. A failed
    // ASSERT returns from this helper only, so the calling test still runs on.
    for (Edge& e : m.edgelist) {
        ASSERT_NE(e.pair, nullptr);
        ASSERT_NE(e.next, nullptr);
        ASSERT_NE(e.prev, nullptr);
        EXPECT_EQ(e.pair->pair, &e);
        EXPECT_EQ(e.next->prev, &e);
        EXPECT_EQ(e.prev->next, &e);
        EXPECT_EQ(e.next->pair->vert, e.vert);  // next starts at the head
        EXPECT_EQ(e.next->face, e.face);
        EXPECT_EQ(e.type, e.pair->type);
        // The flag is a property of the whole edge: both halves carry it as soon as either one
        // lacks a facet.
        EXPECT_EQ(e.boundary, e.face == nullptr || e.pair->face == nullptr);
        if (e.face == nullptr) {
            // An edge without a facet on either side must not exist.
            EXPECT_NE(e.pair->face, nullptr);
        }
    }
    // A vertex lists the half-edges leaving it. Since vert is a half-edge's head, the vertex is
    // found as the head of the pair.
    for (Vert& v : m.vertlist)
        for (Edge* o : v.edge) EXPECT_EQ(o->pair->vert, &v);
    plm::test::expect_all_pointers_owned(m);
}

}  // namespace

TEST(FixtureBuilder, PolygonsBecomeFansJoinedByFlatEdges) {
    // A pentagon and a square sharing the side 1-2.
    auto m = plm::test::build_model({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 3, 0}, {0, 2, 0}, {4, 0, 0}, {4, 2, 0}},
                                   {{0, 1, 2, 3, 4}, {1, 5, 6, 2}}, {{{1, 2}, plm::edge_valley}});
    expect_well_linked(*m);
    // Each polygon with n corners gives n - 2 triangles: 3 from the pentagon and 2 from the
    // square.
    EXPECT_EQ(m->facelist.size(), 5u);
    // Fans start at a polygon's first corner, so the pentagon is split along 0-2 and 0-3 and the
    // square (1, 5, 6, 2) along 1-6.
    EXPECT_EQ(plm::test::half_edge(*m, 0, 2)->type, plm::edge_flat);
    EXPECT_EQ(plm::test::half_edge(*m, 0, 3)->type, plm::edge_flat);
    EXPECT_EQ(plm::test::half_edge(*m, 1, 6)->type, plm::edge_flat);
    // The type was requested for 1-2 and is read here from the opposite half.
    EXPECT_EQ(plm::test::half_edge(*m, 2, 1)->type, plm::edge_valley);
    // A polygon side with no entry in the crease table stays unassigned.
    EXPECT_EQ(plm::test::half_edge(*m, 3, 4)->type, plm::edge_unassigned);
    // One boundary loop of the seven outer sides.
    ASSERT_EQ(m->perimloops.size(), 1u);
    // 5 + 4 sides, less the shared side counted in both polygons: 9 - 2 = 7.
    EXPECT_EQ(m->perimloops.front().size(), 7u);
    EXPECT_EQ(m->n_vert_in, 0u);
    EXPECT_TRUE(check_consistency(*m));
}

TEST(FixtureBuilder, BoundaryLoopsTurnAroundATouchingVertex) {
    // Two triangles that share only vertex 0: the boundary passes it twice.
    auto m = plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}}, {{0, 1, 2}, {0, 3, 4}});
    expect_well_linked(*m);
    for (Edge& e : m->edgelist)
        if (e.face == nullptr) {
            EXPECT_EQ(e.next->face, nullptr);
        }
    // Each triangle keeps a loop of its own; linking across vertex 0 the wrong way would merge
    // them into one loop of six sides.
    EXPECT_EQ(m->perimloops.size(), 2u);
}

TEST(FixtureBuilder, MalformedInputThrows) {
    const std::vector<Vec3> pos = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const std::vector<std::vector<std::vector<int>>> table = {
        {{0, 1}},                  // two corners
        {{0, 1, 7}},               // index out of range
        {{0, 1, 1}},               // repeated corner
        {{0, 1, 2}, {0, 1, 3}},    // side 0->1 used twice: inconsistent orientation
    };
    // Each row is a complete face list, so every defect is tried on its own against the same four
    // points.
    for (const auto& faces : table) EXPECT_THROW(plm::test::build_model(pos, faces), std::invalid_argument);
}

TEST(FixtureSheets, StandardSheetsAreConsistent) {
    std::vector<std::unique_ptr<Model>> sheets;
    // The order matters: the checks below pick the Miura sheet by index 3 and the tetrahedron as
    // the last entry.
    sheets.push_back(plm::test::flat_square_with_diagonal());
    sheets.push_back(plm::test::folded_square(1.0));
    sheets.push_back(plm::test::degree4_vertex(0.4));
    sheets.push_back(plm::test::miura_ori(3, 2, 0.5));
    sheets.push_back(plm::test::tetrahedron());
    for (auto& m : sheets) {
        expect_well_linked(*m);
        EXPECT_TRUE(check_consistency(*m));
    }
    auto& tetra = *sheets.back();
    EXPECT_TRUE(tetra.perimloops.empty());
    EXPECT_EQ(tetra.n_vert_in, 4u);
    // Edges are counted once, not per half: a closed tetrahedron has 6 edges from 12 half-edges,
    // and all of them are interior.
    EXPECT_EQ(tetra.n_edge_all, 6u);
    EXPECT_EQ(tetra.n_edge_in, 6u);
    auto& miura = *sheets[3];
    // 3 x 2 cells have 4 x 3 = 12 vertices, of which 2 x 1 are interior, and 6 quads split into 12
    // triangles.
    EXPECT_EQ(miura.n_vert_all, 12u);
    EXPECT_EQ(miura.n_vert_in, 2u);
    EXPECT_EQ(miura.n_face_all, 12u);
}

TEST(FixtureSheets, FoldedSquareHasTheRequestedDiagonalFold) {
    for (double fold : {0.0, 0.5, M_PI / 2, 2.5, -1.0}) {
        const Sheet s = plm::test::square_with_diagonal_sheet(fold);
        // Vertex 3 turns about the diagonal 0-2, so its two sides keep unit length at any fold.
        EXPECT_NEAR(distance(s.pos[3], s.pos[0]), 1.0, 1e-14);
        EXPECT_NEAR(distance(s.pos[3], s.pos[2]), 1.0, 1e-14);
        auto m = plm::test::build_model(s);
        Edge* diagonal = plm::test::half_edge(*m, 0, 2);
        EXPECT_NEAR(diagonal->fold_angle, fold, 1e-12) << fold;
        // Both halves store the same signed angle; the sign does not turn with the direction of
        // the half-edge.
        EXPECT_NEAR(diagonal->pair->fold_angle, fold, 1e-12) << fold;
    }
}

TEST(FixtureSheets, DegreeFourVertexKeepsItsSectorsAndPairsItsFolds) {
    // Folding must not distort the facets, so the flat sheet supplies the reference sector angles.
    const Sheet flat = plm::test::degree4_vertex_sheet(0);
    for (double fold : {0.0, 0.3, 0.8, 1.2}) {
        const Sheet s = plm::test::degree4_vertex_sheet(fold);
        double sum = 0;
        for (int k = 1; k <= 4; ++k) {
            // Next ring vertex, wrapping 4 back to 1.
            const int n = k % 4 + 1;
            const Vec3 u = s.pos[k] - s.pos[0], w = s.pos[n] - s.pos[0];
            const Vec3 fu = flat.pos[k] - flat.pos[0], fw = flat.pos[n] - flat.pos[0];
            const double sector = std::acos(u.dot(w) / (u.abs() * w.abs()));
            EXPECT_NEAR(sector, std::acos(fu.dot(fw) / (fu.abs() * fw.abs())), 1e-12);
            sum += sector;
        }
        // Sectors that fill a full turn mean the folded vertex can still be laid flat.
        EXPECT_NEAR(sum, 2 * M_PI, 1e-12);

        auto m = plm::test::build_model(s);
        auto fold_of = [&](int k) { return plm::test::half_edge(*m, 0, k)->fold_angle; };
        EXPECT_NEAR(fold_of(1), fold_of(3), 1e-10);   // the zigzag creases fold alike
        EXPECT_NEAR(fold_of(2), -fold_of(4), 1e-10);  // the straight line: mountain and valley
        // The flat case has no fold directions, so strict signs are required only once the sheet
        // is folded: creases 1, 2 and 3 are mountains (negative), 4 is the valley.
        if (fold > 0) {
            EXPECT_LT(fold_of(1), 0);
            EXPECT_LT(fold_of(2), 0);
            EXPECT_GT(fold_of(4), 0);
        }
    }
}
