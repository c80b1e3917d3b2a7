// Direction-guard rows of vertices whose creases pass through the cone of the
// others, and second-order rows of the edge forces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/constants.h"
#include "model/constraints/constraint_set.h"
#include "model/constraints/direction_guard_rows.h"
#include "model/constraints/second_order_rows.h"
#include "model/model.h"
#include "model/numbering.h"
#include "tests/support/model_fd_check.h"
#include "tests/support/model_fixtures.h"

using namespace plm;

namespace {

using plm::Edge;
using plm::Model;
using plm::test::Vec3;

using plm::pi;

std::vector<plm::Constraint> guard_rows(Model& m) {
    plm::ConstraintSet set;
    add_direction_guard_constraints(m, set);
    return {set.equality.begin(), set.equality.end()};
}

// Vertex 0 at the origin with a spoke to each of `rims` (in rotation order);
// facets (0, k, k+1), every spoke a valley.
plm::test::Sheet wheel_sheet(const std::vector<Vec3>& rims) {
    plm::test::Sheet s;
    s.pos.push_back(Vec3(0, 0, 0));
    const int n = int(rims.size());
    for (const Vec3& r : rims) s.pos.push_back(r);
    for (int k = 1; k <= n; ++k) {
        s.faces.push_back({0, k, k % n + 1});
        s.types[{0, k}] = plm::edge_valley;
    }
    return s;
}

Vec3 azimuth(double deg, double z) { return Vec3(std::cos(deg * pi / 180), std::sin(deg * pi / 180), z); }

// Six creases whose facets cross each other: spokes 3 and 4 are antiparallel
// when `off` is 0 (a zero-area facet between them), so every other crease sees
// them as a consecutive pair whose arc is a half circle, with angledist 0.
plm::test::Sheet crossing_wheel(double off) {
    return wheel_sheet({Vec3(0, 0, 1), azimuth(330, 0.3), Vec3(0, 1, 0), Vec3(0, -1, off), azimuth(50, 0.4),
                        azimuth(190, 0.5)});
}

// Each passing crease prints one "." and gets one row.
std::vector<plm::Constraint> guard_rows_counting_dots(Model& m, size_t& dots) {
    testing::internal::CaptureStdout();
    auto rows = guard_rows(m);
    const std::string out = testing::internal::GetCapturedStdout();
    dots = out.size();
    EXPECT_EQ(out, std::string(dots, '.'));
    return rows;
}

TEST(DirectionGuard, AngledistMeasuresTheDistanceFromAnArc) {
    const Vec3 a(1, 0, 0), b(0, 1, 0);
    const double r = 1 / std::sqrt(2.0);
    const struct {
        Vec3 dir;
        double expected;
    } cases[] = {
        {Vec3(r, r, 0), 0},     // on the arc
        {Vec3(0, 0, 1), 0.5},   // a quarter turn off it
        {Vec3(-r, -r, 0), 0},   // on the antipodal arc as well
        {Vec3(r, -r, 0), 0.5},  // on the great circle, beyond the arc
        {Vec3(1, 0, 0), 0},     // an end point
        {Vec3(0, 0, -3), 0.5},  // lengths do not matter
    };
    for (const auto& c : cases) EXPECT_NEAR(angledist(c.dir, a, b), c.expected, 1e-15);
    EXPECT_NEAR(angledist(Vec3(0, 0, 1), a * 2, b * 5), 0.5, 1e-15);
}

TEST(DirectionGuard, NoRowsWhereNoCreaseHasPassedThrough) {
    std::vector<Vec3> bowl, flat;
    for (int k = 0; k < 6; ++k) {
        bowl.push_back(azimuth(60 * k, 0.6));  // a convex cone, every crease folded alike
        flat.push_back(azimuth(60 * k, 0));
    }
    plm::test::Sheet open = crossing_wheel(0.2);
    open.faces.pop_back();  // vertex 0 is now on the boundary
    const struct {
        std::string name;
        std::unique_ptr<Model> model;
    } cases[] = {
        {"degree four", plm::test::degree4_vertex(0.8)},
        {"convex degree-six cone", plm::test::build_model(wheel_sheet(bowl))},
        {"flat degree-six vertex", plm::test::build_model(wheel_sheet(flat))},
        {"boundary vertex", plm::test::build_model(open)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t dots = 0;
        EXPECT_TRUE(guard_rows_counting_dots(*c.model, dots).empty());
        EXPECT_EQ(dots, 0u);
    }
}

TEST(DirectionGuard, PassedCreaseGetsTheSoftMinimumOfItsArcDistances) {
    auto m = plm::test::build_model(crossing_wheel(0.2));
    size_t dots = 0;
    const auto rows = guard_rows_counting_dots(*m, dots);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.size(), dots);
    const double y = 5;  // degree 6, minus one
    for (const auto& r : rows) {
        // Three pairs per arc: (t, m), (s, t), (s, m).
        ASSERT_EQ(r.k_2_theta.size(), 3 * y);
        ASSERT_EQ(r.p_2_theta.size(), 6 * y);
        const Edge* s = r.p_2_theta[2];
        double inv = 1;
        for (size_t i = 0; i < r.p_2_theta.size(); i += 6) {
            EXPECT_EQ(r.p_2_theta[i + 2], s);
            EXPECT_EQ(r.p_2_theta[i + 4], s);
            inv += 1 / angledist(s->dir, r.p_2_theta[i]->dir, r.p_2_theta[i + 1]->dir);
        }
        EXPECT_NEAR(r.value, y / inv, 1e-15);
        EXPECT_GT(r.value, 0);
    }
}

TEST(DirectionGuard, CreaseOnAnArcGetsAnEmptyRow) {
    auto m = plm::test::build_model(crossing_wheel(0));
    size_t dots = 0;
    const auto rows = guard_rows_counting_dots(*m, dots);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.size(), dots);
    for (const auto& r : rows) {
        EXPECT_TRUE(r.p_2_theta.empty());
        EXPECT_TRUE(r.k_2_theta.empty());
        EXPECT_EQ(r.value, 0);
    }
}

