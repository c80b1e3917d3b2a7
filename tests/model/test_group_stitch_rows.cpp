// Equal-length and equal-angle group rows and stitch rows: values, terms and
// Jacobian rows against central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/constraints/constraint_set.h"
#include "model/constraints/group_rows.h"
#include "model/model.h"
#include "tests/support/model_fd_check.h"
#include "tests/support/model_fixtures.h"

using namespace plm;

namespace {

using plm::Edge;
using plm::Model;
using plm::test::Vec3;

// Builds into a fresh set on each call, so the function can also be handed to fd_check_rows as a
// row builder. The returned rows are copies in the order they were added, but their edge pointers
// still lead into m, which must outlive them.
std::vector<plm::Constraint> group_rows(Model& m) {
    plm::ConstraintSet set;
    add_group_constraints(m, set);
    return {set.equality.begin(), set.equality.end()};
}

// The same for stitches. Each stitch that yields rows yields them in x, y, z order, and the tests
// below index them by axis.
std::vector<plm::Constraint> stitch_rows(Model& m) {
    plm::ConstraintSet set;
    add_stitch_constraints(m, set);
    return {set.equality.begin(), set.equality.end()};
}

// Three separate right triangles whose first legs (0-1, 3-4, 6-7) are 1, 2 and 4 long.
std::unique_ptr<Model> three_triangles() {
    std::vector<Vec3> pos;
    std::vector<std::vector<int>> faces;
    const double sizes[] = {1, 2, 4};
    for (int k = 0; k < 3; ++k) {
        const double a = sizes[k];
        // Triangle k takes vertices 3k to 3k + 2 in its own plane z = k, so no two triangles share
        // a vertex. For k = 1 the leg 3-4 has length 2 at z = 1.
        pos.push_back(Vec3(0, 0, k));
        pos.push_back(Vec3(a, 0, k));
        pos.push_back(Vec3(0, a, k));
        faces.push_back({3 * k, 3 * k + 1, 3 * k + 2});
    }
    return plm::test::build_model(pos, faces);
}

TEST(GroupRows, EqualLengthGroupIsChainedMemberToMember) {
    auto m = three_triangles();
    Edge* e1 = plm::test::half_edge(*m, 0, 1);
    Edge* e2 = plm::test::half_edge(*m, 3, 4);
    Edge* e4 = plm::test::half_edge(*m, 6, 7);
    // Each member is compared with the one before it, not with the first: lengths 1, 2, 4 give 2 -
    // 1 = 1 and 4 - 2 = 2. A comparison with the first would make the second row 3. A group of n
    // members thus gives n - 1 rows.
    m->equal_length_groups.emplace_back().edges = {e1, e2, e4};
    m->equal_length_groups.emplace_back().edges = {e2};  // one member: no row
    m->equal_length_groups.emplace_back();               // empty: no row

    const auto rows = group_rows(*m);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[0].value, 1, 1e-12);
    EXPECT_NEAR(rows[1].value, 2, 1e-12);
    // The later member comes first with coefficient 1, its predecessor second with -1. The order
    // of the group's list therefore decides the signs.
    EXPECT_EQ(rows[0].p_el, (std::vector<Edge*>{e2, e1}));
    EXPECT_EQ(rows[1].p_el, (std::vector<Edge*>{e4, e2}));
    for (const auto& r : rows) EXPECT_EQ(r.k_el, (std::vector<double>{1, -1}));

    const auto fd = plm::test::fd_check_rows(*m, group_rows);
    EXPECT_EQ(fd.row_count, 2u);
    EXPECT_TRUE(fd.ok) << fd.report;
}

// Two hinges side by side, their diagonals folded by 0.3 and -0.5 (the second
// a mountain, unwrapped against its own target).
std::unique_ptr<Model> two_hinges() {
    const plm::test::Sheet a = plm::test::square_with_diagonal_sheet(0.3, plm::edge_valley);
    const plm::test::Sheet b = plm::test::square_with_diagonal_sheet(-0.5, plm::edge_mountain);
    plm::test::Sheet s = a;
    // The second sheet is moved 3 along x to stand beside the first. Its vertices follow the first
    // sheet's four, so all its indices go up by 4 and its diagonal 0-2 becomes 4-6.
    for (const Vec3& p : b.pos) s.pos.push_back(p + Vec3(3, 0, 0));
    for (const auto& f : b.faces) s.faces.push_back({f[0] + 4, f[1] + 4, f[2] + 4});
    for (const auto& [key, type] : b.types) s.types[{key.first + 4, key.second + 4}] = type;
    return plm::test::build_model(s);
}

