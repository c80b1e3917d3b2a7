// Picking on the virtual screen: real GL selection passes over small models
// in the folded view.
#include <gtest/gtest.h>

#include "model/geometry.h"
#include "model/selection.h"
#include "tests/support/model_fixtures.h"
#include "tests/view/gl_test_harness.h"
#include "view/picking.h"

using namespace plm;
using plm::test::face_at;
using plm::test::fresh_canvas;
using plm::test::TestHost;
using plm::test::Vec3;
using plm::test::vert_at;

namespace {

// Call this once the model is complete: the bounding boxes are computed here and nowhere later in
// the tests, and they are refreshed before the view is centred. The window points that the tests
// compute afterwards hold for the view set here.
pliGLCanvas& show(TestHost& host) {
    update_bounding_boxes(*host.model);
    pliGLCanvas& c = fresh_canvas(host);
    c.center_view(1);
    return c;
}

// Projects a model point with the canvas's own view and keeps the first two coordinates as the
// doubles that the pick functions take. Clicks can so be written in model coordinates, whatever
// the canvas size or zoom.
vector2dT window(pliGLCanvas& c, const Vec3& p) {
    const auto w = plm::test::window_point(c, p);
    return {double(w[0]), double(w[1])};
}

TEST(Picking, AClickOnAFacetPicksThatFacet) {
    TestHost host;
    host.model = plm::test::flat_square_with_diagonal();
    pliGLCanvas& c = show(host);
    Model& m = *host.model;
    // Inside triangle (0, 1, 2), then inside (0, 2, 3).
    EXPECT_TRUE(pick_at(c, m, window(c, {0.7, 0.25, 0}), PickKind::facet, false));
    // In the unit square the diagonal from vertex 0 to vertex 2 is the line y = x, so (0.7, 0.25)
    // lies below it in face 0 and (0.25, 0.7) above it in face 1.
    EXPECT_EQ(m.selected_faces, std::list<Face*>{face_at(m, 0)});
    EXPECT_TRUE(pick_at(c, m, window(c, {0.25, 0.7, 0}), PickKind::facet, false));
    EXPECT_EQ(m.selected_faces, std::list<Face*>{face_at(m, 1)});
    // The second pick replaces the first, so face 0 must lose its own flag as well as its place in
    // the list; the two are separate records of the selection.
    EXPECT_FALSE(face_at(m, 0)->selected);
}

TEST(Picking, OfTwoOverlappingFacetsTheNearerIsTaken) {
    // Two triangles one above the other; the camera looks down from +z.
    for (bool upper_first : {false, true}) {
        // Both building orders are tried, so a pick that simply took the first or the last facet
        // drawn would fail in one of the two rounds.
        SCOPED_TRACE(upper_first);
        const double z0 = upper_first ? 0.5 : 0, z1 = upper_first ? 0 : 0.5;
        TestHost host;
        host.model = plm::test::build_model(
            {{0, 0, z0}, {1, 0, z0}, {0, 1, z0}, {0, 0, z1}, {1, 0, z1}, {0, 1, z1}}, {{0, 1, 2}, {3, 4, 5}});
        pliGLCanvas& c = show(host);
        Model& m = *host.model;
        // The point lies halfway between the two heights, and x = y = 0.25 is well inside both
        // triangles, so both are under the cursor.
        ASSERT_TRUE(pick_at(c, m, window(c, {0.25, 0.25, 0.25}), PickKind::facet, false));
        // With upper_first false, z0 = 0 and z1 = 0.5, so face 1 is on top; with true the heights
        // swap and face 0 is expected.
        EXPECT_EQ(m.selected_faces, std::list<Face*>{face_at(m, upper_first ? 0 : 1)});
    }
}

TEST(Picking, AVertexSevenPixelsAwayIsPickedTenIsNot) {
    TestHost host;
    host.model = plm::test::flat_square_with_diagonal();
    pliGLCanvas& c = show(host);
    Model& m = *host.model;
    // The offsets below are added after projection, so 7 and 10 are window pixels and not model
    // units.
    const vector2dT v = window(c, vert_at(m, 1)->pos);
    EXPECT_TRUE(pick_at(c, m, v + vector2dT(-7, 0), PickKind::vertex, false));
    EXPECT_EQ(m.selected_verts, std::list<Vert*>{vert_at(m, 1)});
    EXPECT_FALSE(pick_at(c, m, v + vector2dT(-10, 0), PickKind::vertex, false));
    // The miss also empties the list that the pick at 7 pixels had filled, because this pick
    // replaces the selection.
    EXPECT_TRUE(m.selected_verts.empty());
}

TEST(Picking, EdgesAreNamedByTheirSharedIdAndTakeBothHalves) {
    TestHost host;
    host.model = plm::test::flat_square_with_diagonal();
    pliGLCanvas& c = show(host);
    Model& m = *host.model;
    // One half of the diagonal; the other is reached through its pair pointer. The click at (0.5,
    // 0.5) falls on the midpoint of both.
    Edge* d = plm::test::half_edge(m, 0, 2);
    EXPECT_TRUE(pick_at(c, m, window(c, {0.5, 0.5, 0}), PickKind::edge, true));
    // One hit puts both halves in the list, so a single picked edge counts as two entries.
    EXPECT_EQ(m.selected_edges.size(), 2u);
    EXPECT_TRUE(d->selected && d->pair->selected);
    // A flat crease is drawn for picking but not counted while hidden.
    d->type = d->pair->type = edge_flat;
    host.switches.show_flat_edges = false;
    // The next pick toggles, so the two halves selected above are dropped first and it starts
    // afresh.
    clear_selection(m, 'a');
    EXPECT_FALSE(pick_at(c, m, window(c, {0.5, 0.5, 0}), PickKind::edge, true));
}

TEST(Picking, ARectangleToTheRightPicksTheVerticesInsideIt) {
    TestHost host;
    host.model = plm::test::flat_square_with_diagonal();
    pliGLCanvas& c = show(host);
    Model& m = *host.model;
    // The rectangle spans y from -0.1 to 0.2, so it takes in vertices 0 and 1 on the lower side
    // and leaves out 2 and 3 at y = 1. Each triangle has a corner at y = 1, which is why the facet
    // pick below finds nothing.
    const vector2dT a = window(c, {-0.1, -0.1, 0}), b = window(c, {1.1, 0.2, 0});
    EXPECT_TRUE(pick(c, m, a, b, PickKind::vertex, false, false, true));
    // The lists are compared element by element, so the order, vertex 0 before vertex 1, is part
    // of what is expected.
    EXPECT_EQ(m.selected_verts, (std::list<Vert*>{vert_at(m, 0), vert_at(m, 1)}));
    // Enclosed facets need all their corners inside.
    EXPECT_FALSE(pick(c, m, a, b, PickKind::facet, false, false, true));
}

TEST(Picking, TheSelectionBeforeIsKeptOnlyByAPickThatChangesIt) {
    TestHost host;
    host.model = plm::test::flat_square_with_diagonal();
    pliGLCanvas& c = show(host);
    Model& m = *host.model;
    ASSERT_TRUE(pick_at(c, m, window(c, vert_at(m, 0)->pos), PickKind::vertex, false));
    // Taken while only vertex 0 is selected; it is the state that the toggling picks below must
    // hand back.
    const SelectionRecord one_vertex = record_selection(m);
    const vector2dT outside = window(c, {2, 2, 0});

    // Each scenario gets its own holder, since a holder that has already kept a selection does not
    // replace it.
    SelectionBefore miss;
    EXPECT_FALSE(pick_at(c, m, outside, PickKind::vertex, true, &miss));
    EXPECT_FALSE(miss.kept()) << "a toggling pick that hits nothing changes nothing";

    SelectionBefore toggled;
    EXPECT_TRUE(pick_at(c, m, window(c, vert_at(m, 2)->pos), PickKind::vertex, true, &toggled));
    ASSERT_TRUE(toggled.kept());
    EXPECT_EQ(toggled.of(m).verts, one_vertex.verts);
    EXPECT_EQ(toggled.of(m).bytes, one_vertex.bytes);
    // A toggling pick appends to the list: vertex 0 stays and vertex 2 follows it.
    EXPECT_EQ(m.selected_verts, (std::list<Vert*>{vert_at(m, 0), vert_at(m, 2)}));

    // Kept by the first pick that changed the selection, not the later ones.
    EXPECT_TRUE(pick_at(c, m, window(c, vert_at(m, 1)->pos), PickKind::vertex, true, &toggled));
    // The same holder was passed twice. It still gives vertex 0 alone, not the pair 0 and 2 that
    // was selected just before the second pick.
    EXPECT_EQ(toggled.of(m).verts, one_vertex.verts);

    const SelectionRecord three = record_selection(m);
    SelectionBefore cleared;
    // A false result does not mean that nothing changed: this pick hits nothing, yet it clears
    // three vertices, so the earlier selection has to be kept.
    EXPECT_FALSE(pick_at(c, m, outside, PickKind::vertex, false, &cleared));
    EXPECT_TRUE(m.selected_verts.empty());
    ASSERT_TRUE(cleared.kept()) << "a replacing pick that misses clears the selection";
    EXPECT_EQ(cleared.of(m).verts, three.verts);
}

TEST(Picking, APickNumbersTheModelWhenItsConnectivityMoved) {
    TestHost host;
    host.model = plm::test::flat_square_with_diagonal();
    pliGLCanvas& c = show(host);
    Model& m = *host.model;
    // Only ids and the revision change below, not positions, so this window point serves for both
    // picks.
    const vector2dT v2 = window(c, vert_at(m, 2)->pos);
    // This first pick leaves the canvas with a current numbering, so the second one has to notice
    // the change by itself.
    ASSERT_TRUE(pick_at(c, m, v2, PickKind::vertex, false));
    // Ids as a change of connectivity leaves them, before anyone renumbers.
    for (Vert& v : m.vertlist) v.id = -1;
    // The raised revision is what tells the pick that the ids are stale. With every id at -1, a
    // hit could not be traced back to its vertex.
    ++m.revision.topology;
    ASSERT_TRUE(pick_at(c, m, v2, PickKind::vertex, false));
    EXPECT_EQ(m.selected_verts, std::list<Vert*>{vert_at(m, 2)});
    // Numbering follows the order of the vertex list from 0, so the third vertex gets id 2.
    EXPECT_EQ(vert_at(m, 2)->id, 2);
}

TEST(Picking, ThousandReferencePointsDoNotOverflowTheBuffer) {
    TestHost host;
    host.model = plm::test::flat_square_with_diagonal();
    Model& m = *host.model;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 25; ++j) {
            // Dividing by 39 and 24, one less than the counts, makes both coordinates run from
            // 0.05 to 0.95, so all points lie inside the square and apart from its corners.
            const Vec3 p(0.05 + 0.9 * i / 39, 0.05 + 0.9 * j / 24, 0);
            m.refvertlist.emplace_back(p, p);
        }
    host.switches.draw_aux = true;
    pliGLCanvas& c = show(host);
    const wxSize size = c.GetClientSize();
    // The rectangle covers the whole client area, so every point is hit in a single selection
    // pass.
    EXPECT_TRUE(pick(c, m, {0, 0}, {double(size.x), double(size.y)}, PickKind::vertex, false, false, true));
    // 40 * 25 = 1000 reference points plus the 4 corners of the square.
    EXPECT_EQ(m.selected_verts.size(), 1004u);
    std::size_t selected = 0;
    // The flags are counted on the reference points alone, which shows that the other 4 entries in
    // the list are the model's own vertices.
    for (const Vert& v : m.refvertlist) selected += v.selected ? 1 : 0;
    EXPECT_EQ(selected, 1000u);
}

}  // namespace
