/*
 * Pins the values that new mesh elements start with and the results of their small methods. Most
 * elements are made and linked by hand, without a model, so null links and broken loops can be
 * tried directly; only the sign test takes a built sheet. Wrong input is part of the contract
 * here: get_area reports on standard output and gives zero, get_vert raises an assertion and falls
 * back to the second end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/assert_recorder.h"
#include "tests/support/model_fixtures.h"
#include "model/model.h"

using namespace plm;

using plm::Edge;
using plm::Face;
using plm::Model;
using plm::Stitch;
using plm::Vert;
using plm::test::Vec3;

// All comparisons are exact, as the values are stored constants. An id or index of -1 means none
// has been given yet, while length, height and inv_height start at 1, not 0.
TEST(ElementDefaults, NewHalfEdgeIsUnassignedUnitAndUnlinked) {
    const Edge e;
    EXPECT_EQ(e.type, plm::edge_unassigned);
    EXPECT_EQ(e.id, -1);
    EXPECT_EQ(e.length, 1.0);
    EXPECT_EQ(e.dir, Vec3(1, 0, 0));
    EXPECT_EQ(e.bend, Vec3(0, 1, 0));
    EXPECT_EQ(e.height, 1.0);
    EXPECT_EQ(e.inv_height, 1.0);
    EXPECT_EQ(e.fold_weight0, -0.5);
    EXPECT_EQ(e.fold_weight1, -0.5);
    EXPECT_EQ(e.flexibility, 0.5);
    EXPECT_EQ(e.index, -1);
    EXPECT_EQ(e.id_var, -1);
    for (double zero : {e.sector, e.sector_target, e.cot, e.cot_ref, e.fold_angle, e.target_fold_angle,
                        e.valley_limit, e.mountain_limit, e.thin_limit, e.length2d, e.rest_length,
                        e.force_density, e.force, e.force_density_ratio, e.fold_increment})
        EXPECT_EQ(zero, 0.0);
    EXPECT_EQ(e.vert, nullptr);
    EXPECT_EQ(e.face, nullptr);
    EXPECT_EQ(e.pair, nullptr);
    EXPECT_EQ(e.next, nullptr);
    EXPECT_EQ(e.prev, nullptr);
    EXPECT_FALSE(e.boundary);
    EXPECT_FALSE(e.rigid);
    EXPECT_FALSE(e.flag);
    EXPECT_EQ(e.selected, 0);
}

TEST(ElementDefaults, NewVertexTakesItsPositionEverywhereAndRepresentsItself) {
    // rep holds the vertex's own address, so a vertex must not move once built. A std::list
    // constructs it in place and keeps it there; a growing vector would leave rep pointing at the
    // old spot.
    std::list<Vert> list;
    // The two arguments differ to show where each goes: uv, xy and xy2 follow the first, and only
    // target_pos takes the second.
    Vert& v = list.emplace_back(Vec3(1, 2, 3), Vec3(0, 0, 0));
    EXPECT_EQ(v.pos, Vec3(1, 2, 3));
    EXPECT_EQ(v.target_pos, Vec3(0, 0, 0));
    EXPECT_EQ(v.uv, Vec3(1, 2, 3));
    EXPECT_EQ(v.xy.x, 1.0);
    EXPECT_EQ(v.xy.y, 2.0);
    EXPECT_EQ(v.xy2.x, 1.0);
    EXPECT_EQ(v.xy2.y, 2.0);
    EXPECT_EQ(v.xy.id_var, 0);
    EXPECT_EQ(v.fold_sum, 2 * M_PI);
    EXPECT_EQ(v.rep, &v);
    EXPECT_EQ(v.normal, Vec3(0, 0, 1));
    EXPECT_EQ(v.target_normal, Vec3(0, 0, 1));
    EXPECT_EQ(v.id, -1);
    EXPECT_EQ(v.id_var, -1);
    EXPECT_EQ(v.index_in, -1);
    EXPECT_EQ(v.index_out, -1);
    EXPECT_EQ(v.parity_mv, 0);
    EXPECT_EQ(v.parity_supp, 0);
    EXPECT_EQ(v.defect_target, 0.0);
    EXPECT_EQ(v.alt_sum_target, 0.0);
    EXPECT_TRUE(v.edge.empty());
    EXPECT_EQ(v.pred, nullptr);
    EXPECT_FALSE(v.support || v.boundary || v.grounded || v.non_dev || v.non_flat);
}

TEST(ElementDefaults, FacesStitchesAndAnnotations) {
    const Face f;
    // Zero until computed, unlike a vertex normal, which starts as (0, 0, 1).
    EXPECT_EQ(f.normal, Vec3(0, 0, 0));
    EXPECT_EQ(f.area, 0.0);
    EXPECT_EQ(f.parity_mv, 0);
    EXPECT_EQ(f.parity_supp, 0);
    EXPECT_EQ(f.edge, nullptr);
    EXPECT_FALSE(f.flipped || f.degenerate);

    Vert a(Vec3(0, 0, 0), Vec3(0, 0, 0)), b(Vec3(1, 0, 0), Vec3(1, 0, 0));
    const Stitch s(&a, &b);
    EXPECT_EQ(s.vert0, &a);
    EXPECT_EQ(s.vert1, &b);
    EXPECT_EQ(s.active, 1);
    EXPECT_EQ(s.index, -1);
    EXPECT_FALSE(s.welded);

    const Model::MotionPath path;
    EXPECT_EQ(path.vert, nullptr);
    EXPECT_TRUE(path.keyframes.empty());
    const plm::Variable<double> var;
    EXPECT_EQ(var.id_var, -1);
    EXPECT_EQ(var.value, 0.0);
}

TEST(ElementDefaults, TypeNames) {
    Vert v(Vec3(0, 0, 0), Vec3(0, 0, 0));
    // The elements are held by reference, so the call reaches the derived type without slicing.
    // Brace initialisation keeps the temporaries alive as long as the table; without that, the
    // loop below would read dead objects.
    const struct {
        const plm::Component& element;
        const char* name;
    } table[] = {
        {v, "Vert"},
        {v.xy, "XYCoord"},
        {Edge(), "Edge"},
        {Face(), "Face"},
        {Stitch(&v, &v), "Stitch"},
        {Model::Edgegroup(), "EdgeGroup"},
        {Model::Orient(), "Orient"},
        {Model::MotionPath(), "MotionPath"},
        {plm::Variable<double>(), "Variable"},
        {plm::Variable<Vec3>(), "Variable"},
        {plm::Load(), "Variable"},
        {plm::Constraint(), "Constraint"},
    };
    for (const auto& row : table) EXPECT_EQ(row.element.get_type_name(), row.name);
}

TEST(EdgeOperations, IsMountainOrSupplementaryValley) {
    // Indexed by the edge type's number, so renumbering the types means reordering this array:
    // only 0 and 3 answer true.
    const bool expected[6] = {true, false, false, true, false, false};
    for (int type = 0; type < 6; ++type) {
        Edge e;
        e.type = type;
        EXPECT_EQ(e.is_m_or_sv(), expected[type]) << "type " << type;
    }
}

TEST(EdgeOperations, SetTargetAngleWritesThePairOnlyWhenThereIsOne) {
    Edge lone;
    // pair is null here, so it has to be tested before the angle is passed on.
    lone.set_target_angle(1.25);
    EXPECT_EQ(lone.target_fold_angle, 1.25);

    Edge a, b;
    a.pair = &b;
    b.pair = &a;
    // Set through b and read from both: the pair receives the same angle with the same sign, not
    // the opposite one.
    b.set_target_angle(-M_PI);
    EXPECT_EQ(a.target_fold_angle, -M_PI);
    EXPECT_EQ(b.target_fold_angle, -M_PI);
}

TEST(EdgeOperations, PrimarySignPicksTheHalfWithTheSmallerHeadId) {
    auto model = plm::test::flat_square_with_diagonal();
    int primaries = 0;
    for (Edge& e : model->edgelist) {
        ASSERT_NE(e.pair, nullptr);
        const int head = e.vert->id, tail = e.pair->vert->id;
        // The half from 0 to 2 has head 2 and tail 0 and gives -1, its pair gives 1. One half of
        // each edge is thus positive, and the sheet's four sides and diagonal make 5.
        EXPECT_EQ(e.primary_sign(), head < tail ? 1 : -1);
        EXPECT_EQ(e.primary_sign(), -e.pair->primary_sign());
        primaries += e.primary_sign() > 0;
    }
    EXPECT_EQ(primaries, 5);  // one per edge

    Edge* e = plm::test::half_edge(*model, 0, 2);
    ASSERT_NE(e, nullptr);
    // The head of e is also the tail of its pair, so one missing id makes both halves answer 0.
    // Each change is undone before the next, so that every case lacks just one thing.
    e->vert->id = -1;  // unnumbered head
    EXPECT_EQ(e->primary_sign(), 0);
    EXPECT_EQ(e->pair->primary_sign(), 0);
    e->vert->id = 2;
    e->pair->vert->id = -1;  // unnumbered tail
    EXPECT_EQ(e->primary_sign(), 0);
    e->pair->vert->id = 0;
    Edge* keep = e->pair;
    e->pair = nullptr;
    EXPECT_EQ(e->primary_sign(), 0);
    e->pair = keep;
    Edge headless;
    EXPECT_EQ(headless.primary_sign(), 0);
}

namespace {

// A closed loop of half-edges whose head corners are the given points.
std::vector<Edge> loop_through(const std::vector<vector2dT>& corners) {
    // Sized once before linking, because next and prev point into the vector's own storage and
    // growth would break them. Moving the vector out keeps that storage; a copy would still point
    // into the source.
    std::vector<Edge> loop(corners.size());
    for (std::size_t i = 0; i < loop.size(); ++i) {
        loop[i].p2d = corners[i];
        loop[i].next = &loop[(i + 1) % loop.size()];
        // Adding the size before taking 1 away keeps the unsigned index from wrapping: with four
        // corners, the prev of 0 is (0 + 4 - 1) % 4 = 3.
        loop[i].prev = &loop[(i + loop.size() - 1) % loop.size()];
    }
    return loop;
}

}  // namespace

TEST(EdgeOperations, GetAreaIsTheSignedLoopArea) {
    const struct {
        std::vector<vector2dT> corners;
        double area;
    } table[] = {
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1.0},
        {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}, -1.0},
        {{{2, 1}, {5, 1}, {2, 5}}, 6.0},  // 3-4-5 triangle away from the origin
        {{{0, 0}, {1, 0}, {2, 0}}, 0.0},
    };
    for (const auto& row : table) {
        auto loop = loop_through(row.corners);
        // Counterclockwise loops are positive and clockwise ones negative. The start edge must not
        // matter; the triangle has legs of 3 and 4, so its area is 6 wherever it lies.
        for (const Edge& start : loop) EXPECT_NEAR(start.get_area(), row.area, 1e-14);
    }
}

TEST(EdgeOperations, GetAreaOfAnOpenLoopReportsAndGivesZero) {
    // A null link, or links that close into a cycle missing the start.
    for (int knot = 0; knot < 2; ++knot) {
        auto loop = loop_through({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        // With the knot the walk goes 0, 1, 2, 1, 2 and so on without meeting null or its start,
        // so get_area needs a bound on its steps as well as a null test.
        loop[2].next = knot ? &loop[1] : nullptr;
        testing::internal::CaptureStdout();
        const double area = loop[0].get_area();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(area, 0.0) << "knot " << knot;
        EXPECT_NE(out.find("error : Edge::get_area()"), std::string::npos) << "knot " << knot;
    }
}

TEST(StitchOperations, GetVertGivesAReferenceToEitherEnd) {
    Vert a(Vec3(0, 0, 0), Vec3(0, 0, 0)), b(Vec3(1, 0, 0), Vec3(1, 0, 0)), c(Vec3(2, 0, 0), Vec3(2, 0, 0));
    Stitch s(&a, &b);
    EXPECT_EQ(s.get_vert(0), &a);
    EXPECT_EQ(s.get_vert(1), &b);
    // Assigning through the result changes vert0 itself, which works only because a reference to
    // the member is returned.
    s.get_vert(0) = &c;
    EXPECT_EQ(s.vert0, &c);
    {
        plm::test::ExpectAssert expect("u == 0 || u == 1");
        // Addresses are compared to show that an index out of range yields the member vert1, not a
        // copy of it. The block ends this expectation before the next one is set up for -1.
        EXPECT_EQ(&s.get_vert(2), &s.vert1);
    }
    plm::test::ExpectAssert expect("u == 0 || u == 1");
    EXPECT_EQ(s.get_vert(-1), &b);
}
