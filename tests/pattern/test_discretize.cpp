// Discrete corner targets and rest lengths: the targets of a 3-4-5 triangle
// and of a square, the rest-length steps of single triangles, and the
// breadth-first walk over a sheet (one facet taken per part and per
// interior edge, each with one solver step).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/messages.h"
#include "pattern/discretize.h"
#include "tests/support/message_capture.h"
#include "tests/support/model_checks.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using plm::test::MessageCapture;
using plm::test::Vec3;

namespace {

// A triangle with the given side lengths, rest lengths equal to them.
std::unique_ptr<Model> triangle(double a, double b, double c) {
    // Law of cosines: vertex 0 sits at the origin and vertex 1 at (c, 0), so b is the side from
    // vertex 0 to vertex 2 and a is the side opposite vertex 0. For 3, 4, 5, x = (16 + 25 - 9) /
    // 10 = 3.2 and the height is sqrt(16 - 10.24) = 2.4. The sides must satisfy the triangle
    // inequality, or the square root has a negative argument and yields NaN.
    const double x = (b * b + c * c - a * a) / (2 * c);
    return plm::test::build_model({{0, 0, 0}, {c, 0, 0}, {x, std::sqrt(b * b - x * x), 0}}, {{0, 1, 2}});
}

// The target of the corner at each vertex of a model's first facet, by vertex index.
std::vector<double> corner_targets(Model& m) {
    // A vertex that is not a corner of the first facet keeps -1, which no expected target equals.
    std::vector<double> t(m.vertlist.size(), -1);
    Edge* first = m.facelist.front().edge;
    Edge* h = first;
    // The facet's loop of half-edges is closed, so the walk ends when it returns to its first one.
    // Each corner's vertex is matched by address, and its position in the list serves as its
    // index. The expected values below therefore rely on the list keeping the order in which the
    // positions were given.
    do {
        int i = 0;
        for (Vert& v : m.vertlist) {
            if (&v == h->vert) t[i] = h->sector_target;
            ++i;
        }
        h = h->next;
    } while (h != first);
    return t;
}

// The count is returned unsigned, so that it compares with sizes and step counts without mixing
// signs.
std::size_t count_char(const std::string& s, char c) { return std::count(s.begin(), s.end(), c); }

std::size_t interior_edges(const Model& m) {
    std::size_t halves = 0;
    // Only edges with a facet on both sides pass, and each of those is met once from either half,
    // hence the division by two. Two triangles sharing one edge give 2 halves and so 1 interior
    // edge.
    for (const Edge& e : m.edgelist) halves += e.face && e.pair && e.pair->face;
    return halves / 2;
}

// ---- corner targets ----

TEST(DiscreteSectorTargets, ExtraStepsGoToTheCornersThatMostExceedTheirTargets) {
    // Corners 36.87 degrees at vertex 0, 90 at vertex 1, 53.13 at vertex 2.
    struct Case {
        int division;
        std::vector<double> multiples;  // of pi / division, by vertex
    };
    // The multiples follow if each corner starts with one step and each step left over goes to the
    // corner furthest above its target. At division 6 a step is 30 degrees and the corners exceed
    // it by 6.87, 60 and 23.13. Vertex 1 takes the first two extra steps, dropping to 30 and then
    // 0, and vertex 2 takes the third: 1, 3, 2.
    for (const Case& c : {Case{3, {1, 1, 1}}, Case{4, {1, 2, 1}}, Case{5, {1, 3, 1}}, Case{6, {1, 3, 2}},
                          Case{8, {2, 4, 2}}}) {
        auto m = plm::test::build_model({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}, {{0, 1, 2}});
        ASSERT_TRUE(set_discrete_sector_targets(*m, c.division));
        const std::vector<double> t = corner_targets(*m);
        double sum = 0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(t[i], c.multiples[i] * pi / c.division, 1e-12) << c.division << " vertex " << i;
            sum += t[i];
        }
        // For a triangle the multiples must add up to the division itself, because its angles add
        // up to pi.
        EXPECT_NEAR(sum, pi, 1e-12);
    }
}