// The constraint set builds the guard rows only together with one of the
// fold-limit switches; avoid_collision_vert alone builds none.
TEST(DirectionGuard, BuiltOnlyWithAFoldLimitSwitch) {
    using Opt = plm::ConstraintOptions;
    auto reference = plm::test::build_model(crossing_wheel(0.2));
    size_t expected = 0;
    guard_rows_counting_dots(*reference, expected);
    ASSERT_GT(expected, 0u);
    const struct {
        std::vector<int> on;
        bool guards;
    } cases[] = {
        {{Opt::avoid_collision_vert}, false},
        {{Opt::overfold}, false},
        {{Opt::avoid_collision_vert, Opt::overfold}, true},
        {{Opt::avoid_collision_vert, Opt::follow_mv}, true},
        {{Opt::avoid_collision_vert, Opt::strict_mv}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "switches " << c.on.size() << ", guards " << c.guards);
        auto m = plm::test::build_model(crossing_wheel(0.2));
        m->option.fill(false);
        for (int i : c.on) m->option[i] = true;
        testing::internal::CaptureStdout();
        plm::ConstraintSet set;
        build_constraint_set(*m, set, m->option);
        const std::string out = testing::internal::GetCapturedStdout();
        size_t guards = 0;
        for (const auto& r : set.equality) guards += r.p_2_theta.empty() ? 0 : 1;
        EXPECT_EQ(guards, c.guards ? expected : 0u);
        EXPECT_EQ(out, std::string(c.guards ? expected : 0u, '.'));
    }
}

