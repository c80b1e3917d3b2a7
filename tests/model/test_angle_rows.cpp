// Rows stated in sector angles: developability, flat-foldability (Kawasaki),
// the boundary families and the sector inequality, against closed forms and
// against central differences of their values.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "core/constants.h"
#include "model/constraints/angle_rows.h"
#include "model/geometry.h"
#include "model/model.h"
#include "model/solver/gradient.h"
#include "tests/support/model_fd_check.h"
#include "tests/support/model_fixtures.h"

using namespace plm;

namespace {

using plm::ConstraintOptions;
using plm::Edge;
using plm::Model;
using plm::test::Vec3;

using plm::pi;
constexpr double deg = pi / 180;

using Options = std::array<bool, ConstraintOptions::count>;

Options with(std::initializer_list<ConstraintOptions::Index> on) {
    Options o{};
    for (auto i : on) o[i] = true;
    return o;
}

std::vector<plm::Constraint> angle_rows(Model& m, const Options& o) {
    plm::ConstraintSet set;
    add_angle_constraints(m, set, o);
    return {set.equality.begin(), set.equality.end()};
}

// A vertex 0 at height h above the centre of rim vertices 1..n, which lie on
// the unit circle at the given angles (counter-clockwise); facets (0, k, k+1).
// `types` gives the crease type of each spoke 0-k (rim edges are boundary).
plm::test::Sheet star_sheet(const std::vector<double>& angles_deg, double h,
                           const std::vector<int>& types) {
    plm::test::Sheet s;
    s.pos.push_back(Vec3(0, 0, h));
    const int n = int(angles_deg.size());
    for (double a : angles_deg) s.pos.push_back(Vec3(std::cos(a * deg), std::sin(a * deg), 0));
    for (int k = 1; k <= n; ++k) {
        s.faces.push_back({0, k, k % n + 1});
        s.types[{0, k}] = types[k - 1];
    }
    return s;
}

// Small deterministic offsets, so that finite differences probe a generic state.
void jitter(Model& m, double amount) {
    int k = 0;
    for (plm::Vert& v : m.vertlist) {
        ++k;
        v.pos += Vec3(std::sin(1.3 * k), std::cos(2.1 * k), std::sin(0.7 * k + 0.4)) * amount;
    }
    update_all(m);
}

double sector_sum(const plm::Constraint& row) {
    double s = 0;
    for (size_t i = 0; i < row.p_theta.size(); ++i) s += row.k_theta[i] * row.p_theta[i]->sector;
    return s;
}

bool all_finite(const std::vector<plm::Constraint>& rows) {
    for (const auto& r : rows) {
        if (!std::isfinite(r.value)) return false;
        for (double k : r.k_theta) if (!std::isfinite(k)) return false;
        for (double k : r.k_el) if (!std::isfinite(k)) return false;
    }
    return true;
}

// ---- vertex rows against closed forms ----

struct VertexCase {
    std::string name;
    std::function<std::unique_ptr<Model>()> make;
    Options options;
    size_t rows;
    double value;                  // of the first row
    std::vector<double> k_theta;   // of the first row, in fan order (empty: not checked)
    // The mountain/valley parities alternate around the vertex, but the flood
    // that sets them may start on either side: compare up to one sign.
    bool up_to_sign = false;
};

TEST(AngleRows, VertexRowsMatchClosedForms) {
    const double h = 0.5;
    // Apex angle between neighbouring spokes (1,0,-h) and (0,1,-h) of a pyramid.
    const double apex = std::acos(h * h / (1 + h * h));
    const int M = plm::edge_mountain, V = plm::edge_valley;
    const std::vector<VertexCase> cases = {
        // Kawasaki on a vertex that is not flat-foldable: 80 - 100 + 95 - 85 = -10 degrees.
        {"kawasaki 80/100/95/85",
         [=] { return plm::test::build_model(star_sheet({0, 80, 180, 275}, 0, {V, M, M, M})); },
         with({ConstraintOptions::flat}), 1, -10 * deg, {1, -1, 1, -1}, true},
        // The same vertex is developable: flat, its corners sum to 2 pi.
        {"developable 80/100/95/85",
         [=] { return plm::test::build_model(star_sheet({0, 80, 180, 275}, 0, {V, M, M, M})); },
         with({ConstraintOptions::develop}), 1, 0, {-1, -1, -1, -1}},
        // A cone is not developable: defect 2 pi - 4 apex, target 0.
        {"pyramid apex defect",
         [=] { return plm::test::build_model(star_sheet({0, 90, 180, 270}, h, {M, M, M, M})); },
         with({ConstraintOptions::develop}), 1, 2 * pi - 4 * apex, {-1, -1, -1, -1}},
        // A rigidly folded Miura vertex keeps both conditions.
        {"folded Miura vertex, flat", [] { return plm::test::degree4_vertex(0.6); },
         with({ConstraintOptions::flat}), 1, 0, {}},
        {"folded Miura vertex, develop", [] { return plm::test::degree4_vertex(0.6); },
         with({ConstraintOptions::develop}), 1, 0, {}},
        // Boundary vertices join only with their switches.
        {"boundary vertices with boundary_keep", [] { return plm::test::flat_square_with_diagonal(); },
         with({ConstraintOptions::develop, ConstraintOptions::boundary_keep}), 4, 0, {}},
        {"boundary vertices without switches", [] { return plm::test::flat_square_with_diagonal(); },
         with({ConstraintOptions::develop, ConstraintOptions::flat}), 0, 0, {}},
        {"boundary vertices with flat_boundary_angle",
         [] { return plm::test::flat_square_with_diagonal(); },
         with({ConstraintOptions::flat, ConstraintOptions::flat_boundary_angle}), 4, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = c.make();
        const auto rows = angle_rows(*m, c.options);
        ASSERT_EQ(rows.size(), c.rows);
        if (rows.empty()) continue;
        EXPECT_NEAR(rows[0].value, c.value, 1e-9);
        if (!c.k_theta.empty()) {
            ASSERT_EQ(rows[0].k_theta.size(), c.k_theta.size());
            const double s = c.up_to_sign ? rows[0].k_theta[0] * c.k_theta[0] : 1.0;
            for (size_t i = 0; i < c.k_theta.size(); ++i)
                EXPECT_EQ(rows[0].k_theta[i], s * c.k_theta[i]) << "term " << i;
        }
    }
}

TEST(AngleRows, KawasakiValueIsTheSignedSectorSum) {
    auto m = plm::test::build_model(
        star_sheet({0, 80, 180, 275}, 0, {plm::edge_valley, plm::edge_mountain, plm::edge_mountain,
                                          plm::edge_mountain}));
    const auto rows = angle_rows(*m, with({ConstraintOptions::flat}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NEAR(std::abs(rows[0].value), 0.174533, 1e-6);
    EXPECT_NEAR(rows[0].value, sector_sum(rows[0]) - plm::test::vert_at(*m, 0)->alt_sum_target, 1e-12);
}

// Minimum-norm steps along the Jacobian row drive the Kawasaki sum to its
// target: the row points the right way and has the right size.
TEST(AngleRows, KawasakiRowStepsReachFlatFoldability) {
    auto m = plm::test::build_model(
        star_sheet({0, 80, 180, 275}, 0, {plm::edge_valley, plm::edge_mountain, plm::edge_mountain,
                                          plm::edge_mountain}));
    const Options o = with({ConstraintOptions::flat});
    double first = 0, last = 0;
    for (int it = 0; it < 12; ++it) {
        const auto rows = angle_rows(*m, o);
        ASSERT_EQ(rows.size(), 1u);
        last = rows[0].value;
        if (it == 0) first = last;
        const plm::test::RowEntries g = plm::test::gradient_of(rows[0]);
        double g2 = 0;
        for (const auto& [col, v] : g) g2 += v * v;
        ASSERT_GT(g2, 0);
        for (const auto& [col, v] : g) plm::test::shift_unknown(*m, col, -last * v / g2);
        update_all(*m);
    }
    EXPECT_NEAR(std::abs(first), 10 * deg, 1e-9);
    EXPECT_LT(std::abs(last), 1e-10);
}

// ---- corner guard ----

TEST(AngleRows, CornerGuardCatchesATurnedOverThinCorner) {
    // A thin triangle with a 0.1 rad corner at vertex 0, then mirrored so that
    // the next update sees it turned over.
    auto m = plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {std::cos(0.1), std::sin(0.1), 0}}, {{0, 1, 2}});
    plm::test::vert_at(*m, 2)->pos.y = -std::sin(0.1);
    update_all(*m);
    ASSERT_TRUE(plm::test::face_at(*m, 0)->flipped);

    testing::internal::CaptureStdout();
    const auto rows = angle_rows(*m, Options{});
    const std::string out = testing::internal::GetCapturedStdout();
    // The other two corners are about -1.52, beyond the guard's reach.
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].p_theta.size(), 1u);
    EXPECT_EQ(rows[0].p_theta[0], plm::test::half_edge(*m, 2, 0));
    EXPECT_EQ(rows[0].k_theta[0], 1);
    EXPECT_NEAR(rows[0].value, -0.1, 1e-12);
    EXPECT_EQ(out, "\n");
}