TEST(GroupRows, EqualAngleGroupComparesStoredFoldAngles) {
    auto m = two_hinges();
    Edge* d0 = plm::test::half_edge(*m, 0, 2);
    Edge* d1 = plm::test::half_edge(*m, 6, 4);  // the other half of the second diagonal
    // The row value below is worked out from these two angles, so the test stops here if the
    // fixture does not give them.
    ASSERT_NEAR(d0->fold_angle, 0.3, 1e-12);
    ASSERT_NEAR(d1->fold_angle, -0.5, 1e-12);
    m->equal_angle_groups.emplace_back().edges = {d0, d1};

    const auto rows = group_rows(*m);
    ASSERT_EQ(rows.size(), 1u);
    // Later minus earlier with signs kept: -0.5 - 0.3 = -0.8. A valley and a mountain folded by
    // the same amount would still count as different.
    EXPECT_NEAR(rows[0].value, -0.8, 1e-12);
    EXPECT_EQ(rows[0].p_fold, (std::vector<Edge*>{d1, d0}));
    EXPECT_EQ(rows[0].k_fold, (std::vector<double>{1, -1}));

    const auto fd = plm::test::fd_check_rows(*m, group_rows);
    EXPECT_EQ(fd.row_count, 1u);
    EXPECT_TRUE(fd.ok) << fd.report;
}

TEST(GroupRows, TensionGroupsAndNoGroupsMakeNoRows) {
    auto m = three_triangles();
    EXPECT_TRUE(group_rows(*m).empty());
    // Equal-tension groups belong to the equilibrium rows.
    m->eqten_groups.emplace_back().edges = {plm::test::half_edge(*m, 0, 1), plm::test::half_edge(*m, 3, 4)};
    EXPECT_TRUE(group_rows(*m).empty());
}

// ---- stitches ----

double harmonic_mean_of_square() {
    // Four sides of 1 and a diagonal of sqrt 2, two halves each.
    return 10.0 / (8.0 + 2.0 / std::sqrt(2.0));
}

// Plain enum values, so the trace message prints 0 for a mesh end and 1 for a reference end.
enum End { mesh, reference };

// A stitch gives one row per axis, with one term for each end that is a mesh vertex. Reference
// points are not unknowns, so two of them leave nothing to solve for and no row. A welded stitch
// gives none either.
TEST(StitchRows, RowsPerKindOfStitch) {
    const struct {
        End end0, end1;
        bool welded;
        size_t rows;
        size_t terms;  // per row
    } cases[] = {
        {mesh, mesh, false, 3, 2},
        {mesh, reference, false, 3, 1},
        {reference, mesh, false, 3, 1},
        {reference, reference, false, 0, 0},
        {mesh, mesh, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.end0 << c.end1 << " welded " << c.welded);
        auto m = plm::test::flat_square_with_diagonal();
        // Reference points at (2, 3, 4) and (-1, 0.5, 2); mesh vertices 1 (1,0,0) and 3 (0,1,0).
        plm::Vert* r0 = &m->refvertlist.emplace_back(Vec3(2, 3, 4), Vec3(2, 3, 4));
        // r0 is still used after this second insertion, so the list has to keep the addresses of
        // its elements when it grows.
        plm::Vert* r1 = &m->refvertlist.emplace_back(Vec3(-1, 0.5, 2), Vec3(-1, 0.5, 2));
        plm::Vert* a = c.end0 == mesh ? plm::test::vert_at(*m, 1) : r0;
        plm::Vert* b = c.end1 == mesh ? plm::test::vert_at(*m, 3) : r1;
        m->stitchlist.emplace_back(a, b).welded = c.welded;

        const auto rows = stitch_rows(*m);
        ASSERT_EQ(rows.size(), c.rows);
        // The rows are scaled by the inverse harmonic mean of the edge lengths, here (8 + 1.4142)
        // / 10 = 0.9414. For two mesh ends a - b is (1, -1, 0), so the three values are 0.9414,
        // -0.9414 and 0.
        const double k = 1 / harmonic_mean_of_square();
        for (int i = 0; i < int(rows.size()); ++i) {
            const plm::Constraint& r = rows[i];
            ASSERT_EQ(r.p_coord.size(), c.terms);
            EXPECT_NEAR(r.value, k * (a->pos - b->pos)[i], 1e-12);
            // Terms are listed in the order of the ends, and a reference end takes no place. With
            // a reference first, the term of b is at index 0.
            size_t t = 0;
            if (c.end0 == mesh) {
                EXPECT_EQ(r.p_coord[t], a);
                // Row i holds only axis i of the vertex, hence k on one coordinate and 0 on the
                // other two.
                for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.k_coord[t][j], i == j ? k : 0, 1e-12);
                ++t;
            }
            if (c.end1 == mesh) {
                EXPECT_EQ(r.p_coord[t], b);
                for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.k_coord[t][j], i == j ? -k : 0, 1e-12);
            }
        }
    }
}

