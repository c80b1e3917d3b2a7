// Numbering of elements and unknowns, welding, overlays, and the targets set
// from crease types, parities and the current fold.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "core/constants.h"
#include "model/consistency.h"
#include "model/model.h"
#include "model/numbering.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/model_fixtures.h"

using namespace plm;

using plm::ConstraintOptions;
using plm::Edge;
using plm::Model;
using plm::Stitch;
using plm::Vert;
using plm::test::half_edge;
using plm::test::vert_at;
using plm::test::Vec3;

namespace {

using plm::pi;

// One facet makes three edges, each with a facet-side half and an outer half, so the tests below
// can count on 3 edges, 6 half-edges and 3 open vertices.
std::unique_ptr<Model> triangle() {
    return plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
}

// Four triangles around vertex 0 at the origin; spoke types given.
std::unique_ptr<Model> fan4(int type = plm::edge_unassigned) {
    // The last triangle returns to vertex 1, which closes the ring and makes vertex 0 interior.
    // Types are given for the four spokes only; the four rim edges 1-2, 2-3, 3-4 and 4-1 are left
    // to the builder.
    return plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}},
                                 {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}},
                                 {{{0, 1}, type}, {{0, 2}, type}, {{0, 3}, type}, {{0, 4}, type}});
}

// The case table fills this by position, so the order of the fields must match the order of the
// numbers in each row.
struct Counters {
    uint64_t vert_all, vert_out, vert_in, edge_half, edge_all, edge_in, face_all, var;
};

void expect_counters(const Model& m, const Counters& c) {
    EXPECT_EQ(m.n_vert_all, c.vert_all);
    EXPECT_EQ(m.n_vert_out, c.vert_out);
    EXPECT_EQ(m.n_vert_in, c.vert_in);
    EXPECT_EQ(m.n_edge_half, c.edge_half);
    EXPECT_EQ(m.n_edge_all, c.edge_all);
    EXPECT_EQ(m.n_edge_in, c.edge_in);
    EXPECT_EQ(m.n_face_all, c.face_all);
    EXPECT_EQ(m.n_var, c.var);
}

// Numbers that must hold on any numbered model, whatever its shape.
void expect_numbering_invariants(const Model& m) {
    // Sets are used because paired halves repeat an edge id. The number of distinct ids must come
    // to the number of edges, while the index must differ for every half-edge.
    std::set<int> edge_ids, indices;
    for (const Edge& e : m.edgelist) {
        ASSERT_GE(e.id, 0);
        EXPECT_LT(e.id, static_cast<int>(m.n_edge_all));
        // Both halves carry one edge number and one unknown number. A half without a pair has
        // nothing to agree with and counts as an edge of its own.
        if (e.pair) {
            EXPECT_EQ(e.id, e.pair->id);
            EXPECT_EQ(e.id_var, e.pair->id_var);
        }
        edge_ids.insert(e.id);
        indices.insert(e.index);
    }
    EXPECT_EQ(edge_ids.size(), m.n_edge_all);
    EXPECT_EQ(indices.size(), m.n_edge_half);
    int k = 0, in = 0, out = 0;
    for (const Vert& v : m.vertlist) {
        // Vertex ids follow list order without gaps.
        EXPECT_EQ(v.id, k++);
        // Each comparison yields 0 or 1, so a sum of 1 means the vertex is numbered either as
        // interior or as open, never as both or neither.
        EXPECT_EQ((v.index_in >= 0) + (v.index_out >= 0), 1);
        if (v.index_in >= 0) {
            // Interior and open vertices have separate running numbers, each from 0 in list order.
            // In the fan, vertex 0 has index_in 0 and vertices 1 to 4 have index_out 0 to 3.
            EXPECT_EQ(v.index_in, in++);
        }
        if (v.index_out >= 0) {
            EXPECT_EQ(v.index_out, out++);
        }
    }
}

}  // namespace