TEST(AngleRows, CornerGuardRangeIsOpenAtBothEnds) {
    const struct {
        double sector;
        size_t rows;
    } cases[] = {{-0.1, 1}, {-1e-9, 1}, {0.0, 0}, {-pi / 4, 0}, {-0.8, 0}, {0.3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sector);
        auto m = plm::test::flat_square_with_diagonal();
        plm::test::half_edge(*m, 0, 1)->sector = c.sector;
        testing::internal::CaptureStdout();
        EXPECT_EQ(angle_rows(*m, Options{}).size(), c.rows);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.rows ? "\n" : "");
    }
}

// ---- global closure ----

TEST(AngleRows, ClosureOfAFlatSquare) {
    auto m = plm::test::flat_square_with_diagonal();
    const auto rows = angle_rows(*m, with({ConstraintOptions::develop, ConstraintOptions::global_develop}));
    // All four vertices are on the boundary, so only R, X and Y.
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& r : rows) EXPECT_NEAR(r.value, 0, 1e-12);
    // R: phi runs to -2 pi over the four exterior turns; its terms are the
    // corners at the heads of the four members, six facet corners in all.
    EXPECT_EQ(rows[0].p_theta.size(), 6u);
    EXPECT_NEAR(sector_sum(rows[0]) - 4 * pi, -2 * pi, 1e-12);
    // X and Y carry one length term per member.
    EXPECT_EQ(rows[1].p_el.size(), 4u);
    EXPECT_EQ(rows[2].p_el.size(), 4u);
}

