// Styles, positions and gates of the 2D diagrams and the force diagram,
// without GL.
#include <gtest/gtest.h>

#include <cmath>

#include "model/parts.h"
#include "tests/support/model_fixtures.h"
#include "view/diagram_styles.h"
#include "view/render_gates.h"

using namespace plm;
using plm::test::face_at;
using plm::test::half_edge;
using plm::test::Vec3;
using plm::test::vert_at;

namespace {

using Opt = ConstraintOptions;

// Checks the small functions that decide how diagrams look, calling them directly on fixture
// models. Tables of cases cover line styles and the gates that tell whether a diagram is drawn and
// whether it has the locked background. Other tests work out positions by hand: the ends of force
// lines, the unfolded place of a vertex, and window points in normalised coordinates. In the
// crease table the order of the rules matters, because the first match wins: a selected pair comes
// before the boundary, and the boundary before the crease type.
TEST(PatternEdgeStyle, FirstMatchOfTheTable) {
    auto m = plm::test::flat_square_with_diagonal();
    Edge& d = *half_edge(*m, 0, 2);   // interior
    Edge& b = *half_edge(*m, 0, 1);   // boundary
    struct Case {
        const char* what;
        Edge* h;
        int type;
        bool selected_pair, show_flat, flat_layout;
        // Empty means the edge is not drawn at all.
        std::optional<LineStyle> want;
    };
    const Case cases[] = {
        {"selected pair beats boundary", &b, 5, true, true, false, LineStyle{4, {1, 0.8, 0.8}}},
        {"boundary", &b, 0, false, true, false, LineStyle{3, {0, 0.1, 0}}},
        {"mountain", &d, 0, false, true, false, LineStyle{2, {0.5, 0, 0}}},
        {"valley", &d, 1, false, true, false, LineStyle{2, {0, 0, 0.5}}},
        {"supplementary mountain", &d, 2, false, true, false, LineStyle{2, {1, 0.5, 0}}},
        {"supplementary valley", &d, 3, false, true, false, LineStyle{2, {0, 0.5, 1}}},
        {"flat shown", &d, 4, false, true, false, LineStyle{1, {0.8, 0.8, 0.8}}},
        {"flat shown, flat layout", &d, 4, false, true, true, LineStyle{1, {1, 1, 1}}},
        {"flat hidden", &d, 4, false, false, false, std::nullopt},
        {"unassigned", &d, 5, false, false, false, LineStyle{1, {0.5, 0.5, 0.5}}},
        {"unassigned, flat layout", &d, 5, false, false, true, LineStyle{1, {1, 1, 1}}},
        {"other code", &d, 9, false, false, false, LineStyle{1, {0, 0, 0.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.h->type = c.type;
        // Selection is set on the opposite half-edge, since that is the one the style looks at.
        c.h->pair->selected = c.selected_pair;
        const auto got = pattern_edge_style(*c.h, c.show_flat, c.flat_layout);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        // A hidden edge has no style to compare. Skipping the reset below does no harm here,
        // because the only such row has nothing selected.
        if (!got) continue;
        EXPECT_EQ(got->width, c.want->width);
        EXPECT_EQ(got->color, c.want->color);
        // Both edges are reused by later rows, so a selection left behind would override their own
        // styles.
        c.h->pair->selected = 0;
    }
}

TEST(ForceEdgeStyle, SelectedWideFlatNotDrawn) {
    auto m = plm::test::flat_square_with_diagonal();
    Edge& d = *half_edge(*m, 0, 2);
    d.selected = 1;
    EXPECT_EQ(force_edge_style(d)->width, 4);
    d.selected = 0;
    d.type = edge_unassigned;
    EXPECT_EQ(force_edge_style(d)->width, 1);
    EXPECT_EQ(force_edge_style(*half_edge(*m, 0, 1))->color, (Rgb{0, 0, 0}));  // boundary
    d.type = edge_flat;
    // An empty result, so a flat crease gets no line in the force diagram.
    EXPECT_FALSE(force_edge_style(d));
}

TEST(ForceEdgeEnds, MissingFacetEndLiesAlongTheCreaseByItsForce) {
    auto m = plm::test::flat_square_with_diagonal();
    vert_at(*m, 0)->pos = {0, 0, 0};
    vert_at(*m, 1)->pos = {2, 0, 0};
    Edge& h = *half_edge(*m, 0, 1);  // in facet 0; its pair is the boundary
    ASSERT_NE(h.face, nullptr);
    ASSERT_EQ(h.pair->face, nullptr);
    h.face->dual_point = {0, 0, 0};
    h.force_density = 0.5;
    const auto ends = force_edge_ends(h);
    ASSERT_TRUE(ends);
    // The side without a facet has no point of its own. It is placed from the known facet point
    // against the edge vector times the force density: 0 - 0.5 * 2 = -1.
    EXPECT_EQ(ends->p1, Vec3(-1, 0, 0));
    EXPECT_EQ(ends->p2, Vec3(0, 0, 0));
    // Seen from the facet-less half the same segment runs the other way.
    h.pair->force_density = 0.5;
    const auto back = force_edge_ends(*h.pair);
    ASSERT_TRUE(back);
    // The pair runs along (-2, 0, 0), so its missing end is 0 + 0.5 * (-2) = -1, the same segment
    // with its ends exchanged.
    EXPECT_EQ(back->p1, Vec3(0, 0, 0));
    EXPECT_EQ(back->p2, Vec3(-1, 0, 0));
    // Both facets present: the two facet points.
    Edge& d = *half_edge(*m, 0, 2);
    const auto both = force_edge_ends(d);
    // The first end belongs to the facet across the edge and the second to the edge's own facet;
    // swapping them would reverse the line.
    EXPECT_EQ(both->p1, d.pair->face->dual_point);
    EXPECT_EQ(both->p2, d.face->dual_point);
}

TEST(ForceEdgeEnds, BrokenHalfEdgesAreNotDrawn) {
    Edge lone;
    EXPECT_FALSE(force_edge_ends(lone));  // no pair, no vertex
    auto m = plm::test::flat_square_with_diagonal();
    Edge& h = *half_edge(*m, 0, 1);
    // The pair has no facet either, so there is no known point from which to place the segment.
    h.face = nullptr;  // no facet on either side
    EXPECT_FALSE(force_edge_ends(h));
}

TEST(DiagramVertexPosition, TheCornerBeforeTheFirstOutgoingHalfEdge) {
    auto m = plm::test::miura_ori(2, 2, 0);
    unfold_parts(*m);
    // A flat sheet unfolds onto itself: every corner of a vertex lies at the
    // same point, so any of them tells the position.
    for (const Vert& v : m->vertlist) {
        const auto p = diagram_vertex_position(v, false);
        ASSERT_TRUE(p);
        for (const Edge* o : v.edge) {
            // The pair of an outgoing half-edge ends at this vertex, so its 2D point is the
            // vertex's corner in that facet.
            const Edge* in = o->pair;
            // Outside the boundary there is no facet, and so no unfolded corner to compare.
            if (!in->face) continue;
            EXPECT_NEAR((*p - in->p2d).abs(), 0, 1e-12);
        }
    }
    Vert& isolated = m->vertlist.emplace_back(Vec3(4, 4, 0), Vec3(4, 4, 0));
    // Without outgoing half-edges there is no corner to read, so the result is empty for either
    // value of the flag.
    EXPECT_FALSE(diagram_vertex_position(isolated, false));
    EXPECT_FALSE(diagram_vertex_position(isolated, true));
}

TEST(PatternVertexStyle, SelectedLargeOthersSinglePixels) {
    Vert v({0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(pattern_vertex_style(v).size, 1);
    EXPECT_EQ(pattern_vertex_style(v).color, (Rgb{0, 0, 0}));
    v.selected = 1;
    EXPECT_EQ(pattern_vertex_style(v).size, 6);
}

TEST(UvCornerColor, PositionInTheBoxOverItsDiagonal) {
    BoundingBox box;
    box.min = {1, 1, 1};
    box.max = {4, 5, 1};  // diagonal 5
    // The box measures 3 by 4 by 0, diagonal 5, so the corner at x = 4 gives red (4 - 1) / 5 =
    // 0.6.
    const Rgb c = uv_corner_color({4, 1, 1}, box);
    EXPECT_DOUBLE_EQ(c.r, 3.0 / 5);
    EXPECT_DOUBLE_EQ(c.g, 0);
    EXPECT_DOUBLE_EQ(c.b, 0);
    BoundingBox point;
    // A box shrunk to one point has diagonal 0. The colour must then be black, not the NaN of 0 /
    // 0.
    point.min = point.max = {2, 2, 2};
    EXPECT_EQ(uv_corner_color({2, 2, 2}, point), (Rgb{0, 0, 0}));
}

TEST(WindowToNdc, CornersAndCentre) {
    // Window y counts downward, so the top left pixel maps to y = +1. The depth is 1, the far end
    // of the range, at every point.
    EXPECT_EQ(window_to_ndc({0, 0}, 200, 100), Vec3(-1, 1, 1));
    EXPECT_EQ(window_to_ndc({200, 100}, 200, 100), Vec3(1, -1, 1));
    EXPECT_EQ(window_to_ndc({100, 50}, 200, 100), Vec3(0, 0, 1));
}

TEST(RenderGates, DrawnAndLockedBackgroundByMode) {
    struct Case {
        DiagramMode mode;
        std::vector<int> on;
        bool drawn, locked;
    };
    // The folded and uv views are drawn without further conditions and never use the locked
    // background, even with lock_lengths on. The others need a condition of their own to be drawn,
    // and for the force diagram any one of the four listed is enough. With lock_lengths on, drawn
    // and locked are separate answers: the third row has both.
    const Case cases[] = {
        {DiagramMode::crease_pattern, {Opt::lock_lengths}, false, true},
        {DiagramMode::crease_pattern, {Opt::develop}, true, false},
        {DiagramMode::crease_pattern, {Opt::develop_robust, Opt::lock_lengths}, true, true},
        {DiagramMode::folded_form, {Opt::lock_lengths}, true, false},
        {DiagramMode::uv_view, {Opt::lock_lengths}, true, false},
        {DiagramMode::flat_layout, {}, false, false},
        {DiagramMode::flat_layout, {Opt::flat, Opt::lock_lengths}, true, true},
        {DiagramMode::force_diagram, {Opt::lock_lengths}, false, true},
        {DiagramMode::force_diagram, {Opt::shaky}, true, false},
        {DiagramMode::force_diagram, {Opt::gravity}, true, false},
        {DiagramMode::force_diagram, {Opt::tensegrity}, true, false},
        {DiagramMode::force_diagram, {Opt::bending}, true, false},
    };
    for (const Case& c : cases) {
        // Starts with every condition off, so each row depends only on the ones it lists.
        ConditionArray a{};
        for (int k : c.on) a[k] = true;
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(diagram_drawn(c.mode, a), c.drawn);
        EXPECT_EQ(uses_locked_background(c.mode, a), c.locked);
    }
}

}  // namespace