TEST(StitchRows, JacobianMatchesFiniteDifferences) {
    auto m = plm::test::folded_square(0.7);
    m->stitchlist.emplace_back(plm::test::vert_at(*m, 1), plm::test::vert_at(*m, 3));
    plm::Vert* ref = &m->refvertlist.emplace_back(Vec3(0.2, 0.3, 0.4), Vec3(0.2, 0.3, 0.4));
    m->stitchlist.emplace_back(ref, plm::test::vert_at(*m, 2));
    // The scale k depends on the edge lengths and so on the vertices being moved, while the row
    // terms carry only k and -k, with no derivative of k. The differences agree only if k is held
    // fixed.
    const auto fd = plm::test::fd_check_rows(*m, stitch_rows, plm::test::frozen_inverse_hm(1));
    // Three rows for the stitch between mesh vertices and three for the one to the reference
    // point.
    EXPECT_EQ(fd.row_count, 6u);
    EXPECT_TRUE(fd.ok) << fd.report;
}

// A mesh vertex stitched to a reference point where it stands stays there
// while a neighbour is dragged: the sheet turns about it instead.
TEST(StitchRows, ReferenceStitchHoldsTheVertexWhileANeighbourIsDragged) {
    auto m = plm::test::folded_square(0.5);
    m->option.fill(false);
    m->option[plm::ConstraintOptions::lock_lengths] = true;
    m->option[plm::ConstraintOptions::stitch] = true;
    plm::Vert* pinned = plm::test::vert_at(*m, 0);
    // The reference starts exactly at the vertex, so the stitch has no gap to close and any later
    // movement of the vertex is an error.
    plm::Vert* ref = &m->refvertlist.emplace_back(pinned->pos, pinned->pos);
    m->stitchlist.emplace_back(pinned, ref);
    plm::Vert* dragged = plm::test::vert_at(*m, 2);
    const Vec3 pin_start = pinned->pos, drag_start = dragged->pos;
    std::vector<double> lengths;
    // Taken in edge list order and compared in the same order at the end, which needs the list to
    // stay as it is while the solver steps.
    for (const Edge& e : m->edgelist) lengths.push_back(e.length);

    set_constraints(*m);
    for (int it = 0; it < 40; ++it) {
        // Thirty steps under load, then ten without, so that the tight tolerances below are met by
        // a settled sheet.
        dragged->force = it < 30 ? Vec3(0.02, -0.01, 0.03) : Vec3(0, 0, 0);  // then settle
        ASSERT_TRUE(m->solver.step());
    }
    EXPECT_LT((pinned->pos - pin_start).abs(), 1e-6);
    // Without this the test would also pass for a sheet that never moved.
    EXPECT_GT((dragged->pos - drag_start).abs(), 0.2);
    size_t k = 0;
    for (const Edge& e : m->edgelist) EXPECT_NEAR(e.length, lengths[k++], 1e-6);
}

}  // namespace