TEST(Numbering, CounterTable) {
    struct Case {
        std::string name;
        std::function<std::unique_ptr<Model>()> make;
        std::vector<ConstraintOptions::Index> options;
        Counters expected;
    };
    const auto G = ConstraintOptions::gravity, T = ConstraintOptions::tensegrity,
               D = ConstraintOptions::develop_robust, S = ConstraintOptions::shaky,
               B = ConstraintOptions::bending;
    // The last number of a row is the sum of the blocks of unknowns. A triangle has 3 * 3 = 9
    // position unknowns; tensegrity, shaky or bending adds 3 densities for 12; gravity adds those
    // and the support load for 13; develop_robust adds two plane coordinates per vertex for 15.
    // The empty model with gravity still has the one support load.
    const std::vector<Case> cases = {
        {"empty", [] { return std::make_unique<Model>(); }, {}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"empty, gravity", [] { return std::make_unique<Model>(); }, {G}, {0, 0, 0, 0, 0, 0, 0, 1}},
        {"triangle", triangle, {}, {3, 3, 0, 6, 3, 0, 1, 9}},
        // Force densities: one unknown per edge, shared by both halves.
        {"triangle, tensegrity", triangle, {T}, {3, 3, 0, 6, 3, 0, 1, 12}},
        {"triangle, shaky", triangle, {S}, {3, 3, 0, 6, 3, 0, 1, 12}},
        {"triangle, bending", triangle, {B}, {3, 3, 0, 6, 3, 0, 1, 12}},
        {"triangle, gravity", triangle, {G}, {3, 3, 0, 6, 3, 0, 1, 13}},
        {"triangle, develop_robust", triangle, {D}, {3, 3, 0, 6, 3, 0, 1, 15}},
        {"fan", [] { return fan4(); }, {}, {5, 4, 1, 16, 8, 4, 4, 15}},
        {"tetrahedron", plm::test::tetrahedron, {}, {4, 0, 4, 12, 6, 6, 4, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = c.make();
        // Options must be set before numbering, since they decide which blocks of unknowns exist.
        for (auto o : c.options) m->option[o] = true;
        assign_ids(*m);
        EXPECT_TRUE(m->ids_valid);
        expect_counters(*m, c.expected);
        expect_numbering_invariants(*m);
        EXPECT_EQ(m->support_load.id, 0);
        // The support load keeps id 0 in every case, but has an unknown only with gravity. That
        // unknown is then the first one, number 0.
        EXPECT_EQ(m->support_load.id_var, m->option[G] ? 0 : -1);
    }
}

TEST(Numbering, UnknownsAreLaidOutInBlocks) {
    auto m = triangle();
    m->option[ConstraintOptions::gravity] = true;
    m->option[ConstraintOptions::develop_robust] = true;
    // An added load takes three unknowns after all other blocks, which brings the total to 1 + 3 +
    // 9 + 6 + 3 = 22.
    m->loadlist.emplace_back();
    assign_ids(*m);
    // support load 0, force densities 1..3, positions 4..12, xy 13..18, load 19..21
    std::set<int> densities;
    // The six halves collapse to three numbers because the two halves of an edge share theirs.
    for (const Edge& e : m->edgelist) densities.insert(e.id_var);
    EXPECT_EQ(densities, (std::set<int>{1, 2, 3}));
    int k = 0;
    for (const Vert& v : m->vertlist) {
        EXPECT_EQ(v.id_var, 4 + 3 * k);
        EXPECT_EQ(v.xy.id_var, 13 + 2 * k);
        EXPECT_EQ(v.xy2.id_var, 0);  // never an unknown
        ++k;
    }
    EXPECT_EQ(m->loadlist.front().id_var, 19);
    EXPECT_EQ(m->n_var, 22u);
    // Without develop_robust the crease-pattern coordinates are not unknowns.
    m->option[ConstraintOptions::develop_robust] = false;
    // Numbering again must also clear what an earlier run left: xy.id_var goes from 13, 15 and 17
    // back to -1.
    assign_ids(*m);
    for (const Vert& v : m->vertlist) EXPECT_EQ(v.xy.id_var, -1);
}

TEST(Numbering, PerimeterLoopOfATriangleRunsHeadToTail) {
    auto m = triangle();
    ASSERT_EQ(m->perimloops.size(), 1u);
    const auto& loop = m->perimloops.front();
    ASSERT_EQ(loop.size(), 3u);
    // The list has an end but the loop does not, so the last half-edge is compared with the first.
    for (auto it = loop.begin(); it != loop.end(); ++it) {
        auto next = std::next(it) == loop.end() ? loop.begin() : std::next(it);
        EXPECT_NE((*it)->face, nullptr);
        EXPECT_EQ((*it)->pair->face, nullptr);
        // A half-edge stores its head in vert, so the tail of the next one is read from its pair.
        // Head and tail must meet at the same vertex.
        EXPECT_EQ((*it)->vert, (*next)->pair->vert);
    }
    EXPECT_TRUE(check_consistency(*m));
}

TEST(Numbering, PairlessHalfEdgeAndIsolatedVertexAreNumberedWithoutAWalk) {
    auto m = triangle();
    // This half gets neither a pair nor a facet. It takes edge number 3 after the triangle's three
    // edges and index 6 after its six halves.
    Edge& loose = m->edgelist.emplace_back();
    loose.vert = vert_at(*m, 0);
    // A vertex without edges counts as open and still has a position, so the unknowns grow from 9
    // to 4 * 3 = 12.
    Vert& lone = m->vertlist.emplace_back(Vec3(3, 3, 0), Vec3(3, 3, 0));
    assign_ids(*m);
    EXPECT_EQ(loose.id, 3);
    EXPECT_EQ(loose.index, 6);
    EXPECT_EQ(m->n_edge_all, 4u);
    EXPECT_EQ(lone.id, 3);
    EXPECT_EQ(lone.index_out, 3);
    EXPECT_EQ(m->n_vert_out, 4u);
    EXPECT_EQ(m->n_var, 12u);

    // An interior vertex whose fan lost a pair link counts as open.
    auto f = fan4();
    // Both pointers of the pair are cleared, so neither half still refers to the other. The fan's
    // eight edges become nine: seven whole ones and two single halves.
    Edge* o = vert_at(*f, 0)->edge.front();
    o->pair->pair = nullptr;
    o->pair = nullptr;
    assign_ids(*f);
    EXPECT_EQ(vert_at(*f, 0)->index_out, 0);
    EXPECT_EQ(f->n_vert_in, 0u);
    EXPECT_EQ(f->n_edge_all, 9u);  // the split pair is numbered as two edges
}

TEST(Numbering, WeldedStitchesShareTheSmallestMeshVertexUnknowns) {
    auto m = plm::test::flat_square_with_diagonal();
    Vert* v1 = vert_at(*m, 1);
    Vert* v2 = vert_at(*m, 2);
    Vert* v3 = vert_at(*m, 3);
    assign_ids(*m);
    const uint64_t n_var = m->n_var;
    // These are read before any welding, to compare with the shared numbers and with those
    // restored at the end.
    const int own1 = v1->id_var, own2 = v2->id_var;

    // Vertex 3 is named first, yet vertex 1 becomes the representative: the place in the list
    // decides, not the order inside the stitch.
    m->stitchlist.emplace_back(v3, v1).welded = true;
    assign_ids(*m);
    EXPECT_EQ(v3->id_var, own1);
    EXPECT_EQ(v1->id_var, own1);
    EXPECT_EQ(v3->rep, v1);
    EXPECT_EQ(v1->rep, v1);
    // Welding does not shrink the system. The three unknowns vertex 3 had of its own are still
    // counted, though it now uses those of vertex 1.
    EXPECT_EQ(m->n_var, n_var);

    // Chained: 2 joins the group through 3.
    m->stitchlist.emplace_back(v2, v3).welded = true;
    assign_ids(*m);
    EXPECT_EQ(v2->id_var, own1);
    EXPECT_EQ(v2->rep, v1);

    // Unwelding restores each vertex's own unknowns.
    for (Stitch& s : m->stitchlist) s.welded = false;
    assign_ids(*m);
    EXPECT_EQ(v2->id_var, own2);
    EXPECT_EQ(v3->rep, v3);
}

TEST(Numbering, LongWeldedChainListedBackwardsSharesTheFirstVertex) {
    // Stitches (k, k+1) listed from the far end build the deepest possible
    // union-find chain; long enough to exhaust the stack of a recursive walk.
    const int n = 300000;
    Model m;
    std::vector<Vert*> v;
    v.reserve(n);
    // The addresses are kept while the list goes on growing, so appending a vertex must not move
    // the earlier ones.
    for (int k = 0; k < n; ++k) v.push_back(&m.vertlist.emplace_back(Vec3(k, 0, 0), Vec3(k, 0, 0)));
    for (int k = n - 2; k >= 0; --k) m.stitchlist.emplace_back(v[k], v[k + 1]).welded = true;
    assign_ids(m);
    // Samples next to the representative, in the middle and at the far end of the chain.
    for (int k : {1, n / 2, n - 1}) {
        EXPECT_EQ(v[k]->rep, v[0]) << k;
        EXPECT_EQ(v[k]->id_var, 0) << k;
    }
    // The total stays at three per vertex, 900000, although the sampled vertices all use the block
    // that starts at 0.
    EXPECT_EQ(m.n_var, 3u * n);
}

TEST(Numbering, AnchorWeldedToAMeshVertexNeverRepresentsIt) {
    auto m = plm::test::flat_square_with_diagonal();
    Vert* v1 = vert_at(*m, 1);
    Vert* v2 = vert_at(*m, 2);
    Vert* v3 = vert_at(*m, 3);
    // Anchors live in their own list. Their ids go on after the four mesh vertices, as 4 and 5,
    // but they are not counted in n_vert_all and have no unknowns.
    Vert& anchor = m->refvertlist.emplace_back(Vec3(1, 1, 1), Vec3(1, 1, 1));
    Vert& anchor2 = m->refvertlist.emplace_back(Vec3(2, 2, 2), Vec3(2, 2, 2));
    // The anchor is named first on purpose. Vertex 2 must still represent itself and keep 3 * 2 =
    // 6 as its first unknown.
    m->stitchlist.emplace_back(&anchor, v2).welded = true;
    assign_ids(*m);
    EXPECT_EQ(v2->id_var, 3 * 2);
    EXPECT_EQ(v2->rep, v2);
    EXPECT_EQ(anchor.id, 4);
    EXPECT_EQ(anchor2.id, 5);
    EXPECT_EQ(anchor.id_var, -1);
    EXPECT_EQ(m->n_vert_all, 4u);

    // A group of two mesh vertices and an anchor: the smaller mesh vertex.
    m->stitchlist.emplace_back(v3, &anchor2).welded = true;
    // Vertices 3 and 1 are joined only by way of anchor2, so the anchor has to pass the weld on
    // even though it cannot represent the group.
    m->stitchlist.emplace_back(&anchor2, v1).welded = true;
    assign_ids(*m);
    EXPECT_EQ(v3->id_var, v1->id_var);
    EXPECT_EQ(v3->rep, v1);
    EXPECT_EQ(anchor2.id_var, -1);
    // A mesh vertex that took its number from an anchor would show here as -1.
    for (const Vert& v : m->vertlist) {
        EXPECT_GE(v.id_var, 0);
        EXPECT_LT(v.id_var, static_cast<int>(m->n_var));
    }
}

TEST(Numbering, StitchesAndGroupsShareTheOverlayNumbers) {
    auto m = plm::test::flat_square_with_diagonal();
    m->stitchlist.emplace_back(vert_at(*m, 0), vert_at(*m, 2));
    auto& length_group = m->equal_length_groups.emplace_back();
    assign_ids(*m);
    EXPECT_EQ(m->stitchlist.front().id, 0);
    EXPECT_EQ(m->stitchlist.front().index, 0);
    EXPECT_EQ(length_group.id, 1);

    // A welded stitch still takes an overlay id, but its index is -1 because index runs over the
    // free stitches only.
    Stitch& welded = m->stitchlist.emplace_back(vert_at(*m, 1), vert_at(*m, 3));
    welded.welded = true;
    auto& angle_group = m->equal_angle_groups.emplace_back();
    auto& tension_group = m->eqten_groups.emplace_back();
    // The new elements shift the old numbers. Stitches come first (0, 1), then the eqten group
    // (2), the equal-length group (3, it was 1) and the equal-angle group (4), whatever the order
    // in which they were added.
    assign_ids(*m);
    EXPECT_EQ(welded.id, 1);
    EXPECT_EQ(welded.index, -1);
    EXPECT_EQ(tension_group.id, 2);
    EXPECT_EQ(length_group.id, 3);
    EXPECT_EQ(angle_group.id, 4);
    EXPECT_EQ(m->n_overlay, 5u);
    EXPECT_EQ(m->n_stitch_free, 1u);
}

TEST(Numbering, ConstraintsOfTheFirstSetOnly) {
    Model m;
    auto& first = m.constraintlist.emplace_back();
    auto& second = m.constraintlist.emplace_back();
    // The three lists get different lengths, 2, 1 and 3, so that the joined ids show where each
    // list starts.
    for (int k = 0; k < 2; ++k) first.objective.emplace_back();
    first.super.emplace_back();
    for (int k = 0; k < 3; ++k) first.equality.emplace_back();
    second.equality.emplace_back();
    assign_ids(m);
    std::vector<int> ids;
    for (auto* list : {&first.objective, &first.super, &first.equality})
        for (const auto& c : *list) ids.push_back(c.id);
    // Each list counts from 0 by itself: 0, 1 for objective, 0 for super, and 0, 1, 2 for
    // equality.
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 0, 0, 1, 2}));
    // The second set is not numbered, so its constraint stays at -1 and n_con remains 3.
    EXPECT_EQ(second.equality.front().id, -1);
    EXPECT_EQ(m.n_con, 3u);
    // Without any set the count must return to 0 and not keep the 3 of the run before.
    m.constraintlist.clear();
    assign_ids(m);
    EXPECT_EQ(m.n_con, 0u);
}

