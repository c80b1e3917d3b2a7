// The Miura-ori generator: the sheet folds rigidly, its creases agree with
// the folded shape, every interior vertex is flat-foldable, and the built
// model is a sound mesh of triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/constants.h"
#include "model/consistency.h"
#include "model/model.h"
#include "pattern/miura_ori.h"
#include "tests/support/model_checks.h"

using namespace plm;

namespace {

using plm::test::distance;

using Vec3 = vector3dT<double>;

// The result is kept in a variable and checked only after the capture has ended, so a failure
// message is not swallowed with the build's output. EXPECT is used because GoogleTest's fatal
// ASSERT works only in functions returning void.
std::unique_ptr<Model> built(const MiuraOri& shape) {
    auto m = std::make_unique<Model>();
    testing::internal::CaptureStdout();
    const bool ok = build_miura_ori(*m, shape);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok);
    return m;
}

struct Shape {
    double a, b, alpha;
};
// Besides the regular cell, one shape has the longer side along a and one along b, so swapped
// sides would show.
const Shape shapes[] = {{1, 1, pi / 3}, {1.5, 0.7, 1.2}, {0.8, 1.3, 0.5}};

TEST(MiuraOri, CellsFoldRigidlyWithTheRequestedShape) {
    for (const Shape& shape : shapes)
        for (double fold : {0.2, 0.7, 1.3}) {
            SCOPED_TRACE(fold);
            // Both meshes use the same cell counts, so an index refers to the same corner in
            // either and distances can be compared pairwise.
            const PolygonMesh flat = miura_ori_polygons({3, 4, 0, shape.a, shape.b, shape.alpha});
            const PolygonMesh folded = miura_ori_polygons({3, 4, fold, shape.a, shape.b, shape.alpha});
            ASSERT_EQ(flat.faces.size(), 12u);
            // Sides alone would not prove rigidity, since a quadrilateral can shear or bend with
            // its sides unchanged. Keeping both diagonals fixes all six distances between the
            // corners and so also keeps the cell plane. The four turns of k visit each side once
            // and each diagonal twice.
            for (const auto& quad : flat.faces)
                for (size_t k = 0; k < 4; ++k) {
                    const size_t p = quad[k], q = quad[(k + 1) % 4], r = quad[(k + 2) % 4];
                    // Sides and both diagonals keep their flat lengths: each cell is rigid.
                    EXPECT_NEAR(distance(folded.positions[p], folded.positions[q]),
                                distance(flat.positions[p], flat.positions[q]), 1e-12);
                    EXPECT_NEAR(distance(folded.positions[p], folded.positions[r]),
                                distance(flat.positions[p], flat.positions[r]), 1e-12);
                }
            // The flat sheet is flat and has the requested cell.
            for (const Vec3& p : flat.positions) EXPECT_EQ(p.z, 0.0);
            // Only the cell counts matter for indexing. The neighbour at (1, 0) lies one side b
            // away from corner (0, 0), the one at (0, 1) one side a.
            const MiuraOri any{3, 4};
            const Vec3 o = flat.positions[0], u = flat.positions[miura_ori_index(any, 1, 0)],
                       w = flat.positions[miura_ori_index(any, 0, 1)];
            EXPECT_NEAR(distance(o, u), shape.b, 1e-12);
            EXPECT_NEAR(distance(o, w), shape.a, 1e-12);
            EXPECT_NEAR(std::acos((u - o).dot(w - o) / ((u - o).abs() * (w - o).abs())), shape.alpha, 1e-12);
            // Every facet makes the fold angle with the xy plane.
            for (const auto& quad : folded.faces) {
                // The normal comes from the two sides meeting at corner 0. Its z part over its
                // length is the cosine of the angle with the xy plane, and the absolute value is
                // taken so that the facet's orientation does not matter.
                const Vec3 n = (folded.positions[quad[1]] - folded.positions[quad[0]])
                                   .cross(folded.positions[quad[3]] - folded.positions[quad[0]]);
                EXPECT_NEAR(std::fabs(n.z) / n.abs(), std::cos(fold), 1e-12);
            }
        }
}

