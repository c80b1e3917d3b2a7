// Corner data of the folded facets: fold angles across flat creases, texture
// coordinates, tints, and the triangle arrays (windings, two-edge faces).
#include <gtest/gtest.h>

#include <cmath>

#include "core/constants.h"
#include "tests/support/model_fixtures.h"
#include "tests/support/model_checks.h"
#include "view/folded_corners.h"

using namespace plm;
using plm::test::half_edge;
using plm::test::Vec3;

namespace {

using plm::test::set_type;

// Fields not set here keep their defaults. Tests that need another setting, such as
// draw_face_sign, change the returned context before building corners.
CornerContext default_context(const Model& m) {
    CornerContext ctx;
    ctx.light_dir = Vec3(-1, 2, 5).normalized();
    ctx.s = crease_texture_scale(m);
    ctx.cp_rotation = m.cp_rotation;
    return ctx;
}

// A corner is named by the half-edge that runs into it. For 1-0 in facet (0, 4, 1) that is the
// corner at the centre: fold_a comes from 0-1 itself and fold_b from the next edge, 0-4.
TEST(CornerFolds, CreasesBesideTheCornerAcrossFlatOnes) {
    auto m = plm::test::degree4_vertex(0.8);
    const double f02 = half_edge(*m, 0, 2)->fold_angle;
    const double f04 = half_edge(*m, 0, 4)->fold_angle;
    // The two angles must differ clearly, or a walk that stopped at the wrong crease would still
    // give the expected number.
    ASSERT_GT(std::abs(f02 - f04), 0.1);

    // Corner at the centre in facet (0, 4, 1): creases 0-4 and 0-1.
    Edge* h = half_edge(*m, 1, 0);
    CornerFolds plain = corner_folds(*h);
    EXPECT_EQ(plain.fold_b, f04);
    EXPECT_EQ(plain.fold_a, half_edge(*m, 0, 1)->fold_angle);

    // With 0-1 flat the corner reaches on to 0-2.
    set_type(half_edge(*m, 0, 1), edge_flat);
    // Only the side that meets the flat crease moves on. The walk crosses 0-1 into the
    // neighbouring facet and takes the angle of 0-2, while fold_b keeps 0-4.
    CornerFolds across = corner_folds(*h);
    EXPECT_EQ(across.fold_a, f02);
    EXPECT_EQ(across.fold_b, f04);
    // And the corner on the other side of 0-1 reaches back to 0-4.
    CornerFolds other = corner_folds(*half_edge(*m, 2, 0));
    EXPECT_EQ(other.fold_b, f04);
}

// With every crease at the centre flat, there is no fold at which the walk could stop. It must
// notice that it has come round and return the crease it began with on each side, or it would
// circle for ever.
TEST(CornerFolds, AllFlatCreasesEndTheWalkAtItsStart) {
    auto m = plm::test::degree4_vertex(0.0);
    for (int k = 1; k <= 4; ++k) set_type(half_edge(*m, 0, k), edge_flat);
    Edge* h = half_edge(*m, 1, 0);
    const CornerFolds f = corner_folds(*h);
    EXPECT_EQ(f.fold_b, h->next->fold_angle);
    EXPECT_EQ(f.fold_a, h->pair->fold_angle);
}

// The point (1, 0) turned by the rotation (0, 1) becomes (0, 1). Scaled by 0.5 and moved by 0.5 it
// is (0.5, 1), and times the tiles (4, 8) it is (2, 8). The origin lands at half the tiles, (2,
// 4).
TEST(TexCoord, RotatedAndScaledOntoTheTiles) {
    const vector2dT t = corner_tex_coord({1, 0}, {0, 1}, 0.5, {4, 8});
    EXPECT_NEAR(t.x, 2, 1e-15);
    EXPECT_NEAR(t.y, 8, 1e-15);
    const vector2dT centre = corner_tex_coord({0, 0}, {1, 0}, 0.5, {4, 8});
    EXPECT_EQ(centre.x, 2);
    EXPECT_EQ(centre.y, 4);
}

// The scale is one over the larger extent of the box: from x = 3 to x = 5 that is 1 / 2. An empty
// box or a single point has no extent to divide by, so 1 stands in and the coordinates stay
// finite.
TEST(TexCoord, ScaleOfACreasePatternWithoutExtentIsOne) {
    Model m;
    EXPECT_EQ(crease_texture_scale(m), 1);  // empty box
    expand_bbox(m.bbox_cp, {3, 3, 0});
    EXPECT_EQ(crease_texture_scale(m), 1);  // a single point
    expand_bbox(m.bbox_cp, {5, 3, 0});
    EXPECT_EQ(crease_texture_scale(m), 0.5);
    const vector2dT t = corner_tex_coord({0, 0}, {1, 0}, crease_texture_scale(Model{}), {4, 4});
    EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y));
}

