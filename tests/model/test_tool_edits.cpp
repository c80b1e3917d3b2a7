// The model edits behind the canvas tools, on small sheets: what each edit
// changes, what it refuses, and that the selection it acted on is spent.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/constants.h"
#include "model/consistency.h"
#include "model/model.h"
#include "model/numbering.h"
#include "model/selection.h"
#include "model/tool_edits.h"
#include "model/transforms.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using plm::test::half_edge;
using plm::test::Vec3;
using plm::test::vert_at;

namespace {

// The listed halves become the edge selection list (bytes untouched).
void select_edges(Model& m, std::initializer_list<Edge*> halves) {
    clear_selection(m, 'a');
    for (Edge* h : halves) m.selected_edges.push_back(h);
}

// Fills the list in the given order, which the stitch, orient and frame tests rely on, then has
// apply_selection bring the bytes into line with it.
void select_verts(Model& m, std::initializer_list<int> indices) {
    clear_selection(m, 'a');
    for (int i : indices) m.selected_verts.push_back(vert_at(m, i));
    apply_selection(m);
}

// Looks at the lists and at the bytes of vertices, half-edges and facets, because an empty list is
// not enough: collect_selection would bring back an element whose byte was left set.
bool nothing_selected(const Model& m) {
    auto none = [](const auto& list) {
        for (const auto& x : list)
            if (x.selected) return false;
        return true;
    };
    return m.selected_verts.empty() && m.selected_edges.empty() && m.selected_faces.empty() &&
           m.selected_stitches.empty() && m.selected_groups.empty() && none(m.vertlist) && none(m.edgelist) &&
           none(m.facelist);
}

// Matches lengths by place in edgelist, so `before` must come from lengths() on the same model
// with no half-edge added or removed since. Both measure from the positions, not the stored
// length, and so do not depend on a geometry update.
double max_length_change(const std::vector<double>& before, const Model& m) {
    double worst = 0;
    std::size_t k = 0;
    for (const Edge& e : m.edgelist) {
        const double now = (e.vert->pos - e.pair->vert->pos).abs();
        worst = std::max(worst, std::fabs(now - before[k++]));
    }
    return worst;
}

std::vector<double> lengths(const Model& m) {
    std::vector<double> out;
    for (const Edge& e : m.edgelist) out.push_back((e.vert->pos - e.pair->vert->pos).abs());
    return out;
}

// The diagonal starts as a valley, so five of the six cases have to change it. Mountain kinds get
// the target -pi, valley kinds pi, and flat and unassigned 0, on both halves.
TEST(AssignCreaseType, EveryCodeSetsBothHalvesAndItsTarget) {
    struct Case {
        int type;
        double target;
    };
    const Case cases[] = {{edge_mountain, -pi}, {edge_valley, pi},      {edge_supp_mountain, -pi},
                          {edge_supp_valley, pi}, {edge_flat, 0},       {edge_unassigned, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto m = plm::test::flat_square_with_diagonal(edge_valley);
        Edge* d = half_edge(*m, 0, 2);
        select_edges(*m, {d, d->pair});
        ASSERT_TRUE(assign_crease_type(*m, c.type));
        for (Edge* h : {d, d->pair}) {
            EXPECT_EQ(h->type, c.type);
            EXPECT_EQ(h->target_fold_angle, c.target);
        }
        EXPECT_TRUE(nothing_selected(*m));
        // The boundary keeps its own code.
        EXPECT_EQ(half_edge(*m, 0, 1)->type, edge_unassigned);
    }
}

// The codes -1 and 6 lie just outside the table. A refusal keeps the selection, unlike a
// successful assignment, which spends it; that is also why one model can serve the three codes in
// turn.
TEST(AssignCreaseType, RefusesACodeOutsideTheTable) {
    auto m = plm::test::flat_square_with_diagonal(edge_valley);
    Edge* d = half_edge(*m, 0, 2);
    select_edges(*m, {d, d->pair});
    // The palette's cancel code must never become a crease type.
    for (int bad : {-1, 6, 5101}) {
        EXPECT_FALSE(assign_crease_type(*m, bad));
        EXPECT_EQ(d->type, edge_valley);
        EXPECT_EQ(m->selected_edges.size(), 2u);
    }
}

// Vertex 2 starts with the flag set and vertex 0 without it, so the toggle must act on the two
// separately: 0 turns on and 2 turns off. Vertex 1 is not selected and shows that nothing else
// changes.
TEST(VertexFlags, ToggleFlipsOnlyTheSelectedVertices) {
    for (VertexFlag flag : {VertexFlag::grounded, VertexFlag::support, VertexFlag::non_dev, VertexFlag::non_flat}) {
        auto m = plm::test::degree4_vertex();
        vertex_flag(*vert_at(*m, 2), flag) = true;
        select_verts(*m, {0, 2});
        toggle_vertex_flag(*m, flag);
        EXPECT_TRUE(vertex_flag(*vert_at(*m, 0), flag));
        EXPECT_FALSE(vertex_flag(*vert_at(*m, 2), flag));
        EXPECT_FALSE(vertex_flag(*vert_at(*m, 1), flag));
        EXPECT_TRUE(nothing_selected(*m));
    }
}

// The list holds two entries per edge, so a toggle per entry would turn each edge over twice and
// leave it as it was. The diagonal is listed with its half first and the side with its pair first,
// as the outcome may not depend on that order.
TEST(RigidEdges, BothHalvesListedFlipTheEdgeOnce) {
    auto m = plm::test::flat_square_with_diagonal();
    Edge* d = half_edge(*m, 0, 2);
    Edge* side = half_edge(*m, 1, 2);
    side->rigid = side->pair->rigid = true;
    select_edges(*m, {d, d->pair, side->pair, side});
    toggle_rigid_edges(*m);
    EXPECT_TRUE(d->rigid && d->pair->rigid);
    EXPECT_FALSE(side->rigid || side->pair->rigid);
    EXPECT_TRUE(nothing_selected(*m));
}

TEST(Unweld, TwoEdgesAtOneBoundaryVertexAreBothCutInAnyOrder) {
    // Miura 3 x 3: vertex 1 = (1, 0) is on the boundary; 5 = (1, 1) and
    // 6 = (2, 1) are interior. The first cut splits vertex 1, which renumbers
    // the vertices the second edge's primary half depends on.
    const int n = 3;
    const int b = plm::test::miura_index(n, 1, 0), p = plm::test::miura_index(n, 1, 1),
              q = plm::test::miura_index(n, 2, 1);
    for (int order = 0; order < 4; ++order) {
        SCOPED_TRACE(order);
        auto m = plm::test::miura_ori(n, n, 0);
        Edge* a = half_edge(*m, b, p);
        Edge* c = half_edge(*m, b, q);
        ASSERT_TRUE(a && c);
        const std::size_t verts = m->vertlist.size();
        switch (order) {
            case 0: select_edges(*m, {a, a->pair, c, c->pair}); break;
            case 1: select_edges(*m, {c, c->pair, a, a->pair}); break;
            case 2: select_edges(*m, {a->pair, a, c->pair, c}); break;
            default:
                // Edge list order, as a pick collects it.
                select_edges(*m, {a, c});
                // These two calls turn the list into bytes and build it anew from them, so the
                // order a, c given above no longer counts.
                apply_selection(*m);
                collect_selection(*m);
                break;
        }
        EXPECT_EQ(unweld_selected_edges(*m), 2);
        // a->pair and c->pair are read after the cuts, so they name the partners the halves have
        // now. One half of each such pair must be without a facet, which means the edge lies on a
        // boundary.
        for (Edge* h : {a, a->pair, c, c->pair}) EXPECT_TRUE(h->face == nullptr || h->pair->face == nullptr);
        // Each cut ran from a boundary vertex into the sheet: one new vertex each.
        EXPECT_EQ(m->vertlist.size(), verts + 2);
        EXPECT_TRUE(check_consistency(*m));
        EXPECT_TRUE(nothing_selected(*m));
    }
}

// A boundary edge is already open on one side, so the count of cuts is 0 and no vertex is split.
TEST(Unweld, BoundaryEdgesAreLeftAlone) {
    auto m = plm::test::flat_square_with_diagonal();
    Edge* side = half_edge(*m, 0, 1);
    select_edges(*m, {side, side->pair});
    EXPECT_EQ(unweld_selected_edges(*m), 0);
    EXPECT_EQ(m->vertlist.size(), 4u);
}

// The square's diagonal runs from 0 to 2 and must end up between 1 and 3. half_edge gives null
// where no such half exists, which proves the old diagonal gone. With nothing selected the call
// answers false.
TEST(FlipEdge, TheFirstSelectedDiagonalTurns) {
    auto m = plm::test::flat_square_with_diagonal();
    Edge* d = half_edge(*m, 0, 2);
    select_edges(*m, {d, d->pair});
    EXPECT_TRUE(flip_selected_edge(*m));
    EXPECT_EQ(half_edge(*m, 0, 2), nullptr);
    EXPECT_NE(half_edge(*m, 1, 3), nullptr);
    EXPECT_TRUE(nothing_selected(*m));
    clear_selection(*m, 'a');
    EXPECT_FALSE(flip_selected_edge(*m));  // nothing selected
}

// Vertex 3 is selected before vertex 1 and must become vert0, although it comes later in vertlist.
// The new stitch goes to the front of stitchlist, ahead of the one already there. A single
// selected vertex gives null and adds nothing.
TEST(Stitches, TwoSelectedVerticesMakeOneStitchInSelectionOrder) {
    auto m = plm::test::flat_square_with_diagonal();
    m->stitchlist.emplace_back(vert_at(*m, 0), vert_at(*m, 1));
    select_verts(*m, {3, 1});
    Stitch* s = stitch_selected_verts(*m);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s, &m->stitchlist.front());
    EXPECT_EQ(s->vert0, vert_at(*m, 3));
    EXPECT_EQ(s->vert1, vert_at(*m, 1));
    EXPECT_EQ(s->active, 1);
    EXPECT_FALSE(s->welded);
    EXPECT_EQ(m->stitchlist.size(), 2u);
    EXPECT_TRUE(nothing_selected(*m));

    select_verts(*m, {2});
    EXPECT_EQ(stitch_selected_verts(*m), nullptr);
    EXPECT_EQ(m->stitchlist.size(), 2u);
}

// The remaining stitch is compared by address: removal may not move or rebuild it, since other
// lists can point to it.
TEST(Stitches, RemovingTheSelectedOnesKeepsTheOthers) {
    auto m = plm::test::flat_square_with_diagonal();
    m->stitchlist.emplace_back(vert_at(*m, 0), vert_at(*m, 1));
    m->stitchlist.emplace_back(vert_at(*m, 2), vert_at(*m, 3));
    assign_ids(*m);
    Stitch* keep = &m->stitchlist.back();
    m->selected_stitches.push_back(&m->stitchlist.front());
    remove_selected_stitches(*m);
    ASSERT_EQ(m->stitchlist.size(), 1u);
    EXPECT_EQ(&m->stitchlist.front(), keep);
    EXPECT_TRUE(m->selected_stitches.empty());
    plm::test::expect_all_pointers_owned(*m);
}

// Four listed halves must shrink to one per edge, the half whose end vertex has the lower id. As
// vert is the end a half points to, edge 0-1 is kept as the half from 1 to 0 when ids follow list
// order. The group goes into the list passed in, and the other list stays empty.
TEST(EdgeGroups, TwoEdgesMakeOneGroupOfOneHalfEach) {
    auto m = plm::test::flat_square_with_diagonal();
    Edge* a = half_edge(*m, 0, 1);
    Edge* b = half_edge(*m, 2, 3);
    select_edges(*m, {a, a->pair, b->pair, b});
    Edgegroup* g = group_selected_edges(*m, m->equal_length_groups);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(m->equal_length_groups.size(), 1u);
    ASSERT_EQ(g->edges.size(), 2u);
    for (const Edge* h : g->edges) EXPECT_LT(h->vert->id, h->pair->vert->id);
    EXPECT_TRUE(m->equal_angle_groups.empty());
    EXPECT_TRUE(nothing_selected(*m));
}

// Two entries in the selection are still one edge, so the minimum of two is counted after the
// halves are merged.
TEST(EdgeGroups, OneEdgeMakesNoGroup) {
    auto m = plm::test::flat_square_with_diagonal();
    Edge* a = half_edge(*m, 0, 1);
    select_edges(*m, {a, a->pair});
    EXPECT_EQ(group_selected_edges(*m, m->equal_length_groups), nullptr);
    EXPECT_TRUE(m->equal_length_groups.empty());
}

// selected_groups holds groups of both kinds. The call deletes from the list it is given, yet
// clears the whole group selection, including the equal-length group that stays in the model.
TEST(EdgeGroups, RemovalTouchesOnlyItsOwnList) {
    auto m = plm::test::flat_square_with_diagonal();
    Edge* a = half_edge(*m, 0, 1);
    Edge* b = half_edge(*m, 2, 3);
    for (auto* list : {&m->equal_length_groups, &m->equal_angle_groups}) {
        list->emplace_back();
        list->back().edges = {a, b};
    }
    assign_ids(*m);
    m->selected_groups = {&m->equal_length_groups.front(), &m->equal_angle_groups.front()};
    remove_selected_groups(*m, m->equal_angle_groups);
    EXPECT_EQ(m->equal_length_groups.size(), 1u);
    EXPECT_TRUE(m->equal_angle_groups.empty());
    EXPECT_TRUE(m->selected_groups.empty());
}

// The frame's axes already run along x and y, so no turn is needed and the matrix just moves O =
// (1, 0, 0) to the origin: the identity with -1 at row 0, column 3.
TEST(Orient, ShiftedFrameIsATranslation) {
    const auto t = orient_matrix({1, 0, 0}, {2, 0, 0}, {1, 1, 0});
    ASSERT_TRUE(t);
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) {
            const double want = (i == j ? 1.0 : 0.0) + (i == 0 && j == 3 ? -1.0 : 0.0);
            EXPECT_NEAR((*t)(i, j), want, 1e-15) << i << "," << j;
        }
}