TEST(DiscreteSectorTargets, AQuadrilateralsTargetsAddUpToMoreThanItsAngles) {
    auto m = plm::test::polygon_model({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false);
    ASSERT_TRUE(set_discrete_sector_targets(*m, 4));
    std::vector<double> t = corner_targets(*m);
    // All four corners measure 90 degrees, so which of them gets the extra step is a tie. Sorting
    // keeps the check independent of how the tie is broken.
    std::sort(t.begin(), t.end());
    EXPECT_NEAR(t[0], pi / 4, 1e-12);
    EXPECT_NEAR(t[1], pi / 4, 1e-12);
    EXPECT_NEAR(t[2], pi / 4, 1e-12);
    EXPECT_NEAR(t[3], pi / 2, 1e-12);  // 5 pi / 4 in all
}

// Three corners of at least one step each need three steps, so pi cannot be shared out at a
// smaller division. A refused call must leave both the targets and the revision counter as they
// were.
TEST(DiscreteSectorTargets, ADivisionBelowThreeChangesNothing) {
    auto m = plm::test::build_model({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}, {{0, 1, 2}});
    const uint64_t conditions = m->revision.conditions;
    for (int d : {2, 0, -5}) EXPECT_FALSE(set_discrete_sector_targets(*m, d));
    for (const Edge& e : m->edgelist) EXPECT_EQ(e.sector_target, 0);
    EXPECT_EQ(m->revision.conditions, conditions);
}

// ---- rest lengths ----

TEST(DiscretizeLengths, ATrianglesSidesTakeTheNearestPowerOfTwoThatStillFits) {
    struct Case {
        double a, b, c, rest;
    };
    const double r2 = std::sqrt(2.0);
    // Nearness is measured on the exponent, not on the length. log2 of 3 is 1.585 and rounds to 2,
    // giving 4; log2 of 5 is 2.32 and gives 4 too. The square root of 2 has exponent 0.5 and goes
    // up to 2, although on a plain scale it lies closer to 1.
    for (const Case& c : {Case{3, 4, 5, 4},          // 3 -> 4, 4 -> 4, 5 -> 4
                          Case{1, 1, 1.9, 1},        // 1.9 -> 2, but 2 >= 1 + 1: one step down
                          Case{r2, 2, 2, 2},         // sqrt 2 is half-way: up
                          Case{1, 1, r2, 1}}) {      // up to 2, then down again
        auto m = triangle(c.a, c.b, c.c);
        // A fresh capture for each case starts the count of dots at zero.
        MessageCapture console;
        const SolveRun run = discretize_lengths(*m, 1, 1.0);
        EXPECT_TRUE(run.ok);
        for (const Edge& e : m->edgelist) {
            EXPECT_DOUBLE_EQ(e.rest_length, c.rest) << c.a << " " << c.b << " " << c.c;
            EXPECT_TRUE(e.rigid);
        }
        EXPECT_EQ(count_char(console.text(), '.'), 1u);
        EXPECT_EQ(run.steps, 1u);
    }
}

TEST(DiscretizeLengths, TakesEachPartOnceAndTheFacetAcrossEveryInteriorEdgeOnce) {
    // The total is counted by edge, not by facet. A tree over the facets would need only one
    // crossing fewer than there are facets, but the facets around an interior vertex close a ring,
    // so some facets are taken again from another side.
    auto m = plm::test::miura_ori(3, 3, 0.3);
    const std::size_t interior = interior_edges(*m);
    ASSERT_GT(interior, 10u);
    MessageCapture console;
    const SolveRun run = discretize_lengths(*m, 1, 1.0);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(count_char(console.text(), '.'), 1 + interior);
    EXPECT_EQ(run.taken, 1 + interior);
    EXPECT_EQ(run.steps, 1 + interior);
    for (const Edge& e : m->edgelist) {
        EXPECT_TRUE(e.rigid);
        // With division 1 and unit 1 the permitted lengths are whole powers of two, so the
        // exponent has to be an integer.
        const double k = std::log2(e.rest_length);
        EXPECT_NEAR(k, std::round(k), 1e-12) << e.rest_length;
        EXPECT_EQ(e.rest_length, e.pair->rest_length);
    }
    plm::test::expect_sound(*m);

    // Everything is rigid now: a second call only takes each part's root.
    std::vector<double> rest;
    for (const Edge& e : m->edgelist) rest.push_back(e.rest_length);
    // Without this the dots of the first call would be counted again.
    console.clear();
    const SolveRun again = discretize_lengths(*m, 1, 1.0);
    EXPECT_EQ(count_char(console.text(), '.'), 1u);
    EXPECT_EQ(again.steps, 1u);
    std::size_t i = 0;
    for (const Edge& e : m->edgelist) EXPECT_EQ(e.rest_length, rest[i++]);
}

// Two triangles with no shared vertex form two parts without interior edges. Each part contributes
// its root facet and nothing else, which makes two dots and two steps.
TEST(DiscretizeLengths, EveryPartStartsFromItsOwnRoot) {
    auto m = plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 3, 0}},
                                    {{0, 1, 2}, {3, 4, 5}});
    MessageCapture console;
    const SolveRun run = discretize_lengths(*m, 2, 0.5);
    EXPECT_EQ(count_char(console.text(), '.'), 2u);
    EXPECT_EQ(run.steps, 2u);
    for (const Edge& e : m->edgelist) EXPECT_TRUE(e.rigid);
}

