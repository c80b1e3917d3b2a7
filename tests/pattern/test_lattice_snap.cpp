// Lattice snapping: the direction tables against their geometry, and vertices
// moved to the nearest lattice point on a box whose step is 1.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "core/messages.h"
#include "linalg/dense.h"
#include "model/geometry.h"
#include "pattern/lattice_snap.h"
#include "tests/support/message_capture.h"
#include "tests/support/model_checks.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using plm::test::Vec3;

namespace {

// Reads the first three rows only, so the matrix must have at least three.
Vec3 column(const Matrix& D, std::size_t j) { return {D(0, j), D(1, j), D(2, j)}; }

// D * D^T: every lattice here is a tight frame, so this is a multiple of I.
Matrix frame_operator(const Matrix& D) {
    // The result is 3 by 3 whatever the number of columns. Entry (i, k) sums the products of rows
    // i and k over all the columns, so the diagonal adds up to the sum of the squared column
    // lengths.
    Matrix F(3, 3);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t k = 0; k < 3; ++k) {
            double s = 0;
            for (std::size_t j = 0; j < D.col; ++j) s += D(i, j) * D(k, j);
            F(i, k) = s;
        }
    return F;
}

// The figures are tied together: the trace of D D^T is k times the squared column length and also
// three times the frame bound. For the six columns of length sqrt 2 that is 6 * 2 / 3 = 4. Cosines
// are compared by absolute value because a column and its negative span the same axis.
struct Table {
    std::string name;
    std::size_t k;
    double column_length;
    double frame_bound;                // D D^T = frame_bound * I
    std::vector<double> cosines;       // every |cos| between two columns is one of these
};

class LatticeTables : public ::testing::TestWithParam<Table> {};