// O must land on the origin, X on the positive x axis at its old distance from O, and Y in the
// plane z = 0 on the side where y is positive. The edge lengths over the whole sheet show that the
// move is rigid. The fixed seed makes the five shifts the same on each run.
TEST(Orient, FrameGoesToTheAxesAndTheSheetStaysRigid) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-2, 2);
    for (int trial = 0; trial < 5; ++trial) {
        auto m = plm::test::miura_ori(2, 2, 0.6);
        const int io = 0, ix = 4, iy = 2;
        // Move the sheet somewhere arbitrary first.
        const Vec3 shift(u(rng), u(rng), u(rng));
        for (Vert& v : m->vertlist) v.pos += shift;
        const std::vector<double> before = lengths(*m);
        // Copies, not references, since the call below changes the positions in place.
        const Vec3 o = vert_at(*m, io)->pos, x = vert_at(*m, ix)->pos, y = vert_at(*m, iy)->pos;
        select_verts(*m, {io, ix, iy});
        ASSERT_TRUE(orient_by_selected_verts(*m));
        const Vec3 O = vert_at(*m, io)->pos, X = vert_at(*m, ix)->pos, Y = vert_at(*m, iy)->pos;
        EXPECT_NEAR(O.abs(), 0, 1e-12);
        EXPECT_NEAR(X.x, (x - o).abs(), 1e-12);
        EXPECT_NEAR(X.y, 0, 1e-12);
        EXPECT_NEAR(X.z, 0, 1e-12);
        EXPECT_NEAR(Y.z, 0, 1e-12);
        EXPECT_GT(Y.y, 0);
        EXPECT_NEAR(Y.abs(), (y - o).abs(), 1e-12);
        EXPECT_LT(max_length_change(before, *m), 1e-12);
        EXPECT_TRUE(nothing_selected(*m));
    }
}

