// The 2D diagrams and the force diagram on the virtual screen: backgrounds,
// the layering of the flat layout, what the switches let be picked, and
// models the diagrams must survive.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "model/geometry.h"
#include "model/parts.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/model_fixtures.h"
#include "tests/view/gl_test_harness.h"
#include "view/diagram_styles.h"
#include "view/picking.h"

using namespace plm;
using plm::test::fresh_canvas;
using plm::test::half_edge;
using plm::test::TestHost;
using plm::test::vert_at;

namespace {

using Opt = ConstraintOptions;
using Pixel = std::array<int, 3>;

// The canvas showing `mode` of the host's model, framed on it.
pliGLCanvas& show(TestHost& host, DiagramMode mode) {
    // Unfolding comes before the boxes are updated, and the mode is set before center_view,
    // because the framing depends on both the model's extent and the diagram shown. Callers that
    // change the model after this call keep the old framing.
    Model& m = *host.model;
    unfold_parts(m);
    update_bounding_boxes(m);
    pliGLCanvas& c = fresh_canvas(host);
    c.mode = mode;
    c.center_view(1);
    return c;
}

// Window pixel of a point of the diagram's plane.
std::array<int, 2> at(pliGLCanvas& c, const vector2dT& p) { return plm::test::window_point(c, {p.x, p.y, 0}); }

// The result is dereferenced without a check, so v must have a place in the flat layout. A vertex
// without corners has none and must not be passed here.
vector2dT flat_position(Model& m, int v) { return *diagram_vertex_position(*vert_at(m, v), true); }

Pixel pixel_at(const std::array<int, 2>& p) { return plm::test::back_pixel(p[0], p[1]); }

// Each case locks the lengths and leaves the other conditions off. The three pattern canvases then
// turn to grey 191, while the folded form and the UV view stay white.
TEST(DiagramBackground, LockedLengthsGreyThePatternCanvasesOnly) {
    struct Case {
        DiagramMode mode;
        Pixel want;
    };
    const Case cases[] = {
        {DiagramMode::crease_pattern, {191, 191, 191}},
        {DiagramMode::flat_layout, {191, 191, 191}},
        {DiagramMode::force_diagram, {191, 191, 191}},
        {DiagramMode::folded_form, {255, 255, 255}},
        {DiagramMode::uv_view, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // A new host for each mode keeps the switches and the canvas state of one case out of the
        // next.
        TestHost host;
        host.model = plm::test::flat_square_with_diagonal();
        host.conditions[Opt::lock_lengths] = true;  // develop, flat and the force switches off
        pliGLCanvas& canvas = show(host, c.mode);
        canvas.draw_frame();
        const wxSize size = canvas.GetClientSize();
        // The corners are background in every mode; the pattern canvases
        // draw nothing at all while their condition is off.
        EXPECT_EQ(plm::test::back_pixel(1, 1), c.want);
        EXPECT_EQ(plm::test::back_pixel(size.x - 2, size.y - 2), c.want);
        // The middle pixel is checked only on the pattern canvases. The folded form and the UV
        // view may have drawn the sheet there, so only their corners are known to be background.
        if (c.mode != DiagramMode::folded_form && c.mode != DiagramMode::uv_view) {
            EXPECT_EQ(plm::test::back_pixel(size.x / 2, size.y / 2), c.want);
        }
    }
}

// An unassigned diagonal leaves the two triangles side by side, so the paper colour is laid on
// once: 0.95 * 255 = 242 and 0.96 * 255 = 245. A valley diagonal folds one triangle onto the
// other, and the colour multiplies twice: 0.9025 * 255 = 230 and 0.9216 * 255 = 235.
TEST(FlatLayout, EachLayerDarkensThePaperByItsColour) {
    struct Case {
        const char* what;
        int diagonal_type;
        Pixel want;
    };
    // 0.95 and 0.96 of 255, once and squared.
    // The layout folds the sheet flat along its assigned creases.
    const Case cases[] = {{"one layer", edge_unassigned, {242, 242, 245}}, {"two layers", edge_valley, {230, 230, 235}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestHost host;
        host.model = plm::test::flat_square_with_diagonal(c.diagonal_type);
        host.conditions[Opt::flat] = true;
        pliGLCanvas& canvas = show(host, DiagramMode::flat_layout);
        Model& m = *host.model;
        // The centroid of triangle 0, 1, 2 lies well away from its sides, so no crease line covers
        // the sampled pixel. With the diagonal folded, the other triangle covers it too.
        const vector2dT centroid = (flat_position(m, 0) + flat_position(m, 1) + flat_position(m, 2)) * (1.0 / 3);
        canvas.draw_frame();
        EXPECT_EQ(pixel_at(at(canvas, centroid)), c.want);
    }
}

// Whether every pixel within 3 of p shows the colour.
bool area_is(const std::array<int, 2>& p, const Pixel& colour) {
    // The 7 by 7 block is wide enough to catch a line that is rasterised a pixel or two off its
    // exact position. The first differing pixel settles the answer.
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (plm::test::back_pixel(p[0] + dx, p[1] + dy) != colour) return false;
    return true;
}

// The sheet is unfolded once, with the diagonal unassigned, and the type is changed only
// afterwards. The middle of the diagonal therefore stays at the same pixel under a single layer,
// and only the way the line is drawn can change the result.
TEST(FlatLayout, WhiteCreasesLeaveThePaperAsItIs) {
    TestHost host;
    host.model = plm::test::flat_square_with_diagonal(edge_unassigned);
    host.conditions[Opt::flat] = true;
    Model& m = *host.model;
    Edge* d = half_edge(m, 0, 2);
    pliGLCanvas& canvas = show(host, DiagramMode::flat_layout);
    const auto mid = at(canvas, (flat_position(m, 0) + flat_position(m, 2)) * 0.5);
    const Pixel paper{242, 242, 245};
    // The type is stored on both halves of an edge, so both are set together. Otherwise the
    // outcome would depend on which half the drawing reads.
    d->type = d->pair->type = edge_unassigned;
    canvas.draw_frame();
    EXPECT_TRUE(area_is(mid, paper));
    d->type = d->pair->type = edge_flat;
    canvas.draw_frame();
    EXPECT_TRUE(area_is(mid, paper));
    // The mountain crease is the control: it shows that a visible line does cross this block, so
    // the two checks above did not pass by looking in the wrong place.
    d->type = d->pair->type = edge_mountain;
    canvas.draw_frame();
    EXPECT_FALSE(area_is(mid, paper));
}

// Turning draw_edges off hides the edges only while the pattern is shaded. Unshaded, they are
// still drawn and can be picked, as the second case shows.
TEST(CreasePattern, EdgesArePickableUnlessShadedWithoutEdges) {
    struct Case {
        bool shade_cp, draw_edges, hit;
    };
    const Case cases[] = {{true, false, false}, {false, false, true}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shade " << c.shade_cp << " edges " << c.draw_edges);
        TestHost host;
        host.model = plm::test::flat_square_with_diagonal();
        host.conditions[Opt::develop] = true;
        host.switches.shade_cp = c.shade_cp;
        host.switches.draw_edges = c.draw_edges;
        pliGLCanvas& canvas = show(host, DiagramMode::crease_pattern);
        const wxSize size = canvas.GetClientSize();
        // The rectangle spans the whole client area, so a miss means that no edge was offered for
        // picking, not that the cursor was off target.
        EXPECT_EQ(pick(canvas, *host.model, {0, 0}, {double(size.x), double(size.y)}, PickKind::edge, false, false,
                       false),
                  c.hit);
    }
}

// The host starts with neither develop condition set. Switching on develop_robust alone is enough,
// and it takes effect at the next pick without a new canvas or a drawn frame.
TEST(CreasePattern, NothingIsPickedWhileItIsNotDrawn) {
    TestHost host;
    host.model = plm::test::flat_square_with_diagonal();
    pliGLCanvas& canvas = show(host, DiagramMode::crease_pattern);
    const wxSize size = canvas.GetClientSize();
    const vector2dT all(size.x, size.y);
    EXPECT_FALSE(pick(canvas, *host.model, {0, 0}, all, PickKind::facet, false, false, false));
    host.conditions[Opt::develop_robust] = true;
    EXPECT_TRUE(pick(canvas, *host.model, {0, 0}, all, PickKind::facet, false, false, false));
}

// Every way of picking over the whole canvas, drawing first.
void draw_and_pick_all(pliGLCanvas& canvas, Model& m) {
    // The results of the picks are ignored: callers only want every path to run through on an
    // unusual model. The first two picks use the full window, the last an empty rectangle at its
    // middle.
    canvas.draw_frame();
    const wxSize size = canvas.GetClientSize();
    const vector2dT all(size.x, size.y);
    for (PickKind kind : {PickKind::vertex, PickKind::edge, PickKind::facet, PickKind::overlay}) {
        pick(canvas, m, {0, 0}, all, kind, false, false, false);
        pick(canvas, m, {0, 0}, all, kind, true, false, true);
        pick(canvas, m, all * 0.5, all * 0.5, kind, false, true, false);
    }
}

TEST(Diagrams, AnIsolatedVertexIsLeftOutOfThePatterns) {
    // It has no corner to take its place from.
    for (auto [mode, condition] : {std::pair{DiagramMode::crease_pattern, Opt::develop},
                                   std::pair{DiagramMode::flat_layout, Opt::flat},
                                   std::pair{DiagramMode::uv_view, Opt::develop}}) {
        SCOPED_TRACE(static_cast<int>(mode));
        TestHost host;
        host.model = plm::test::flat_square_with_diagonal();
        host.conditions[condition] = true;
        pliGLCanvas& canvas = show(host, mode);
        Model& m = *host.model;
        // The vertex is added after show, so unfolding and framing did not see it. It lies above
        // the unit square and belongs to no edge or facet.
        m.vertlist.emplace_back(plm::test::Vec3(0.5, 2, 0), plm::test::Vec3(0.5, 2, 0));
        draw_and_pick_all(canvas, m);
    }
}

TEST(Diagrams, AHalfEdgePairWithoutFacetsIsLeftOutOfTheForceDiagram) {
    TestHost host;
    host.model = plm::test::flat_square_with_diagonal();
    host.conditions[Opt::shaky] = true;
    pliGLCanvas& canvas = show(host, DiagramMode::force_diagram);
    Model& m = *host.model;
    // The reference a is still used after the second emplace_back, which relies on edgelist
    // keeping its elements in place as it grows.
    Edge& a = m.edgelist.emplace_back();
    Edge& b = m.edgelist.emplace_back();
    // Only pair and vert are filled in. The halves have no next, prev or face, and the vertices do
    // not list them, which gives rise to the three reports expected below.
    a.pair = &b;
    b.pair = &a;
    a.vert = vert_at(m, 1);
    b.vert = vert_at(m, 3);
    // The diagram runs the consistency check, which reports the loose pair.
    plm::test::ExpectAssert no_next("edge->next != nullptr");
    // The expectations are declared ahead of the drawing so that they are in place when the check
    // reports.
    plm::test::ExpectAssert no_prev("edge->prev != nullptr");
    plm::test::ExpectAssert not_listed("each half-edge listed by its tail");
    draw_and_pick_all(canvas, m);
}

}  // namespace