TEST_P(LatticeTables, ColumnsAreTheSolidsAxesAndATightFrame) {
    const Table& t = GetParam();
    const Matrix D = lattice_directions(t.name);
    // The shape is asserted first because the loops below index the matrix by the expected sizes.
    ASSERT_EQ(D.row, 3u);
    ASSERT_EQ(D.col, t.k);
    for (std::size_t j = 0; j < t.k; ++j) EXPECT_NEAR(column(D, j).abs(), t.column_length, 1e-12) << j;
    const Matrix F = frame_operator(D);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(F(i, k), i == k ? t.frame_bound : 0.0, 1e-12) << i << k;
    for (std::size_t a = 0; a < t.k; ++a)
        for (std::size_t b = a + 1; b < t.k; ++b) {
            // Dividing by the squared length turns the dot product into a cosine. For Tetra(4D)
            // the squared length is 3, so a product of 1 or -1 gives 1/3.
            const double c = std::fabs(column(D, a).dot(column(D, b))) / (t.column_length * t.column_length);
            bool known = false;
            for (double want : t.cosines) known = known || std::fabs(c - want) < 1e-12;
            EXPECT_TRUE(known) << a << " " << b << " |cos| " << c;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Lattices, LatticeTables,
    ::testing::Values(Table{"Tetra(4D)", 4, std::sqrt(3.0), 4, {1.0 / 3}},
                      Table{"Octa(6D)", 6, std::sqrt(2.0), 4, {0.0, 0.5}},
                      Table{"Dodeca(6D)", 6, 1, 2, {1 / std::sqrt(5.0)}},
                      Table{"Icosa(10D)", 10, 1, 10.0 / 3, {std::sqrt(5.0) / 3, 1.0 / 3}},
                      Table{"", 3, 1, 1, {0.0}}, Table{"Cubic", 3, 1, 1, {0.0}}),
    [](const auto& info) {
        // GoogleTest accepts only non-empty names of letters, digits and underscores here, and
        // they must be unique, so the brackets are dropped: Tetra(4D) becomes Tetra4D. The cast
        // matters because isalnum is undefined for negative char values.
        std::string s;
        for (char c : info.param.name)
            if (std::isalnum(static_cast<unsigned char>(c))) s += c;
        return s.empty() ? std::string("Unnamed") : s;
    });

// Flipping a column's sign or swapping two columns changes neither the frame operator nor the set
// of absolute cosines, so the checks above cannot see it. This one pins down order and signs.
// Rounding to six decimals is off by up to 5e-7, which the tolerance of 6e-7 just covers.
TEST(LatticeTables, IrrationalColumnsAgreeWithTheirSixDecimals) {
    const std::vector<std::pair<std::string, std::vector<Vec3>>> tables = {
        {"Dodeca(6D)",
         {{0, -0.894427, 0.447214},
          {-0.850651, 0.276393, -0.447214},
          {-0.525731, -0.723607, -0.447214},
          {0, 0, 1},
          {-0.850651, -0.276393, 0.447214},
          {0.525731, -0.723607, -0.447214}}},
        {"Icosa(10D)",
         {{0, 0.607062, -0.794654},
          {0.577350, -0.187592, 0.794654},
          {0.356822, 0.491123, 0.794654},
          {-0.356822, 0.491123, 0.794654},
          {-0.577350, -0.187592, 0.794654},
          {-0.577350, -0.794654, -0.187592},
          {0.577350, -0.794654, -0.187592},
          {0.934172, -0.303531, 0.187592},
          {0.934172, 0.303531, -0.187592},
          {0, 0.982247, -0.187592}}}};
    for (const auto& [name, columns] : tables) {
        const Matrix D = lattice_directions(name);
        ASSERT_EQ(D.col, columns.size()) << name;
        for (std::size_t j = 0; j < columns.size(); ++j)
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(D(i, j), columns[j](i), 6e-7) << name << " column " << j;
    }
}

// A fan of four triangles about vertex 4 (`centre`) over the corners of the
// box [0,2] x [0,2] x [0,1], whose diagonal is 3.
std::unique_ptr<Model> fan_in_box(const Vec3& centre) {
    // The diagonal is sqrt(4 + 4 + 1) = 3, so 3 grids give a step of 1. The centre must stay
    // inside the box, or it would enlarge the box and change the step.
    return plm::test::build_model({{0, 0, 1}, {2, 0, 0}, {2, 2, 1}, {0, 2, 0}, centre},
                                  {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
}

void expect_rest_lengths_are_lengths(const Model& m) {
    for (const Edge& e : m.edgelist) EXPECT_DOUBLE_EQ(e.rest_length, e.length);
}

struct SnapCase {
    std::string name;
    Vec3 before, after;
};

class SnapToLattice : public ::testing::TestWithParam<SnapCase> {};

// The fan's corners fix the step and only the centre's new position is compared; the corners may
// move as well. Afterwards the rest lengths must match the moved sheet.
TEST_P(SnapToLattice, MovesTheVertexToTheNearestLatticePointOfStepOne) {
    const SnapCase& c = GetParam();
    auto m = fan_in_box(c.before);
    ScopedMessageSink quiet;
    ASSERT_TRUE(snap_to_lattice(*m, 3, c.name));
    plm::test::expect_vec_near(plm::test::vert_at(*m, 4)->pos, c.after, 1e-12);
    expect_rest_lengths_are_lengths(*m);
}

// Rounding applies to the coefficients along the lattice's columns, not to the coordinates. For
// (0.4, 0, 0) in Tetra(4D) no coefficient can exceed 0.4 * sqrt 3 / 4 = 0.17, so all round to 0
// and the vertex goes to the origin. In the cubic case 1.4, 1.6 and 0.2 round one by one to 1, 2
// and 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnapToLattice,
    ::testing::Values(SnapCase{"", {1.4, 1.6, 0.2}, {1, 2, 0}},
                      SnapCase{"", {0.5, 0, 0}, {1, 0, 0}},  // halves go up
                      SnapCase{"Unknown", {1.4, 1.6, 0.2}, {1, 2, 0}},
                      // c = (0.75, -0.25, -0.25, -0.25) rounds to (1, 0, 0, 0)
                      SnapCase{"Tetra(4D)", {1, 1, 1}, {1, 1, 1}},
                      SnapCase{"Tetra(4D)", {0.4, 0, 0}, {0, 0, 0}},
                      SnapCase{"Octa(6D)", {1, 1, 0}, {1, 1, 0}}));

TEST(SnapToLattice, UsesTheBoxOfThePositionsNotTheOneStored) {
    ScopedMessageSink quiet;
    // Never computed (empty) and stale boxes: both give the step of the real box.
    for (const BoundingBox& stored : {BoundingBox(), BoundingBox{{0, 0, 0}, {30, 0, 0}}}) {
        auto m = fan_in_box({1.4, 1.6, 0.2});
        // Overwrites whatever box the model holds. The stale one has diagonal 30 and would give a
        // step of 10, sending the centre (1.4, 1.6, 0.2) to the origin instead of (1, 2, 0).
        m->bbox = stored;
        ASSERT_TRUE(snap_to_lattice(*m, 3, ""));
        for (const Vert& v : m->vertlist) EXPECT_TRUE(plm::test::finite(v.pos));
        plm::test::expect_vec_near(plm::test::vert_at(*m, 4)->pos, {1, 2, 0}, 1e-12);
    }
}

TEST(SnapToLattice, WithoutAUsableStepNothingChanges) {
    struct Case {
        bool one_point;
        int grids;
    };
    // With all vertices in one point the diagonal and hence the step are zero. Zero grids would
    // divide by zero, and -2 grids would give a step of -1.5.
    for (const Case& c : {Case{true, 3}, Case{false, 0}, Case{false, -2}}) {
        auto m = fan_in_box({1.4, 1.6, 0.2});
        if (c.one_point)
            for (Vert& v : m->vertlist) v.pos = {1, 1, 1};
        // No edge inside a box of diagonal 3 can be 7 long, so a refused call that still reset the
        // rest lengths would be noticed.
        for (Edge& e : m->edgelist) e.rest_length = 7;
        std::vector<Vec3> before;
        for (const Vert& v : m->vertlist) before.push_back(v.pos);
        plm::test::MessageCapture console;
        EXPECT_FALSE(snap_to_lattice(*m, c.grids, "Tetra(4D)")) << c.grids;
        EXPECT_NE(console.text().find("k-D lattice"), std::string::npos);
        std::size_t i = 0;
        // The difference must be exactly zero: even a move and a move back with rounding would
        // count as a change.
        for (const Vert& v : m->vertlist) EXPECT_EQ((v.pos - before[i++]).abs(), 0.0);
        for (const Edge& e : m->edgelist) EXPECT_EQ(e.rest_length, 7);
    }
}

}  // namespace