// A square around an interior vertex whose spokes carry the counted types: an
// odd count of counted creases cannot close up and removes the rows.
TEST(AngleRows, ClosureRowsFollowTheCountOfCountedCreases) {
    const int F = plm::edge_flat, V = plm::edge_valley, SV = plm::edge_supp_valley;
    const Options D = with({ConstraintOptions::develop, ConstraintOptions::global_develop});
    const Options F_ = with({ConstraintOptions::flat, ConstraintOptions::global_flat});
    const struct {
        std::vector<int> spokes;
        Options options;
        size_t rows;
        bool closes;  // the developed or flat-folded boundary closes up (R = X = Y = 0)
    } cases[] = {
        {{F, F, F, F}, F_, 3, true},
        {{V, F, F, F}, F_, 0, false},
        {{V, F, V, F}, F_, 3, true},  // one straight valley through the centre: target 0
        {{V, V, V, F}, F_, 0, false},
        {{SV, F, F, F}, D, 0, false},
        {{SV, SV, F, F}, D, 3, false},
        // Counted types of the other pass do not count.
        {{V, F, F, F}, D, 3, true},
        // Closure needs its vertex switch.
        {{F, F, F, F}, with({ConstraintOptions::global_flat, ConstraintOptions::global_develop}), 0, true},
        {{F, F, F, F}, with({ConstraintOptions::develop, ConstraintOptions::global_develop,
                             ConstraintOptions::flat, ConstraintOptions::global_flat}), 6, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "spokes " << c.spokes[0] << c.spokes[1] << c.spokes[2] << c.spokes[3]);
        auto m = plm::test::build_model(star_sheet({45, 135, 225, 315}, 0, c.spokes));
        plm::test::vert_at(*m, 0)->non_dev = true;  // leave only the closure rows
        plm::test::vert_at(*m, 0)->non_flat = true;
        const auto rows = angle_rows(*m, c.options);
        EXPECT_EQ(rows.size(), c.rows);
        if (c.closes) {
            for (const auto& r : rows) EXPECT_NEAR(r.value, 0, 1e-12);
        }
    }
}

