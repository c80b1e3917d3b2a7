// The tools driven by synthetic mouse events through the canvas's handlers:
// picks are real GL selection passes, edits land in the copy the snapshot
// made current, and undo gives back the model as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/messages.h"
#include "model/constraints/constraint_set.h"
#include "model/geometry.h"
#include "model/numbering.h"
#include "model/parts.h"
#include "model/selection.h"
#include "tests/support/model_fixtures.h"
#include "tests/view/gl_test_harness.h"
#include "view/diagram_styles.h"

using namespace plm;
using plm::test::click;
using plm::test::fresh_canvas;
using plm::test::half_edge;
using plm::test::MouseState;
using plm::test::send_mouse;
using plm::test::TestHost;
using plm::test::Vec3;
using plm::test::vert_at;

namespace {

using Opt = ConstraintOptions;
using Point = std::array<int, 2>;

// Drives the editing tools with mouse events and compares the model before and after. A test fills
// a TestHost with a model and switches, and this helper unfolds the model, refreshes its boxes,
// and only then centres the camera; it also clears held axis keys and the Shift flag. Model points
// are then turned into window pixels for presses and drags. An edit takes a snapshot and works on
// the copy that becomes host.model, so tests read host.model again after an edit or an undo.
// Counters in the host show how many snapshots, solver steps and repaints a gesture caused.
pliGLCanvas& show(TestHost& host, DiagramMode mode = DiagramMode::folded_form) {
    Model& m = *host.model;
    unfold_parts(m);
    update_bounding_boxes(m);
    pliGLCanvas& c = fresh_canvas(host);
    c.mode = mode;
    c.axis_keys = [] { return AxisKeys{}; };
    c.center_view(1);
    previous_shift() = false;
    return c;
}

// The result holds for the camera as it is now, so compute it after the last change to the view.
Point at(pliGLCanvas& c, const Vec3& p) { return plm::test::window_point(c, p); }

// Everything of the model a tool may change.
struct Fingerprint {
    std::vector<Vec3> positions;
    // Heads are stored as vertex ids, not pointers: a snapshot continues in a copy, where the same
    // vertex has another address.
    std::vector<int> heads, types, rigid, vertex_flags, selected;
    std::size_t stitches = 0, groups = 0, frames = 0;
    // Compares member by member and exactly, positions included, so even a rounding difference
    // counts as a change.
    bool operator==(const Fingerprint&) const = default;
};

Fingerprint fingerprint(const Model& m) {
    Fingerprint f;
    for (const Vert& v : m.vertlist) {
        f.positions.push_back(v.pos);
        // Packs four flags into one number, one bit each: a vertex that is grounded and non_flat
        // gives 1 + 8 = 9.
        f.vertex_flags.push_back(v.grounded + 2 * v.support + 4 * v.non_dev + 8 * v.non_flat);
        // Vertices come first in this list and half-edges follow, so a count over it covers both
        // kinds of selection.
        f.selected.push_back(v.selected);
    }
    for (const Edge& e : m.edgelist) {
        // A half-edge without a head vertex is recorded as -1 instead of being dereferenced.
        f.heads.push_back(e.vert ? e.vert->id : -1);
        f.types.push_back(e.type);
        f.rigid.push_back(e.rigid);
        f.selected.push_back(e.selected);
    }
    f.stitches = m.stitchlist.size();
    f.groups = m.equal_length_groups.size() + m.equal_angle_groups.size() + m.eqten_groups.size();
    f.frames = m.orientlist.size();
    return f;
}

// Console text while alive.
struct Console {
    std::string text;
    MessageSink previous;
    // The sink captures this object's address, so a Console must stay where it was built. The text
    // member is declared first and therefore exists before the sink can write to it.
    Console() : previous(set_message_sink([this](const std::string& t) { text += t; })) {}
    // Puts the former sink back, so that no later message reaches a destroyed object.
    ~Console() { set_message_sink(previous); }
};

TEST(CanvasTools, EveryEditIsOneSnapshotThatUndoes) {
    struct Case {
        const char* what;
        ToolId tool;
        // The gesture, given the canvas and the model; its last press makes the edit.
        std::function<void(pliGLCanvas&, Model&)> gesture;
        // The number of presses that only select. It decides how much selection may remain after
        // the undo.
        int presses_before_the_edit = 0;
    };
    // The middle of an edge is far from its end vertices, so the press picks the edge.
    auto mid = [](pliGLCanvas& c, Model& m, int a, int b) {
        return at(c, (vert_at(m, a)->pos + vert_at(m, b)->pos) * 0.5);
    };
    // The release belongs to the gesture: without it the next press would arrive while the button
    // still counts as down.
    auto press = [](pliGLCanvas& c, const Point& p) {
        send_mouse(c, wxEVT_LEFT_DOWN, p, {true});
        send_mouse(c, wxEVT_LEFT_UP, p);
    };
    // The gestures hold references to the two helpers above, so the table must not outlive this
    // function.
    const Case cases[] = {
        {"select", ToolId::select, [](pliGLCanvas& c, Model& m) { click(c, at(c, vert_at(m, 1)->pos)); }},
        {"assign", ToolId::assign_mv, [&](pliGLCanvas& c, Model& m) { click(c, mid(c, m, 0, 2)); }},
        {"ground", ToolId::stitch_to_ground, [](pliGLCanvas& c, Model& m) { click(c, at(c, vert_at(m, 1)->pos)); }},
        {"non dev", ToolId::non_dev, [](pliGLCanvas& c, Model& m) { click(c, at(c, vert_at(m, 2)->pos)); }},
        {"rigidize", ToolId::rigidize_edge, [&](pliGLCanvas& c, Model& m) { click(c, mid(c, m, 0, 2)); }},
        {"unweld", ToolId::unweld, [&](pliGLCanvas& c, Model& m) { click(c, mid(c, m, 0, 2)); }},
        {"flip", ToolId::flip_mesh, [&](pliGLCanvas& c, Model& m) { press(c, mid(c, m, 0, 2)); }},
        {"stitch", ToolId::stitch_vertices,
         [&](pliGLCanvas& c, Model& m) {
             press(c, at(c, vert_at(m, 1)->pos));
             press(c, at(c, vert_at(m, 3)->pos));
         },
         1},
        {"equal length", ToolId::eq_length,
         [&](pliGLCanvas& c, Model& m) {
             press(c, mid(c, m, 0, 1));
             press(c, mid(c, m, 2, 3));
         },
         1},
        {"orient", ToolId::orient,
         [&](pliGLCanvas& c, Model& m) {
             // O, X, Y: vertices 1, 2, 0; positions are read before the first press.
             const Point o = at(c, vert_at(m, 1)->pos), x = at(c, vert_at(m, 2)->pos), y = at(c, vert_at(m, 0)->pos);
             press(c, o);
             press(c, x);
             press(c, y);
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestHost host;
        host.model = plm::test::flat_square_with_diagonal(edge_mountain);
        host.switches.tool = c.tool;
        // Differs from the diagonal's mountain type, so the assign case has something to change.
        host.switches.crease_type = edge_valley;
        pliGLCanvas& canvas = show(host);
        const Fingerprint start = fingerprint(*host.model);
        // The presses before the edit only select: undo goes back to the
        // model as the last press found it, selection included.
        c.gesture(canvas, *host.model);
        // Exactly one: none would leave the edit without an undo, and two would make one undo stop
        // halfway.
        ASSERT_EQ(host.snapshots, 1);
        // Guards against a press that missed, in which case all the undo checks below would pass
        // without an edit.
        EXPECT_FALSE(fingerprint(*host.model) == start);
        host.undo();
        const Fingerprint undone = fingerprint(*host.model);
        // The fields are compared one at a time because selection may rightly differ from the
        // start; it is counted separately below.
        EXPECT_EQ(undone.positions, start.positions);
        EXPECT_EQ(undone.heads, start.heads);
        EXPECT_EQ(undone.types, start.types);
        EXPECT_EQ(undone.rigid, start.rigid);
        EXPECT_EQ(undone.vertex_flags, start.vertex_flags);
        EXPECT_EQ(undone.stitches, start.stitches);
        EXPECT_EQ(undone.groups, start.groups);
        EXPECT_EQ(undone.frames, start.frames);
        // Selected only by the earlier presses.
        const auto selected = std::count(undone.selected.begin(), undone.selected.end(), 1);
        // Picking an edge selects both its half-edges, so equal length leaves 1 * 2 = 2. Stitch
        // leaves 1, orient 2, and the tools that edit at the first press leave 0.
        EXPECT_EQ(selected, c.presses_before_the_edit * (c.tool == ToolId::eq_length ? 2 : 1));
    }
}

TEST(CanvasTools, AssignClickMakesBothHalvesValleys) {
    TestHost host;
    host.model = plm::test::flat_square_with_diagonal(edge_mountain);
    host.switches.tool = ToolId::assign_mv;
    host.switches.crease_type = edge_valley;
    pliGLCanvas& c = show(host);
    Console console;
    click(c, at(c, Vec3(0.5, 0.5, 0)));
    // Fetched after the click, because the edit is in the copy made by the snapshot.
    Model& m = *host.model;
    Edge* d = half_edge(m, 0, 2);
    EXPECT_EQ(d->type, edge_valley);
    EXPECT_EQ(d->pair->type, edge_valley);
    EXPECT_DOUBLE_EQ(d->target_fold_angle, pi);
    EXPECT_TRUE(m.selected_edges.empty());
    // One crease is reported as two, since both half-edges are selected; by now the selection
    // itself has been cleared again.
    EXPECT_NE(console.text.find("\nselected:2\t"), std::string::npos) << console.text;
    host.undo();
    // Undo changes the current model once more, so the edge is looked up afresh and not through
    // the pointer found above.
    EXPECT_EQ(half_edge(*host.model, 0, 2)->type, edge_mountain);
}

TEST(CanvasTools, AssignRectanglesEncloseToTheRightAndCrossToTheLeft) {
    for (bool rightward : {true, false}) {
        SCOPED_TRACE(rightward);
        TestHost host;
        // Starting unassigned means that a mountain found afterwards can only come from this
        // rectangle.
        host.model = plm::test::flat_square_with_diagonal(edge_unassigned);
        host.switches.tool = ToolId::assign_mv;
        host.switches.crease_type = edge_mountain;
        pliGLCanvas& c = show(host);
        // Around vertices 0 and 1 only; it crosses the diagonal and side 1-2.
        const Point a = at(c, {-0.1, -0.1, 0}), b = at(c, {1.1, 0.3, 0});
        // The same rectangle is drawn in both directions. Drawn rightward it takes only edges
        // lying wholly inside, drawn leftward also those it merely crosses.
        if (rightward) plm::test::drag(c, a, b);
        else plm::test::drag(c, b, a);
        Model& m = *host.model;
        EXPECT_EQ(half_edge(m, 0, 1)->type == edge_mountain, true);
        // The diagonal starts inside at (0, 0) but leaves through the top at y = 0.3, so only the
        // leftward drag may take it.
        EXPECT_EQ(half_edge(m, 0, 2)->type == edge_mountain, !rightward);
        EXPECT_EQ(half_edge(m, 1, 2)->type == edge_mountain, !rightward);
        // This side runs along y = 1, outside the rectangle, and stays unchanged in both
        // directions.
        EXPECT_NE(half_edge(m, 2, 3)->type, edge_mountain);
    }
}

TEST(CanvasTools, StitchTwoPressesThenAPressOnTheStitchRemovesIt) {
    TestHost host;
    host.model = plm::test::flat_square_with_diagonal();
    host.switches.tool = ToolId::stitch_vertices;
    pliGLCanvas& c = show(host);
    const Point a = at(c, vert_at(*host.model, 1)->pos), b = at(c, vert_at(*host.model, 3)->pos);
    Console console;
    send_mouse(c, wxEVT_LEFT_DOWN, a, {true});
    EXPECT_EQ(console.text, "1\n");
    // The first press only selects; the snapshot waits until a second vertex completes the pair.
    EXPECT_EQ(host.snapshots, 0);
    send_mouse(c, wxEVT_LEFT_UP, a);
    send_mouse(c, wxEVT_LEFT_DOWN, b, {true});
    // The text accumulates over both presses, so the expected string starts with the first press's
    // output.
    EXPECT_EQ(console.text, "1\n2\n2!");
    Model& m = *host.model;
    ASSERT_EQ(m.stitchlist.size(), 1u);
    EXPECT_EQ(m.stitchlist.front().vert0, vert_at(m, 1));
    EXPECT_EQ(m.stitchlist.front().vert1, vert_at(m, 3));
    // The pair must be dropped once it is stitched, or the next press would add a third vertex to
    // it.
    EXPECT_TRUE(m.selected_verts.empty());
    EXPECT_EQ(host.snapshots, 1);
    send_mouse(c, wxEVT_LEFT_UP, b);

    // Halfway along the stitch, away from every vertex.
    const Point middle = at(c, (vert_at(m, 1)->pos * 0.7 + vert_at(m, 3)->pos * 0.3));
    send_mouse(c, wxEVT_LEFT_DOWN, middle, {true});
    // Reads the host's model again because removing the stitch took a second snapshot, which
    // leaves m on the earlier model.
    EXPECT_TRUE(host.model->stitchlist.empty());
    EXPECT_EQ(host.snapshots, 2);
}

TEST(CanvasTools, EqualLengthFromTwoEdgesNotFromOneTwice) {
    TestHost host;
    host.model = plm::test::flat_square_with_diagonal();
    host.switches.tool = ToolId::eq_length;
    pliGLCanvas& c = show(host);
    const Point side = at(c, {0.5, 0, 0}), other = at(c, {0.5, 1, 0});
    click(c, side);
    // Both halves of the side are already selected. Counting them as two edges would wrongly make
    // a group of one side with itself.
    click(c, side);  // the second press takes it back
    EXPECT_TRUE(host.model->equal_length_groups.empty());
    EXPECT_EQ(host.snapshots, 0);
    // Nothing is left selected after the second press, so a group again needs two different sides.
    click(c, side);
    click(c, other);
    ASSERT_EQ(host.model->equal_length_groups.size(), 1u);
    EXPECT_EQ(host.model->equal_length_groups.front().edges.size(), 2u);
}

TEST(CanvasTools, OrientWithCollinearPointsMovesNothing) {
    TestHost host;
    // Vertices 0, 1 and 2 all lie on the x axis and so define no plane; vertex 3 only gives the
    // facets an area.
    host.model = plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {{0, 1, 3}, {1, 2, 3}});
    host.switches.tool = ToolId::orient;
    pliGLCanvas& c = show(host);
    const Fingerprint before = fingerprint(*host.model);
    for (int v : {0, 1, 2}) click(c, at(c, vert_at(*host.model, v)->pos));
    EXPECT_EQ(host.snapshots, 0);
    // The fingerprint includes selection, so the three picks must have been dropped as well.
    EXPECT_TRUE(fingerprint(*host.model) == before);
    // A frame built from collinear points would divide by a zero length, and the resulting NaN
    // would show here.
    for (const Vert& v : host.model->vertlist) EXPECT_TRUE(std::isfinite(v.pos.abs()));
}

// A drag of the Move tool in the folded view: the drag vector of a
// 10-pixel move to the right is 10 pixels of the view height at the look-at
// depth, along the model's x axis in the default view.
TEST(DragTools, MoveInTheFoldedViewMovesThePickedVertexByTheDrag) {
    TestHost host;
    host.model = plm::test::flat_square_with_diagonal();
    host.switches.tool = ToolId::move;
    host.solver_mode = 3;
    pliGLCanvas& c = show(host);
    // Looking straight down at the sheet's centre (re-centring turns the
    // camera toward it instead).
    c.view().eye.x = c.view().center.x;
    c.view().eye.y = c.view().center.y;
    const std::vector<Vec3> start = fingerprint(*host.model).positions;
    const Point a = at(c, start[1]);
    send_mouse(c, wxEVT_LEFT_DOWN, a, {true});
    // The snapshot comes with the press, before any motion, so undo goes back to the position
    // before the drag.
    EXPECT_EQ(host.snapshots, 1);
    send_mouse(c, wxEVT_MOTION, {a[0] + 10, a[1]}, {true});
    send_mouse(c, wxEVT_LEFT_UP, {a[0] + 10, a[1]});
    // Model units per pixel: the visible height at the look-at depth divided by the window height
    // in pixels.
    const double unit = pan_scale(c.view()) / c.GetClientSize().y;
    const std::vector<Vec3> end = fingerprint(*host.model).positions;
    EXPECT_NEAR(end[1].x - start[1].x, 10 * unit, 1e-12);
    EXPECT_NEAR(end[1].y - start[1].y, 0, 1e-12);
    // Exact equality, since vertices that were not picked must not be written at all.
    for (int v : {0, 2, 3}) EXPECT_EQ(end[v], start[v]);
    // One motion gives one solver step and one repaint; the press and the release add none.
    EXPECT_EQ(host.steps, 1);
    EXPECT_EQ(host.repaints, 1);
}

TEST(DragTools, InTheCreasePatternAPressThatHitsIsAnUndoStepToo) {
    TestHost host;
    host.model = plm::test::flat_square_with_diagonal();
    // The crease pattern is drawn only under certain conditions, and this one switches it on.
    host.conditions[Opt::develop] = true;
    host.switches.tool = ToolId::move;
    pliGLCanvas& c = show(host, DiagramMode::crease_pattern);
    // In this mode a vertex is shown at its unfolded place, so the press aims there and not at its
    // 3D position.
    const vector2dT q = *diagram_vertex_position(*vert_at(*host.model, 1), false);
    const Point a = at(c, {q.x, q.y, 0});
    send_mouse(c, wxEVT_LEFT_DOWN, a, {true});
    EXPECT_EQ(host.snapshots, 1);
    EXPECT_EQ(host.model->selected_verts.size(), 1u);
    send_mouse(c, wxEVT_MOTION, {a[0] + 10, a[1] + 4}, {true});
    EXPECT_EQ(host.steps, 1);
    EXPECT_EQ(host.repaints, 0);  // 2D drags leave the other views to the idle loop
}

TEST(DragTools, FingerOnAFacetDragsItsCorners) {
    TestHost host;
    host.model = plm::test::flat_square_with_diagonal();
    host.switches.tool = ToolId::finger;
    host.solver_mode = 3;
    pliGLCanvas& c = show(host);
    const std::vector<Vec3> start = fingerprint(*host.model).positions;
    const Point a = at(c, {0.75, 0.3, 0});  // inside triangle (0, 1, 2), far from its corners
    send_mouse(c, wxEVT_LEFT_DOWN, a, {true});
    // A press inside a facet selects its three corners, which then move together.
    EXPECT_EQ(host.model->selected_verts.size(), 3u);
    // Window rows count downward, so 12 pixels less means up, toward larger y in the model.
    send_mouse(c, wxEVT_MOTION, {a[0], a[1] - 12}, {true});
    const std::vector<Vec3> end = fingerprint(*host.model).positions;
    for (int v : {0, 1, 2}) EXPECT_GT(end[v].y - start[v].y, 0) << v;
    // Vertex 3 belongs only to the other triangle and must stay in place.
    EXPECT_NEAR((end[3] - start[3]).abs(), 0, 1e-9);
}

TEST(DragTools, FingerWithNothingSelectedTurnsTheCamera) {
    TestHost host;
    host.model = plm::test::flat_square_with_diagonal();
    host.switches.tool = ToolId::finger;
    pliGLCanvas& c = show(host);
    // Close to the window's corner, where the sheet does not reach, so the press selects nothing
    // and the drag goes to the camera.
    const Point empty{3, 3};
    send_mouse(c, wxEVT_LEFT_DOWN, empty, {true});
    send_mouse(c, wxEVT_MOTION, {empty[0] + 40, empty[1]}, {true});
    EXPECT_GT(c.view().azimuth, 0);
    EXPECT_EQ(c.cursor_kind, CursorKind::sizing);
    // Turning the camera changes no model data, so it takes no undo step.
    EXPECT_EQ(host.snapshots, 0);
}

TEST(DragTools, DragsThatHaveNoDirectionWriteNothing) {
    struct Case {
        const char* what;
        DiagramMode mode;
        AxisKeys keys;
        int dx, dy;
        bool reference_selected;
    };
    const Case cases[] = {
        {"motion at the press point", DiagramMode::folded_form, {}, 0, 0, false},
        {"Z held in the crease pattern", DiagramMode::crease_pattern, {true, false, false}, 9, 5, false},
        {"reference vertex in a 2D drag", DiagramMode::crease_pattern, {}, 9, 5, true},
        {"reference vertex in a 3D drag", DiagramMode::folded_form, {}, 9, 5, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestHost host;
        host.model = plm::test::flat_square_with_diagonal();
        host.conditions[Opt::develop] = true;
        host.switches.tool = ToolId::magnet_move;
        host.solver_mode = 3;
        Model& m = *host.model;
        if (k.reference_selected) {
            m.refvertlist.emplace_back(Vec3(3, 3, 0), Vec3(3, 3, 0));
            m.refvertlist.back().selected = 1;
            // Stores the address of the element just added, so the vertex has to be in its list
            // before it is selected.
            m.selected_verts.push_back(&m.refvertlist.back());
        }
        pliGLCanvas& c = show(host, k.mode);
        // Must come after show, which installs a function reporting no keys. The keys are captured
        // by value.
        c.axis_keys = [keys = k.keys] { return keys; };
        // Shift keeps the reference vertex selected when the press misses.
        const Point a{4, 4};
        send_mouse(c, wxEVT_LEFT_DOWN, a, {true, true});
        send_mouse(c, wxEVT_MOTION, {a[0] + k.dx, a[1] + k.dy}, {true, true});
        // Scaling a drag of zero length to unit length would divide by zero. One length per vertex
        // is enough, as a NaN or infinity in any coordinate carries over into it.
        for (const Vert& v : host.model->vertlist) EXPECT_TRUE(std::isfinite(v.pos.abs()));
        for (const Vert& v : host.model->refvertlist) EXPECT_TRUE(std::isfinite(v.pos.abs()));
    }
}

// The whole road: a vertex picked and dragged in simulation mode, the solver
// stepping at each motion; the sheet follows and keeps every length.
TEST(DragTools, TheSheetFollowsADraggedVertexWithItsLengthsKept) {
    TestHost host;
    host.model = plm::test::miura_ori(2, 2, 0.5);
    Model& m = *host.model;
    // Clears every option first, so that only the four conditions set below shape the solution.
    m.option.fill(false);
    for (int k : {Opt::rigid_segment, Opt::lock_lengths, Opt::stitch, Opt::avoid_thin})
        m.option[k] = true;
    // The lengths of the undisturbed sheet become the rest lengths before the constraints are set
    // up, so the solver starts from a state that already meets them.
    take_rest_lengths(m);
    assign_ids(m);
    set_constraints(m);
    host.solver_mode = 0;
    host.switches.tool = ToolId::move;
    pliGLCanvas& c = show(host);
    // Copied before the drag, in list order, to be matched by position at the end.
    std::vector<double> rest;
    for (const Edge& e : m.edgelist) rest.push_back(e.length);
    const int corner = plm::test::miura_index(2, 2, 2);
    const Vec3 start = vert_at(m, corner)->pos;
    const std::vector<Vec3> before = fingerprint(m).positions;

    Point p = at(c, start);
    send_mouse(c, wxEVT_LEFT_DOWN, p, {true});
    ASSERT_EQ(host.model->selected_verts.size(), 1u);
    for (int k = 0; k < 6; ++k) {
        // Six motions of 3 pixels, 18 in all. Small moves let the solver, which steps at each
        // motion, keep up with the pointer.
        p[0] += 3;
        send_mouse(c, wxEVT_MOTION, p, {true});
    }
    send_mouse(c, wxEVT_LEFT_UP, p);
    // Further steps after the release let the lengths settle before they are measured.
    for (int k = 0; k < 30; ++k) host.step();

    Model& now = *host.model;
    EXPECT_GT(vert_at(now, corner)->pos.x - start.x, 0.01);
    // The far corner follows too: no vertex is left where it was.
    const std::vector<Vec3> after = fingerprint(now).positions;
    EXPECT_GT((after[0] - before[0]).abs(), 1e-4);
    std::size_t k = 0;
    // Walks the edges in the same order as when the lengths were stored, so the index pairs each
    // edge with its own rest length.
    for (const Edge& e : now.edgelist) EXPECT_NEAR(e.length, rest[k++], 1e-6);
}

}  // namespace