// ---- targets ----

TEST(Targets, FoldAngleTargetsFromTypes) {
    // Indexed by the type number: 0 and 2 fold to -pi, 1 and 3 to pi, 4 and 5 have target 0.
    const double expected[] = {-pi, pi, -pi, pi, 0, 0};
    for (int type = 0; type <= 5; ++type) {
        auto m = fan4(type);
        // A preset that no type asks for, so an edge that was passed over cannot be mistaken for
        // one whose target is 0.
        for (Edge& e : m->edgelist) e.target_fold_angle = 42;
        set_target_angles_from_type(*m);
        EXPECT_EQ(half_edge(*m, 0, 1)->target_fold_angle, expected[type]) << "type " << type;
        EXPECT_EQ(half_edge(*m, 1, 0)->target_fold_angle, expected[type]) << "type " << type;
        EXPECT_EQ(half_edge(*m, 1, 2)->target_fold_angle, 0) << "boundary";
    }
}

TEST(Targets, RestLengthsAndEdgeForces) {
    auto m = plm::test::folded_square(0.8);
    take_rest_lengths(*m);
    for (const Edge& e : m->edgelist) EXPECT_EQ(e.rest_length, e.length);

    // Boundary edges (type 5) keep their force densities; creases lose theirs.
    Edge* side01 = half_edge(*m, 0, 1);
    Edge* side12 = half_edge(*m, 1, 2);
    Edge* diagonal = half_edge(*m, 0, 2);
    // A nonzero force on every half shows which ones the reset clears and which it leaves.
    for (Edge& e : m->edgelist) e.force = 1;
    // Each half stores its own density, so both are set to keep the edge consistent.
    side01->force_density = side01->pair->force_density = 2;
    side12->force_density = side12->pair->force_density = 0.5;
    diagonal->force_density = diagonal->pair->force_density = 3;
    reset_edge_forces(*m);
    EXPECT_EQ(diagonal->force_density, 0);
    EXPECT_EQ(diagonal->pair->force, 0);
    EXPECT_EQ(side01->force_density, 2);
    EXPECT_EQ(side01->force, 1);
    // Each edge once: (2 * 1)^2 + (0.5 * 1)^2.
    EXPECT_NEAR(m->edge_force_sum, 4.25, 1e-12);
}