// ---- convexity and no local overlap ----

// L-shaped sheet (one edge per side) with its concave corner at vertex 3.
plm::test::Sheet l_sheet() {
    plm::test::Sheet s;
    s.pos = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    s.faces = {{0, 1, 2, 3, 4, 5}};
    return s;
}

// C-shaped sheet whose two concave corners (vertices 3 and 4) turn back by
// more than half a turn together.
plm::test::Sheet c_sheet() {
    plm::test::Sheet s;
    s.pos = {{0, 0, 0}, {3, 0, 0}, {3, 1.2, 0}, {1, 1, 0}, {1, 2, 0}, {3, 1.8, 0}, {3, 3, 0}, {0, 3, 0}};
    s.faces = {{0, 1, 3}, {1, 2, 3}, {0, 3, 4}, {0, 4, 7}, {4, 6, 7}, {4, 5, 6}};
    for (auto [a, b] : std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {0, 4}, {4, 7}, {4, 6}})
        s.types[{a, b}] = plm::edge_flat;
    return s;
}

// Square (0..3) with a square hole (4..7).
plm::test::Sheet holed_sheet() {
    plm::test::Sheet s;
    s.pos = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}};
    s.faces = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    return s;
}

// The half-edges with a facet whose head is vertex v.
std::set<const Edge*> fan_at(Model& m, int v) {
    std::set<const Edge*> fan;
    for (const Edge& e : m.edgelist)
        if (e.face != nullptr && e.vert == plm::test::vert_at(m, v)) fan.insert(&e);
    return fan;
}

TEST(AngleRows, ConvexRowAtTheConcaveCornerOfAnL) {
    auto m = plm::test::build_model(l_sheet());
    const auto rows = angle_rows(*m, with({ConstraintOptions::develop, ConstraintOptions::dev_convex}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NEAR(rows[0].value, -pi / 2, 1e-12);
    const std::set<const Edge*> terms(rows[0].p_theta.begin(), rows[0].p_theta.end());
    EXPECT_EQ(terms, fan_at(*m, 3));
    for (double k : rows[0].k_theta) EXPECT_EQ(k, -1);
    // A run of -pi/2 does not turn back by half a turn.
    EXPECT_TRUE(angle_rows(*m, with({ConstraintOptions::develop, ConstraintOptions::dev_no_overlap})).empty());
}

TEST(AngleRows, NoOverlapRowCoversExactlyTheConcaveRun) {
    auto m = plm::test::build_model(c_sheet());
    const auto rows = angle_rows(*m, with({ConstraintOptions::develop, ConstraintOptions::dev_no_overlap}));
    ASSERT_EQ(rows.size(), 1u);
    const double turn = std::atan2(-2.0, -0.2);  // at each of the two inner corners
    EXPECT_NEAR(rows[0].value, 2 * turn + pi, 1e-12);
    std::set<const Edge*> expected = fan_at(*m, 3);
    for (const Edge* e : fan_at(*m, 4)) expected.insert(e);
    const std::set<const Edge*> terms(rows[0].p_theta.begin(), rows[0].p_theta.end());
    EXPECT_EQ(terms, expected);
    EXPECT_EQ(rows[0].p_theta.size(), expected.size());
}

TEST(AngleRows, HolesGetNoBoundaryRows) {
    auto m = plm::test::build_model(holed_sheet());
    ASSERT_EQ(m->perimloops.size(), 2u);
    const auto rows = angle_rows(
        *m, with({ConstraintOptions::develop, ConstraintOptions::dev_convex, ConstraintOptions::dev_no_overlap}));
    EXPECT_TRUE(rows.empty());
}

// ---- straight sides ----

// Square of side 2 as a 2 by 2 grid: every side has two edges; vertex (i, j)
// has index 3 j + i.
plm::test::Sheet grid_square_sheet() {
    plm::test::Sheet s;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) s.pos.push_back(Vec3(i, j, 0));
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) s.faces.push_back({3 * j + i, 3 * j + i + 1, 3 * j + i + 4, 3 * j + i + 3});
    return s;
}

