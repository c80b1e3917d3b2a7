// Edge-group glyphs sit on the side of the sheet that faces the viewer.
#include <gtest/gtest.h>

#include <cmath>

#include "core/constants.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/model_fixtures.h"
#include "view/edge_group_glyph.h"
#include "view/view_matrices.h"

using namespace plm;
using plm::test::half_edge;
using plm::test::Vec3;

namespace {

TEST(ViewDirection, PointsAtTheViewerThroughTheModelview) {
    for (double tilt : {0.0, 35.0, 90.0, 170.0}) {
        for (double azimuth : {0.0, 45.0, -120.0}) {
            ViewState v;
            v.tilt = tilt;
            v.azimuth = azimuth;
            v.center = {0.2, -0.1, 0};
            const ViewMatrices vm = setup_view_matrices(v, DiagramMode::folded_form, 1, 100, 100);
            const Vec3 d = view_direction(v);
            const Vec3 seen = transform_direction(vm.modelview, d);
            // In eye space the direction runs straight back toward the eye.
            EXPECT_NEAR(seen.x, 0, 1e-9);
            EXPECT_NEAR(seen.y, 0, 1e-9);
            EXPECT_NEAR(seen.z, (v.eye - v.center).abs(), 1e-9);
        }
    }
}

TEST(GroupGlyph, OnTheViewersSideOfTheSheet) {
    auto m = plm::test::flat_square_with_diagonal();
    Model::Edgegroup g;
    g.edges = {half_edge(*m, 0, 1), half_edge(*m, 2, 3)};
    ViewState front;
    const GroupGlyph a = edge_group_glyph(g, front);
    ASSERT_EQ(a.midpoints.size(), 2u);
    EXPECT_NEAR(a.point.x, 0.5, 1e-12);
    EXPECT_NEAR(a.point.y, 0.5, 1e-12);
    // rms distance of the midpoints (0.5, 0) and (0.5, 1) from their centre is 0.5.
    EXPECT_NEAR(a.point.z, 0.2 * 0.5, 1e-12);
    ViewState behind;
    behind.tilt = 180;
    EXPECT_NEAR(edge_group_glyph(g, behind).point.z, -0.1, 1e-12);
}

TEST(GroupGlyph, CancellingNormalsAreSafe) {
    // Facets back to back: the normals across the diagonal sum to zero.
    auto m = plm::test::flat_square_with_diagonal();
    plm::test::face_at(*m, 0)->normal = {0, 0, 1};
    plm::test::face_at(*m, 1)->normal = {0, 0, -1};
    Model::Edgegroup g;
    g.edges = {half_edge(*m, 0, 2), half_edge(*m, 2, 0)};
    const GroupGlyph glyph = edge_group_glyph(g, ViewState{});
    EXPECT_NEAR((glyph.point - Vec3(0.5, 0.5, 0)).abs(), 0, 1e-12);
}

TEST(GroupGlyph, MissingMemberIsReportedAndLeftOut) {
    auto m = plm::test::flat_square_with_diagonal();
    Model::Edgegroup g;
    g.edges = {half_edge(*m, 0, 1), nullptr};
    plm::test::ExpectAssert missing("edge != nullptr");
    EXPECT_EQ(edge_group_glyph(g, ViewState{}).midpoints.size(), 1u);
}

}  // namespace