// Each array triangle runs counter-clockwise about its own normal, and every
// position is a vertex of the model.
void expect_whole_triangles(const CornerArrays& a) {
    // The loop below reads corners in threes, so a count that is not a multiple of three must end
    // the check here.
    ASSERT_EQ(a.corner_count() % 3, 0u);
    for (std::size_t t = 0; t < a.corner_count(); t += 3) {
        auto p = [&](std::size_t k) {
            return Vec3(a.positions[3 * k], a.positions[3 * k + 1], a.positions[3 * k + 2]);
        };
        const Vec3 n(a.normals[3 * t], a.normals[3 * t + 1], a.normals[3 * t + 2]);
        // A positive product means that the winding agrees with the normal. Back sides carry the
        // opposite normal, so their corners have to run in the reverse order to pass.
        EXPECT_GT((p(t + 1) - p(t)).cross(p(t + 2) - p(t)).dot(n), 0) << t;
    }
}

TEST(CornerArrays, FrontAndBackOfEveryTriangle) {
    auto m = plm::test::folded_square(1.0);
    const CornerArrays a = build_corner_arrays(*m, default_context(*m));
    // Two facets with two sides of three corners give 12 corners, hence 36 colour values and 24
    // texture values.
    EXPECT_EQ(a.corner_count(), 2u * 2u * 3u);
    EXPECT_EQ(a.colors.size(), 3 * a.corner_count());
    EXPECT_EQ(a.tex.size(), 2 * a.corner_count());
    EXPECT_TRUE(a.polygons.empty());
    expect_whole_triangles(a);
}

TEST(CornerArrays, TwoEdgeFaceAheadOfTheTrianglesLeavesThemWhole) {
    auto m = plm::test::flat_square_with_diagonal();
    const CornerArrays before = build_corner_arrays(*m, default_context(*m));

    // A facet with two distinct corners, as a file can leave one.
    Face& sliver = m->facelist.emplace_front();
    Edge& a = m->edgelist.emplace_back();
    Edge& b = m->edgelist.emplace_back();
    a.vert = plm::test::vert_at(*m, 2);
    b.vert = plm::test::vert_at(*m, 0);
    // Each half-edge is both the next and the previous of the other, so a walk round this face
    // closes after two steps.
    a.next = a.prev = &b;
    b.next = b.prev = &a;
    a.face = b.face = &sliver;
    sliver.edge = &a;

    const CornerArrays after = build_corner_arrays(*m, default_context(*m));
    EXPECT_EQ(after.positions, before.positions);
    EXPECT_EQ(after.colors, before.colors);
    EXPECT_TRUE(after.polygons.empty());
    expect_whole_triangles(after);
}

TEST(CornerArrays, SelectedFacetTintAndFaceSign) {
    auto m = plm::test::flat_square_with_diagonal();
    CornerContext ctx = default_context(*m);
    // Face 1 stays unselected and serves as the reference for the tint here and for the sign
    // shading further down.
    plm::test::face_at(*m, 0)->selected = 1;
    const auto selected = facet_side_corners(*plm::test::face_at(*m, 0), true, ctx);
    const auto plain = facet_side_corners(*plm::test::face_at(*m, 1), true, ctx);
    ASSERT_EQ(selected.size(), 3u);
    ASSERT_EQ(plain.size(), 3u);
    // A flat sheet shades every corner alike, so the difference is the tint.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(selected[k].color, selected_tint(plain[0].color));

    ctx.draw_face_sign = true;
    Face* f = plm::test::face_at(*m, 1);
    // A parity_mv of 0 gives black. With both parities at -1 the blue channel drops by 1, and the
    // corner colour is not clamped, so it may go below zero.
    f->parity_mv = 0;
    for (const auto& c : facet_side_corners(*f, true, ctx)) EXPECT_EQ(c.color, (Rgb{0, 0, 0}));
    f->parity_mv = -1;
    f->parity_supp = -1;
    const auto signed_corners = facet_side_corners(*f, true, ctx);
    EXPECT_NEAR(signed_corners[0].color.b, plain[0].color.b - 1, 1e-12);
}

TEST(CornerArrays, BackSideShadesAsTheBackAndPointsAway) {
    auto m = plm::test::flat_square_with_diagonal();
    const CornerContext ctx = default_context(*m);
    const Face& f = *plm::test::face_at(*m, 0);
    const auto front = facet_side_corners(f, true, ctx);
    const auto back = facet_side_corners(f, false, ctx);
    ASSERT_EQ(back.size(), 3u);
    // The stored normal is reversed for the back, but the expected colour is computed from the
    // facet's own normal with the front flag off.
    EXPECT_EQ(back[0].normal, -f.normal);
    const Rgb want = shade_color(ctx.colors, false, two_pi, 0, 0, f.normal, ctx.light_dir);
    EXPECT_NEAR(back[0].color.r, want.r, 1e-12);
    EXPECT_NEAR(back[0].color.b, want.b, 1e-12);
    EXPECT_GT(front[0].color.r, back[0].color.r);  // the front faces the light
}

}  // namespace