// Rows of the straight sides alone: the vertex rows are switched off per vertex.
std::vector<plm::Constraint> side_rows(Model& m) {
    for (plm::Vert& v : m.vertlist) v.non_dev = true;
    return angle_rows(m, with({ConstraintOptions::develop, ConstraintOptions::boundary_shape_keep}));
}

TEST(AngleRows, StraightSidesKeepAllButOneSide) {
    // n corners keep n - 1 sides (the whole loop is walked).
    auto square = plm::test::flat_square_with_diagonal();
    const auto rows = side_rows(*square);
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& r : rows) {
        EXPECT_EQ(r.p_el.size(), 1u);
        EXPECT_NEAR(r.value, 0, 1e-12);
    }

    auto grid = plm::test::build_model(grid_square_sheet());
    const auto grid_rows = side_rows(*grid);
    ASSERT_EQ(grid_rows.size(), 3u);
    std::set<const Edge*> used;
    for (const auto& r : grid_rows) {
        ASSERT_EQ(r.p_el.size(), 2u);
        // One side: consecutive and collinear.
        EXPECT_EQ(r.p_el[0]->vert, r.p_el[1]->pair->vert);
        EXPECT_NEAR(r.p_el[0]->dir.dot(r.p_el[1]->dir), 1, 1e-12);
        used.insert(r.p_el.begin(), r.p_el.end());
    }
    EXPECT_EQ(used.size(), 6u);
}

TEST(AngleRows, StraightSideValueIsTheScaledStretch) {
    auto m = plm::test::build_model(grid_square_sheet());
    // Stretch the top side; its rest lengths stay 1.
    for (int i = 0; i < 3; ++i) plm::test::vert_at(*m, 6 + i)->pos.y = 2.3;
    update_all(*m);
    double inv_sum = 0;
    for (const Edge& e : m->edgelist) inv_sum += 1 / e.length;
    const double c = inv_sum / double(m->edgelist.size());
    for (const auto& r : side_rows(*m)) {
        double stretch = 0;
        for (const Edge* e : r.p_el) stretch += (e->vert->pos - e->pair->vert->pos).abs() - e->rest_length;
        EXPECT_NEAR(r.value, c * stretch, 1e-12);
        for (double k : r.k_el) EXPECT_NEAR(k, c, 1e-12);
    }
}

// A three-sided prism without caps: every rim vertex has a corner sum of pi,
// so the rims have no corner.
plm::test::Sheet tube_sheet() {
    plm::test::Sheet s;
    for (int z = 0; z < 2; ++z)
        for (int k = 0; k < 3; ++k) s.pos.push_back(Vec3(std::cos(2 * pi * k / 3), std::sin(2 * pi * k / 3), z));
    s.faces = {{0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}};
    return s;
}

// Dev+Boundary Keep on sheets without sides: a closed surface has no boundary
// at all, a tube's rims have no corner. Both used to hang or crash.
TEST(AngleRows, DevBoundaryKeepOnSheetsWithoutSides) {
    const Options o = with({ConstraintOptions::develop, ConstraintOptions::boundary_keep,
                            ConstraintOptions::boundary_shape_keep});
    auto tetra = plm::test::tetrahedron();
    const auto tetra_rows = angle_rows(*tetra, o);
    ASSERT_EQ(tetra_rows.size(), 4u);  // one developability row per vertex
    EXPECT_TRUE(all_finite(tetra_rows));
    // Targets 0, so the values are the defects, which sum to 4 pi on a closed
    // convex surface.
    double total = 0;
    for (const auto& r : tetra_rows) total += r.value;
    EXPECT_NEAR(total, 4 * pi, 1e-12);
    EXPECT_NEAR(tetra_rows[0].value, pi / 2, 1e-12);  // three right angles at the origin

    auto tube = plm::test::build_model(tube_sheet());
    const auto tube_rows = angle_rows(*tube, o);
    EXPECT_EQ(tube_rows.size(), 6u);  // developability rows only
    for (const auto& r : tube_rows) EXPECT_NEAR(r.value, 0, 1e-12);
    EXPECT_TRUE(side_rows(*tube).empty());
}

// ---- sector inequality ----