TEST(Targets, AngleSumTargetsFromParities) {
    struct Case {
        int parity;
        double defect_target, alt_sum_target;
    };
    // With parity p the rows follow defect target 2 pi (1 - p) and alternating sum target 2 pi p.
    // For p = -1 this gives 4 pi and -2 pi.
    const Case cases[] = {{0, 2 * pi, 0}, {1, 0, 2 * pi}, {-1, 4 * pi, -2 * pi}};
    for (const Case& c : cases) {
        auto m = fan4();
        Vert* centre = vert_at(*m, 0);
        Vert* ring = vert_at(*m, 1);
        // Both parities get the same value, so the expected targets hold whichever of the two a
        // setter reads.
        centre->parity_supp = centre->parity_mv = c.parity;
        ring->parity_supp = ring->parity_mv = c.parity;
        // Neither value is a target from the table, so finding them again on the rim vertex shows
        // they were copied from its current sums.
        ring->defect = 1.25;
        ring->alt_sum = -0.75;
        set_developability_targets(*m);
        set_flat_foldability_targets(*m);
        EXPECT_EQ(centre->defect_target, c.defect_target) << "parity " << c.parity;
        EXPECT_EQ(centre->alt_sum_target, c.alt_sum_target) << "parity " << c.parity;
        // Boundary vertices keep their current sums.
        EXPECT_EQ(ring->defect_target, 1.25);
        EXPECT_EQ(ring->alt_sum_target, -0.75);
    }
}