// Each frame lacks a direction: either X or Y falls on O, or the three points lie on one line. The
// matrix is refused, and the same points written into a square must stay exactly as they were. The
// selection is spent even so.
TEST(Orient, DegenerateFramesLeaveEveryPositionAsItWas) {
    struct Case {
        const char* what;
        Vec3 o, x, y;
    };
    const Case cases[] = {
        {"collinear", {0, 0, 0}, {1, 0, 0}, {3, 0, 0}},
        {"X on O", {1, 1, 1}, {1, 1, 1}, {0, 1, 0}},
        {"Y on O", {0, 0, 0}, {1, 0, 0}, {0, 0, 0}},
        {"all on one point", {2, 2, 2}, {2, 2, 2}, {2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(orient_matrix(c.o, c.x, c.y));
        auto m = plm::test::flat_square_with_diagonal();
        vert_at(*m, 0)->pos = c.o;
        vert_at(*m, 1)->pos = c.x;
        vert_at(*m, 2)->pos = c.y;
        std::vector<Vec3> before;
        for (const Vert& v : m->vertlist) before.push_back(v.pos);
        select_verts(*m, {0, 1, 2});
        EXPECT_FALSE(orient_by_selected_verts(*m));
        std::size_t k = 0;
        for (const Vert& v : m->vertlist) EXPECT_EQ(v.pos, before[k++]);
        EXPECT_TRUE(nothing_selected(*m));
    }
}

TEST(RepeatFrames, SixSelectedVerticesMakeOneFrame) {
    auto m = plm::test::miura_ori(2, 1, 0);
    select_verts(*m, {0, 1, 3, 1, 2, 4});  // a vertex may serve both frames
    // The list holds five distinct vertices once the bytes decide: no frame.
    collect_selection(*m);
    EXPECT_EQ(frame_selected_verts(*m), nullptr);
    select_verts(*m, {0, 1, 3});
    // Added straight to the list, with no apply_selection or collect_selection after it, so that
    // vertex 1 can stand there twice. A byte can mark a vertex just once, so six entries with a
    // repeat survive in the list alone.
    m->selected_verts.push_back(vert_at(*m, 1));
    m->selected_verts.push_back(vert_at(*m, 2));
    m->selected_verts.push_back(vert_at(*m, 4));
    Orient* o = frame_selected_verts(*m);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o, &m->orientlist.front());
    ASSERT_EQ(o->verts.size(), 6u);
    EXPECT_EQ(o->verts[2], vert_at(*m, 3));
    EXPECT_EQ(o->verts[5], vert_at(*m, 4));
    EXPECT_TRUE(nothing_selected(*m));
}

// The corners replace the facet as the selection, so its byte has to be cleared along with the
// list. The vector comparison checks their order as well.
TEST(FingerCorners, SelectedFacetsGiveTheirCornersAsTheSelection) {
    auto m = plm::test::flat_square_with_diagonal();
    clear_selection(*m, 'a');
    m->selected_faces.push_back(plm::test::face_at(*m, 1));  // triangle (0, 2, 3)
    apply_selection(*m);
    select_facet_corners(*m);
    EXPECT_TRUE(m->selected_faces.empty());
    EXPECT_FALSE(plm::test::face_at(*m, 1)->selected);
    std::vector<Vert*> got(m->selected_verts.begin(), m->selected_verts.end());
    EXPECT_EQ(got, (std::vector<Vert*>{vert_at(*m, 0), vert_at(*m, 2), vert_at(*m, 3)}));
}

TEST(SelectionRecord, PutsTheSelectionBackOnACopyInOrder) {
    auto m = plm::test::flat_square_with_diagonal();
    m->refvertlist.emplace_back(Vec3(5, 5, 0), Vec3(5, 5, 0));
    m->stitchlist.emplace_back(vert_at(*m, 0), &m->refvertlist.front());
    clear_selection(*m, 'a');
    // The anchor stands between two mesh vertices, so the record has to keep one order across
    // vertlist and refvertlist.
    m->selected_verts = {vert_at(*m, 3), &m->refvertlist.front(), vert_at(*m, 1)};
    m->selected_edges = {half_edge(*m, 0, 2)};
    m->selected_faces = {plm::test::face_at(*m, 1)};
    m->selected_stitches = {&m->stitchlist.front()};
    apply_selection(*m);
    m->refvertlist.front().selected = 1;
    const SelectionRecord r = record_selection(*m);

    Model copy(*m);
    // Clears whatever selection the copy brought along, so that what is found below comes from the
    // record.
    clear_selection(copy, 'a');
    restore_selection(copy, r);
    std::vector<Vert*> verts(copy.selected_verts.begin(), copy.selected_verts.end());
    EXPECT_EQ(verts, (std::vector<Vert*>{vert_at(copy, 3), &copy.refvertlist.front(), vert_at(copy, 1)}));
    EXPECT_EQ(copy.selected_edges.front(), half_edge(copy, 0, 2));
    // The list named the half from 0 to 2, yet the byte of the opposite half must be up too.
    // Vertex 0, an end of that edge and a corner of the selected facet, must stay unselected.
    EXPECT_TRUE(half_edge(copy, 2, 0)->selected);
    EXPECT_EQ(copy.selected_faces.front(), plm::test::face_at(copy, 1));
    EXPECT_EQ(copy.selected_stitches.front(), &copy.stitchlist.front());
    EXPECT_TRUE(copy.refvertlist.front().selected);
    EXPECT_FALSE(vert_at(copy, 0)->selected);
    plm::test::expect_all_pointers_owned(copy);
}

}  // namespace