TEST(AngleRows, SectorInequalityAtAMixedVertex) {
    // Spokes at 0 (valley), 100, 180, 265 degrees (mountains): sectors 100, 80, 85, 95.
    const int M = plm::edge_mountain, V = plm::edge_valley;
    auto m = plm::test::build_model(star_sheet({0, 100, 180, 265}, 0, {V, M, M, M}));
    const Options o = with({ConstraintOptions::flat, ConstraintOptions::sector_inequality});
    auto rows = angle_rows(*m, o);
    // Drop the Kawasaki row of the centre.
    ASSERT_EQ(rows.size(), 3u);
    rows.erase(rows.begin());
    // The mountain at 100 degrees follows a mountain and precedes the valley:
    // the sector on the valley side (100) must not exceed the other (80). The
    // mountain at 265 degrees is the mirror case: 85 against 95.
    std::vector<double> values = {rows[0].value, rows[1].value};
    std::sort(values.begin(), values.end());
    EXPECT_NEAR(values[0], -20 * deg, 1e-12);
    EXPECT_NEAR(values[1], 10 * deg, 1e-12);
    for (const auto& r : rows) {
        EXPECT_EQ(r.p_theta.size(), 2u);
        EXPECT_NEAR(sector_sum(r), r.value, 1e-12);  // -(alpha - beta)
    }
    // Without flat the family is off.
    EXPECT_TRUE(angle_rows(*m, with({ConstraintOptions::sector_inequality})).empty());
}

// ---- no hang, crash or NaN ----

// Every angle switch on, on sheets that used to hang a walk: an interior vertex
// whose edges are all flat, a closed surface, a tube.
TEST(AngleRows, AllSwitchesOnAwkwardSheetsFinish) {
    const int F = plm::edge_flat;
    Options all = with({ConstraintOptions::develop, ConstraintOptions::flat, ConstraintOptions::dev_convex,
                        ConstraintOptions::dev_no_overlap, ConstraintOptions::boundary_keep,
                        ConstraintOptions::boundary_shape_keep, ConstraintOptions::flat_boundary_angle,
                        ConstraintOptions::global_develop, ConstraintOptions::global_flat,
                        ConstraintOptions::sector_inequality});
    std::vector<std::unique_ptr<Model>> sheets;
    sheets.push_back(plm::test::build_model(star_sheet({45, 135, 225, 315}, 0, {F, F, F, F})));
    sheets.push_back(plm::test::tetrahedron());
    sheets.push_back(plm::test::build_model(tube_sheet()));
    sheets.push_back(plm::test::miura_ori(3, 3, 0.5));
    for (auto& m : sheets) {
        const auto start = std::chrono::steady_clock::now();
        const auto rows = angle_rows(*m, all);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_TRUE(all_finite(rows));
        for (const Edge& e : m->edgelist) EXPECT_FALSE(e.flag);  // marks cleaned up
    }
}

// ---- Jacobian rows against central differences ----

struct FdCase {
    std::string name;
    std::function<std::unique_ptr<Model>()> make;
    Options options;
    std::function<bool(size_t index, const plm::Constraint&)> keep;  // which rows to test
    int hm_power;  // rows scaled by 1/hm^power
    size_t rows;   // rows expected among those kept
};

plm::test::RowBuilder filtered(const Options& o, std::function<bool(size_t, const plm::Constraint&)> keep) {
    return [o, keep](Model& m) {
        std::vector<plm::Constraint> out;
        const auto rows = angle_rows(m, o);
        for (size_t i = 0; i < rows.size(); ++i)
            if (keep(i, rows[i])) out.push_back(rows[i]);
        return out;
    };
}