TEST(DiscretizeLengths, AnEdgeRigidBeforehandKeepsItsRestLength) {
    auto m = plm::test::miura_ori(3, 3, 0.3);
    Edge* kept = plm::test::half_edge(*m, plm::test::miura_index(3, 1, 1), plm::test::miura_index(3, 2, 1));
    ASSERT_NE(kept, nullptr);
    // Each half carries its own rest length and its own rigid flag, so both are set, or the edge
    // would be rigid from one side only. 0.777 is not a power of two (its exponent is about
    // -0.36), so any rounding of it would show. As this edge is not crossed, the expected dots are
    // 1 + interior - 1.
    for (Edge* h : {kept, kept->pair}) {
        h->rest_length = 0.777;
        h->rigid = true;
    }
    MessageCapture console;
    ASSERT_TRUE(discretize_lengths(*m, 1, 1.0).ok);
    EXPECT_EQ(kept->rest_length, 0.777);
    EXPECT_EQ(kept->pair->rest_length, 0.777);
    // Not crossed, but the sheet is reached around it.
    EXPECT_EQ(count_char(console.text(), '.'), interior_edges(*m));
    for (const Edge& e : m->edgelist) EXPECT_TRUE(e.rigid);
}

TEST(DiscretizeLengths, RefusesAUnitOrDivisionThatGivesNoLengths) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int division;
        double unit;
    };
    // NaN needs its own case because it compares false with everything, so a plain test for a unit
    // at or below zero would let it pass. Positive infinity passes such a test as well.
    for (const Case& c : {Case{0, 1}, Case{-1, 1}, Case{1, 0}, Case{1, -1}, Case{2, nan}, Case{2, inf},
                          Case{2, -inf}}) {
        auto m = triangle(3, 4, 5);
        const uint64_t conditions = m->revision.conditions;
        MessageCapture console;
        const SolveRun run = discretize_lengths(*m, c.division, c.unit);
        EXPECT_FALSE(run.ok) << c.division << " " << c.unit;
        EXPECT_EQ(run.steps, 0u);
        EXPECT_EQ(count_char(console.text(), '.'), 0u);
        EXPECT_NE(console.text().find("Discretize Length"), std::string::npos);
        // The triangle is built with rest lengths equal to its lengths, so a refusal that came
        // after some edges had been changed would show here.
        for (const Edge& e : m->edgelist) {
            EXPECT_FALSE(e.rigid);
            EXPECT_DOUBLE_EQ(e.rest_length, e.length);
        }
        EXPECT_EQ(m->revision.conditions, conditions);
    }
}

}  // namespace