// Intentional, by design: the angle factors leave out the 1/2 of
// angledist's derivatives, so the row is exactly twice the gradient of its value.
TEST(DirectionGuard, RowIsTwiceTheGradientOfItsValue) {
    auto m = plm::test::build_model(crossing_wheel(0.2));
    const plm::test::FdResult fd = plm::test::fd_check_rows(*m, guard_rows);
    ASSERT_GT(fd.row_count, 0u);
    size_t checked = 0;
    for (const auto& row : fd.rows) {
        double scale = 0;
        for (const auto& c : row.columns) scale = std::max(scale, std::abs(c.numeric));
        ASSERT_GT(scale, 0);
        for (const auto& c : row.columns) {
            EXPECT_NEAR(c.analytic, 2 * c.numeric, 1e-6 * scale) << "column " << c.column;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0u);
}

// ---- second-order rows ----

std::vector<plm::Constraint> second_order_rows(Model& m) {
    plm::ConstraintSet set;
    add_vertex_vector_constraints(m, set);
    return {set.equality.begin(), set.equality.end()};
}

// Force densities become unknowns (and the rows' terms reach them).
void number_force_densities(Model& m) {
    m.option[plm::ConstraintOptions::tensegrity] = true;
    assign_ids(m);
}

void set_density(Model& m, int a, int b, double q) {
    plm::test::half_edge(m, a, b)->force_density = q;
    plm::test::half_edge(m, b, a)->force_density = q;
}

// A flat centre (vertex 0) with unit spokes to the east, north, west and south.
std::unique_ptr<Model> flat_cross() {
    return plm::test::build_model(wheel_sheet({azimuth(0, 0), azimuth(90, 0), azimuth(180, 0), azimuth(270, 0)}));
}

TEST(SecondOrderRows, ValueIsTheCrossSumOfTheForcesAfterTheFirst) {
    auto m = flat_cross();
    for (int k = 1; k <= 4; ++k) set_density(*m, 0, k, 1);
    const auto rows = second_order_rows(*m);
    ASSERT_EQ(rows.size(), 3u);  // the rim vertices are on the boundary
    // Whichever spoke is first, the other three are consecutive quarter turns
    // f1, f2, f3 with f1 x f2 + f1 x f3 + f2 x f3 = 2 e_z.
    double inv_sum = 0;
    for (const Edge& e : m->edgelist) inv_sum += 1 / e.length;
    const double g = inv_sum / double(m->edgelist.size());
    EXPECT_NEAR(rows[0].value, 0, 1e-12);
    EXPECT_NEAR(rows[1].value, 0, 1e-12);
    EXPECT_NEAR(rows[2].value, 2 * g * g, 1e-12);

    // The first outgoing half-edge takes no part.
    const Edge* first = plm::test::vert_at(*m, 0)->edge.front();
    for (const auto& r : rows) {
        EXPECT_EQ(r.p_edgevec.size(), 3u);
        EXPECT_EQ(r.p_force_density.size(), 3u);
        const std::set<const Edge*> named(r.p_edgevec.begin(), r.p_edgevec.end());
        EXPECT_EQ(named.size(), 3u);
        EXPECT_EQ(named.count(first), 0u);
    }
}

TEST(SecondOrderRows, ZeroCases) {
    // Parallel forces: only the east-west spokes carry force.
    auto parallel = flat_cross();
    set_density(*parallel, 0, 1, 2);
    set_density(*parallel, 0, 3, -1.5);
    // No force at all.
    auto zero = flat_cross();
    // Two triangles glued along all three edges: every vertex is interior with
    // two outgoing half-edges, so its sum has a single member.
    auto pillow = plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 1}});
    for (Edge& e : pillow->edgelist) e.force_density = 1.5;
    const struct {
        std::string name;
        Model* model;
        size_t rows;
    } cases[] = {{"parallel", parallel.get(), 3}, {"zero", zero.get(), 3}, {"two edges", pillow.get(), 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = second_order_rows(*c.model);
        EXPECT_EQ(rows.size(), c.rows);
        for (const auto& r : rows) EXPECT_NEAR(r.value, 0, 1e-12);
    }
    // Boundary vertices get none.
    EXPECT_TRUE(second_order_rows(*plm::test::flat_square_with_diagonal()).empty());
}

TEST(SecondOrderRows, JacobianMatchesFiniteDifferences) {
    // A folded degree-4 vertex and a Miura-ori with four interior vertices,
    // with uneven force densities.
    std::vector<std::unique_ptr<Model>> models;
    models.push_back(plm::test::degree4_vertex(0.7));
    models.push_back(plm::test::miura_ori(3, 3, 0.5));
    for (auto& m : models) {
        number_force_densities(*m);
        int k = 0;
        for (Edge& e : m->edgelist) {
            if (e.pair == nullptr || &e > e.pair) continue;
            ++k;
            e.force_density = e.pair->force_density = std::sin(1.7 * k) + 0.3;
        }
        const plm::test::FdResult fd =
            plm::test::fd_check_rows(*m, second_order_rows, plm::test::frozen_inverse_hm(2));
        EXPECT_GT(fd.row_count, 0u);
        EXPECT_TRUE(fd.ok) << fd.report;
    }
}

}  // namespace