TEST(AngleRows, JacobianRowsMatchFiniteDifferences) {
    const int M = plm::edge_mountain, V = plm::edge_valley;
    auto any = [](size_t, const plm::Constraint&) { return true; };
    auto jittered = [](plm::test::Sheet s, double amount) {
        auto m = plm::test::build_model(s);
        jitter(*m, amount);
        return m;
    };
    const std::vector<FdCase> cases = {
        {"developability at a raised pyramid apex",
         [] { return plm::test::build_model(star_sheet({0, 90, 180, 270}, 0.5, {M, M, M, M})); },
         with({ConstraintOptions::develop}), any, 0, 1},
        {"Kawasaki at a raised generic vertex",
         [=] { return jittered(star_sheet({0, 80, 180, 275}, 0.3, {V, M, M, M}), 0.02); },
         with({ConstraintOptions::flat}), any, 0, 1},
        {"Miura interior vertices", [] { return plm::test::miura_ori(2, 2, 0.7); },
         with({ConstraintOptions::develop, ConstraintOptions::flat}), any, 0, 2},
        {"convex corner", [=] { return jittered(l_sheet(), 0.02); },
         with({ConstraintOptions::develop, ConstraintOptions::dev_convex}), any, 0, 1},
        {"no-overlap run", [=] { return jittered(c_sheet(), 0.02); },
         with({ConstraintOptions::develop, ConstraintOptions::dev_no_overlap}), any, 0, 1},
        {"closure angle row of a folded square", [] { return plm::test::folded_square(0.8); },
         with({ConstraintOptions::develop, ConstraintOptions::global_develop}),
         [](size_t i, const plm::Constraint&) { return i % 3 == 0; }, 0, 1},
        // X and Y are exact only while the developed boundary closes, as it
        // does on a developable sheet folded rigidly.
        {"closure x and y rows of a folded square", [] { return plm::test::folded_square(0.8); },
         with({ConstraintOptions::develop, ConstraintOptions::global_develop}),
         [](size_t i, const plm::Constraint&) { return i % 3 != 0; }, 1, 2},
        {"straight sides", [=] { return jittered(grid_square_sheet(), 0.02); },
         with({ConstraintOptions::develop, ConstraintOptions::boundary_shape_keep}),
         [](size_t, const plm::Constraint& r) { return !r.p_el.empty(); }, 1, 3},
        {"sector inequality at a raised vertex",
         [] { return plm::test::build_model(star_sheet({0, 100, 180, 265}, 0.2, {V, M, M, M})); },
         with({ConstraintOptions::flat, ConstraintOptions::sector_inequality}),
         [](size_t i, const plm::Constraint&) { return i > 0; }, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = c.make();
        const plm::test::RowValue value =
            c.hm_power == 0 ? plm::test::RowValue(plm::test::plain_value) : plm::test::frozen_inverse_hm(c.hm_power);
        const plm::test::FdResult r = plm::test::fd_check_rows(*m, filtered(c.options, c.keep), value);
        EXPECT_EQ(r.row_count, c.rows);
        EXPECT_TRUE(r.ok) << r.report;
    }
}

// The closure x and y rows use partial sums: away from a closed state their
// angle terms are not the derivative of the value. Intentional, by design.
// The difference is exactly the unclosed remainder: a corner at the head of a
// member turns every later member, so its exact coefficient in X is
// p c (Sy so far - Sy in all) = k - p * Y.value, and in Y k + p * X.value.
TEST(AngleRows, ClosureRowsAreExactOnlyWhenTheLoopCloses) {
    auto m = plm::test::build_model(star_sheet({0, 90, 180, 270}, 0.5, {4, 4, 4, 4}));
    const Options o = with({ConstraintOptions::develop, ConstraintOptions::global_develop});
    plm::test::vert_at(*m, 0)->non_dev = true;
    const auto rows = angle_rows(*m, o);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_GT(std::abs(rows[1].value) + std::abs(rows[2].value), 1e-3);  // not closed

    auto xy_rows = [o](bool completed) {
        return [o, completed](Model& probe) {
            auto r = angle_rows(probe, o);
            std::vector<plm::Constraint> xy = {r[1], r[2]};
            if (completed) {
                // The angle terms of X and Y follow those of R, member by member.
                for (size_t i = 0; i < xy[0].k_theta.size(); ++i) {
                    EXPECT_EQ(xy[0].p_theta[i], r[0].p_theta[i]);
                    xy[0].k_theta[i] -= r[0].k_theta[i] * r[2].value;
                    xy[1].k_theta[i] += r[0].k_theta[i] * r[1].value;
                }
            }
            return xy;
        };
    };
    const auto as_built = plm::test::fd_check_rows(*m, xy_rows(false), plm::test::frozen_inverse_hm(1));
    EXPECT_FALSE(as_built.ok);
    const auto completed = plm::test::fd_check_rows(*m, xy_rows(true), plm::test::frozen_inverse_hm(1));
    EXPECT_EQ(completed.row_count, 2u);
    EXPECT_TRUE(completed.ok) << completed.report;
}

}  // namespace