TEST(Targets, ReassignMountainValleyFromTheCurrentFold) {
    struct Case {
        double fold;
        int type;
        bool anneal, planarize;
        int expected_type;
        double expected_target;
    };
    // A fold of size 0.0005 counts as flat and gives an unassigned edge, or a flat one with
    // planarize. For larger folds the sign alone picks mountain or valley, whatever the old type
    // was. The target is then the full -pi or pi, or the current fold when anneal is set, as in -1
    // against -pi.
    const Case cases[] = {
        {0.0005, plm::edge_valley, false, false, plm::edge_unassigned, 0},
        {0.0005, plm::edge_valley, true, true, plm::edge_flat, 0},
        {-0.0005, plm::edge_unassigned, true, false, plm::edge_unassigned, 0},
        {-1, plm::edge_supp_mountain, false, false, plm::edge_mountain, -pi},
        {-1, plm::edge_supp_valley, true, false, plm::edge_mountain, -1},
        {0.7, plm::edge_unassigned, true, false, plm::edge_valley, 0.7},
        {0.7, plm::edge_mountain, false, true, plm::edge_valley, pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("fold " + std::to_string(c.fold) + " type " + std::to_string(c.type));
        auto m = plm::test::folded_square(c.fold, c.type);
        Edge* diagonal = half_edge(*m, 0, 2);
        // The remaining checks mean something only if the fixture really has the requested fold,
        // so the test stops here if it has not.
        ASSERT_NEAR(diagonal->fold_angle, c.fold, 1e-9);
        diagonal->force_density = diagonal->pair->force_density = 5;
        reassign_mountain_valley(*m, c.anneal, c.planarize);
        EXPECT_EQ(diagonal->type, c.expected_type);
        EXPECT_EQ(diagonal->pair->type, c.expected_type);
        EXPECT_NEAR(diagonal->target_fold_angle, c.expected_target, 1e-9);
        EXPECT_NEAR(diagonal->pair->target_fold_angle, c.expected_target, 1e-9);
        // Only types, targets and forces may change; the fold itself must stay as it was.
        EXPECT_NEAR(diagonal->fold_angle, c.fold, 1e-9);
        // Forces reset on creases; an unassigned edge keeps its own.
        EXPECT_EQ(diagonal->force_density, c.expected_type == plm::edge_unassigned ? 5 : 0);
        // The rim has no fold to read, so its edges must stay unassigned in every case.
        for (const Edge& e : m->edgelist) {
            if (e.boundary) {
                EXPECT_EQ(e.type, plm::edge_unassigned);
            }
        }
    }
    // A flat (type 4) edge is left alone whatever its fold.
    auto m = plm::test::folded_square(0.9, plm::edge_flat);
    // A fold of 0.9 would make a valley of an unassigned edge, so keeping the type shows that flat
    // edges are skipped.
    reassign_mountain_valley(*m, false, false);
    EXPECT_EQ(half_edge(*m, 0, 2)->type, plm::edge_flat);
}