TEST(MiuraOri, BuiltSheetIsSoundAndItsCreasesAgreeWithTheFold) {
    for (const Shape& shape : shapes)
        for (double fold : {0.2, 0.7, 1.3}) {
            SCOPED_TRACE(fold);
            const MiuraOri s{3, 4, fold, shape.a, shape.b, shape.alpha};
            auto m = built(s);
            // 3 by 4 cells have 4 * 5 = 20 corners. Each of the 12 cells is cut by one diagonal,
            // giving 24 triangles and 12 flat edges.
            EXPECT_EQ(m->vertlist.size(), 20u);
            EXPECT_EQ(m->facelist.size(), 24u);  // each cell split in two
            for (const Face& f : m->facelist) EXPECT_EQ(plm::test::loop_length(f.edge), 3);
            EXPECT_EQ(plm::test::count_type(*m, plm::edge_flat), 12u);
            EXPECT_EQ(m->perimloops.size(), 1u);
            plm::test::expect_sound(*m);
            // The built positions are the polygons' own.
            const PolygonMesh mesh = miura_ori_polygons(s);
            size_t k = 0;
            // Exact equality also fixes the order: the vertex list follows the polygons' positions
            // index by index.
            for (const Vert& v : m->vertlist) EXPECT_EQ(v.pos, mesh.positions[k++]);
            for (const Edge& e : m->edgelist) {
                EXPECT_EQ(e.rest_length, e.length);
                // A boundary edge has a facet on one side only, so there is no fold to compare.
                if (e.boundary) continue;
                if (e.type == plm::edge_mountain) {
                    // Mountains fold to negative angles and valleys to positive ones. The margin
                    // of 1e-6 keeps a fold lost to zero from passing on rounding noise, and the
                    // target is the fully folded angle of the same sign.
                    EXPECT_LT(e.fold_angle, -1e-6);
                    EXPECT_EQ(e.target_fold_angle, -pi);
                } else if (e.type == plm::edge_valley) {
                    EXPECT_GT(e.fold_angle, 1e-6);
                    EXPECT_EQ(e.target_fold_angle, pi);
                } else {
                    EXPECT_EQ(e.type, plm::edge_flat);
                    // The diagonal lies within a plane cell, so its fold is zero up to rounding,
                    // at any fold of the sheet.
                    EXPECT_NEAR(e.fold_angle, 0, 1e-10);
                }
            }
        }
}

TEST(MiuraOri, InteriorVerticesAreFlatFoldable) {
    // Fold 0 leaves the sheet flat, yet the creases still have their mountain and valley types,
    // which the counts below rely on.
    auto m = built({4, 4, 0});
    int interior = 0;
    for (const Vert& v : m->vertlist) {
        if (v.boundary) continue;
        ++interior;
        int mountains = 0, valleys = 0;
        for (const Edge* o : v.edge) {
            mountains += o->type == plm::edge_mountain;
            valleys += o->type == plm::edge_valley;
        }
        // This is Maekawa's condition for a vertex that folds flat. The flat diagonals count in
        // neither sum, so only the four real creases matter: 3 - 1 = 2.
        EXPECT_EQ(std::abs(mountains - valleys), 2);  // three of one kind, one of the other
        EXPECT_NEAR(v.defect, 0, 1e-12);
        EXPECT_NEAR(v.alt_sum, 0, 1e-12);  // Kawasaki: alternate sector sums agree
        EXPECT_NEAR(v.defect_target, 0, 1e-12);  // no supplementary creases
    }
    // 4 by 4 cells have 5 * 5 = 25 corners, 16 of them on the border. The count also guards
    // against the loop having skipped every vertex.
    EXPECT_EQ(interior, 9);
}

TEST(MiuraOri, ShapesThatCannotBeBuiltAreRefused) {
    struct Case {
        const char* name;
        MiuraOri shape;
        const char* why;
    };
    // The limits themselves are refused: a corner angle of exactly pi / 2 and a fold of exactly pi
    // / 2. NaN gets its own rows because every ordered comparison with it is false, so a check for
    // values out of range would let it through.
    const Case cases[] = {
        {"no cells along x", {0, 3}, "at least one cell"},
        {"negative cells along y", {3, -1}, "at least one cell"},
        {"zero side", {2, 2, 0, 0, 1}, "sides must be positive"},
        {"NaN side", {2, 2, 0, 1, std::nan("")}, "sides must be positive"},
        {"right corner angle", {2, 2, 0, 1, 1, pi / 2}, "corner angle"},
        {"negative corner angle", {2, 2, 0, 1, 1, -0.3}, "corner angle"},
        {"fully folded", {2, 2, pi / 2}, "fold angle"},
        {"NaN fold", {2, 2, std::nan("")}, "fold angle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(miura_ori_problem(c.shape).find(c.why), std::string::npos) << miura_ori_problem(c.shape);
        // The polygon function has no error result, so an empty face list is how it signals a
        // refused shape.
        EXPECT_TRUE(miura_ori_polygons(c.shape).faces.empty());
        Model m;
        std::string reason;
        EXPECT_FALSE(build_miura_ori(m, c.shape, &reason));
        // Both functions must give the same reason, and the model passed in has to stay empty, so
        // the shape is refused before anything is added.
        EXPECT_EQ(reason, miura_ori_problem(c.shape));
        EXPECT_TRUE(m.vertlist.empty());
        EXPECT_TRUE(m.edgelist.empty());
    }
}

}  // namespace
