// The constraint set: which rows each switch combination builds, the families
// the builder makes itself, and the switch combinations that must neither hang
// nor put a NaN into a row.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/constraints/constraint_set.h"
#include "model/geometry.h"
#include "model/model.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/model_fd_check.h"
#include "tests/support/model_fixtures.h"

using namespace plm;

using plm::Constraint;
using plm::ConstraintOptions;
using plm::ConstraintSet;
using plm::Edge;
using plm::Face;
using plm::Model;
using plm::Vert;
using plm::test::Vec3;
using Opt = plm::ConstraintOptions;

namespace {

void set_options(Model& m, const std::vector<int>& on) {
    m.option.fill(false);
    for (int i : on) m.option[i] = true;
}

// Term kinds a row uses, e.g. "p_elsq" or "p_el+p_el2d".
std::string signature(const Constraint& c) {
    std::string s;
    auto add = [&s](bool present, const char* name) {
        if (!present) return;
        if (!s.empty()) s += "+";
        s += name;
    };
    add(!c.p_area.empty(), "p_area");
    add(!c.p_height.empty(), "p_height");
    add(!c.p_theta.empty(), "p_theta");
    add(!c.p_2_theta.empty(), "p_2_theta");
    add(!c.p_theta_2d.empty(), "p_theta_2d");
    add(!c.p_fold.empty(), "p_fold");
    add(!c.p_el.empty(), "p_el");
    add(!c.p_el2d.empty(), "p_el2d");
    add(!c.p_elsq.empty(), "p_elsq");
    add(!c.p_coord.empty(), "p_coord");
    add(!c.p_edgevec.empty(), "p_edgevec");
    add(!c.p_force_density.empty(), "p_force_density");
    add(!c.p_var_double.empty(), "p_var_double");
    return s.empty() ? "empty" : s;
}

const std::list<Constraint>& rows_of(const Model& m) { return m.constraintlist.front().equality; }

std::map<std::string, int> signature_counts(const Model& m) {
    std::map<std::string, int> out;
    for (const Constraint& c : rows_of(m)) ++out[signature(c)];
    return out;
}

// Flat unit square split along 0-2, diagonal of the given type.
std::unique_ptr<Model> square(int diagonal = plm::edge_valley) {
    return plm::test::flat_square_with_diagonal(diagonal);
}

// Square of four triangles around a centre vertex 4, spokes of `spoke_type`.
std::unique_ptr<Model> four_triangle_square(int spoke_type) {
    plm::test::CreaseTypes types;
    for (int k = 0; k < 4; ++k) types[{k, 4}] = spoke_type;
    return plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 0}},
                                 {{4, 0, 1}, {4, 1, 2}, {4, 2, 3}, {4, 3, 0}}, types);
}

// Primary half of the square's diagonal (head id 0 < tail id 2).
Edge* diagonal_of(Model& m) { return plm::test::half_edge(m, 2, 0); }

}  // namespace

// ---- which rows each switch combination builds ----

TEST(ConstraintSet, RowsPerFamilyForSwitchCombinations) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Model>()> make;
        std::vector<int> switches;
        std::function<void(Model&)> setup;
        std::map<std::string, int> expected;
    };
    auto none = [](Model&) {};
    auto sq = [] { return square(); };
    auto sq_flat = [] { return square(plm::edge_flat); };
    auto miura = [] { return plm::test::miura_ori(2, 2, 0.4); };
    auto tetra = [] { return plm::test::tetrahedron(); };
    auto deg4 = [] { return plm::test::degree4_vertex(0.3); };
    const std::vector<Case> cases = {
        {"all off", sq, {}, none, {}},
        {"lock_lengths: one row per edge", sq, {Opt::lock_lengths}, none, {{"p_elsq", 5}}},
        {"lock_lengths drops the angle and isometry rows", sq,
         {Opt::lock_lengths, Opt::develop, Opt::flat, Opt::develop_robust, Opt::global_develop},
         none, {{"p_elsq", 5}}},
        {"lock_lengths on a Miura-ori", miura, {Opt::lock_lengths}, none, {{"p_elsq", 16}}},
        {"lock_lengths on a tetrahedron", tetra, {Opt::lock_lengths}, none, {{"p_elsq", 6}}},
        {"avoid_thin with thin limit 0", sq, {Opt::avoid_thin}, none, {}},
        {"avoid_collision_vert alone builds no guard rows", deg4, {Opt::avoid_collision_vert}, none, {}},
        {"rigid_segment without rigid edges", sq, {Opt::rigid_segment}, none, {}},
        {"rigid_segment with one rigid edge", sq, {Opt::rigid_segment},
         [](Model& m) {
             Edge* e = plm::test::half_edge(m, 0, 1);
             e->rigid = e->pair->rigid = true;
         },
         {{"p_elsq", 1}}},
        {"fix_intrinsic_angle: one row per facet corner", miura, {Opt::fix_intrinsic_angle}, none,
         {{"p_theta", 24}}},
        {"area_minimize: one row per facet", tetra, {Opt::area_minimize}, none, {{"p_area", 4}}},
        {"planar: one row per flat edge", miura, {Opt::planar}, none, {{"p_fold", 4}}},
        {"planar ignores creases", sq, {Opt::planar}, none, {}},
        {"planar on a flat diagonal", sq_flat, {Opt::planar}, none, {{"p_fold", 1}}},
        {"overfold with every fold inside its limits", deg4, {Opt::overfold}, none, {}},
        {"stitch without stitches or grounded vertices", sq, {Opt::stitch}, none, {}},
        {"ground rows", sq, {Opt::stitch},
         [](Model& m) { plm::test::vert_at(m, 1)->grounded = plm::test::vert_at(m, 3)->grounded = true; },
         {{"p_coord", 2}}},
        {"ground rows need the stitch switch", sq, {},
         [](Model& m) { plm::test::vert_at(m, 1)->grounded = true; }, {}},
        {"support rows: three per support vertex", sq, {Opt::support},
         [](Model& m) { plm::test::vert_at(m, 2)->support = true; }, {{"p_coord", 3}}},
        {"keyframe rows at the current frame only", sq, {},
         [](Model& m) {
             for (int k : {0, 1}) {
                 Vert* v = plm::test::vert_at(m, k);
                 auto& path = m.motion_paths[v];
                 path.vert = v;
                 path.keyframes[k == 0 ? 2 : 5] = v->pos;
             }
             m.current_frame = 2;
         },
         {{"p_coord", 3}}},
        {"reserved and menu-state switches add nothing", sq,
         {Opt::reserved14, Opt::fix_angle_all, Opt::fix_angle_specified, Opt::fix_angle_specified2,
          Opt::fix_angle_all2, Opt::step_limiter, Opt::penalty, Opt::approximate, Opt::adaptive_mesh},
         none, {}},
        // the centre's three rows, and a bound row per crease (q = 0 is below
        // the 0.01 that holds before the position terms join)
        {"shaky on an open sheet: interior vertex rows only", deg4, {Opt::shaky}, none,
         {{"p_force_density", 3 + 4}}},
        {"shaky with lock_lengths: no equilibrium rows", deg4, {Opt::shaky, Opt::lock_lengths}, none,
         {{"p_elsq", 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = c.make();
        set_options(*m, c.switches);
        c.setup(*m);
        update_all(*m);
        EXPECT_TRUE(set_constraints(*m));
        ASSERT_EQ(m->constraintlist.size(), 1u);
        EXPECT_EQ(signature_counts(*m), c.expected);
    }
}

TEST(ConstraintSet, GroupRowsAloneWithEverySwitchOffAndIdsInListOrder) {
    auto m = square();
    set_options(*m, {});
    auto& group = m->equal_length_groups.emplace_back();
    group.edges = {plm::test::half_edge(*m, 0, 1), plm::test::half_edge(*m, 1, 2),
                   plm::test::half_edge(*m, 2, 3)};
    EXPECT_TRUE(set_constraints(*m));
    ASSERT_EQ(rows_of(*m).size(), 2u);
    int id = 0;
    for (const Constraint& c : rows_of(*m)) EXPECT_EQ(c.id, id++);
    EXPECT_EQ(m->n_con, 2u);
    // A second rebuild replaces the set instead of adding one.
    set_constraints(*m);
    EXPECT_EQ(m->constraintlist.size(), 1u);
    EXPECT_EQ(rows_of(*m).size(), 2u);
}

// ---- the families made by the builder itself ----

TEST(BuilderFamilies, SectorRowsMeasureAgainstTheirTargets) {
    auto m = square();
    set_options(*m, {Opt::fix_intrinsic_angle});
    for (Edge& e : m->edgelist) e.sector_target = 0.25;
    set_constraints(*m);
    ASSERT_EQ(rows_of(*m).size(), 6u);
    for (const Constraint& c : rows_of(*m)) {
        ASSERT_EQ(c.p_theta.size(), 1u);
        EXPECT_EQ(c.k_theta[0], 1.0);
        // corners of the two right isosceles triangles: 45 or 90 degrees
        const double a = c.p_theta[0]->sector;
        EXPECT_TRUE(std::abs(a - M_PI / 4) < 1e-12 || std::abs(a - M_PI / 2) < 1e-12) << a;
        EXPECT_NEAR(c.value, a - 0.25, 1e-12);
    }
}

TEST(BuilderFamilies, FixIntrinsicAngleWithUnsetTargetsHoldsTheAnglesItFinds) {
    // Only Discretize Angle sets targets; with the menu switch alone they were
    // never set, and targets of 0 would pull every corner shut.
    auto m = plm::test::miura_ori(2, 2, 0.5);
    set_options(*m, {Opt::fix_intrinsic_angle});
    std::vector<double> before;
    for (const Edge& e : m->edgelist)
        if (e.face != nullptr) before.push_back(e.sector);
    set_constraints(*m);
    ASSERT_EQ(rows_of(*m).size(), 24u);
    for (const Constraint& c : rows_of(*m)) EXPECT_EQ(c.value, 0.0);

    // The angles found are kept as targets: a later shape is measured against them.
    plm::test::vert_at(*m, 4)->pos += Vec3(0.1, 0.05, -0.1);
    update_all(*m);
    set_constraints(*m);
    size_t k = 0;
    bool moved = false;
    for (const Constraint& c : rows_of(*m)) {
        EXPECT_NEAR(c.value, c.p_theta[0]->sector - before[k++], 1e-12);
        moved = moved || std::abs(c.value) > 1e-3;
    }
    EXPECT_TRUE(moved);
}

TEST(BuilderFamilies, AreaRowsHoldTwiceTheSignedArea) {
    auto m = square();
    set_options(*m, {Opt::area_minimize});
    set_constraints(*m);
    ASSERT_EQ(rows_of(*m).size(), 2u);
    for (const Constraint& c : rows_of(*m)) {
        EXPECT_EQ(c.k_area[0], 1.0);
        EXPECT_NEAR(c.value, 1.0, 1e-12);  // each triangle has area 1/2
    }
}

TEST(BuilderFamilies, PlanarRowOnAFoldedFlatEdgeAndNoneNextToADegenerateFacet) {
    auto m = plm::test::folded_square(0.2, plm::edge_flat);
    set_options(*m, {Opt::planar});
    set_constraints(*m);
    ASSERT_EQ(rows_of(*m).size(), 1u);
    const Constraint& c = rows_of(*m).front();
    EXPECT_EQ(c.k_fold[0], 1.0);
    EXPECT_NEAR(c.value, 0.2, 1e-9);
    EXPECT_EQ(c.p_fold[0]->type, plm::edge_flat);

    // Vertex 3 almost on the diagonal: its facet is degenerate.
    plm::test::vert_at(*m, 3)->pos = Vec3(0.5, 0.5, 1e-4);
    update_all(*m);
    ASSERT_TRUE(plm::test::face_at(*m, 1)->degenerate);
    set_constraints(*m);
    EXPECT_TRUE(rows_of(*m).empty());
}

TEST(BuilderFamilies, FoldLimitRowsExistOnlyWhileALimitIsViolated) {
    struct Case {
        const char* name;
        int sw;
        double fold;
        bool row;
        double value;
    };
    const std::vector<Case> cases = {
        {"overfold past the valley limit", Opt::overfold, 3.1, true, 3.1 - (M_PI - 0.1)},
        {"overfold inside", Opt::overfold, 2.0, false, 0},
        {"follow_mv, valley folded as mountain", Opt::follow_mv, -0.2, true, -0.2},
        {"follow_mv, valley folded as valley", Opt::follow_mv, 0.2, false, 0},
        {"strict_mv", Opt::strict_mv, -0.2, true, -0.2 - 0.001 * M_PI},
        {"strict_mv near a full fold", Opt::strict_mv, 3.14, true, 3.14 - 0.999 * M_PI},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = plm::test::folded_square(c.fold, plm::edge_valley);
        m->valley_limit = 0.1;
        update_all(*m);
        Edge* d = diagonal_of(*m);
        ASSERT_NEAR(d->fold_angle, c.fold, 1e-9);
        set_options(*m, {c.sw});
        set_constraints(*m);
        ASSERT_EQ(rows_of(*m).size(), c.row ? 1u : 0u);
        if (!c.row) continue;
        const Constraint& r = rows_of(*m).front();
        EXPECT_EQ(r.p_fold[0], d);
        EXPECT_EQ(r.k_fold[0], 1.0);
        EXPECT_NEAR(r.value, c.value, 1e-9);
    }
}

TEST(BuilderFamilies, ThinCornerRowsCollectThePolygonCornerAcrossFlatEdges) {
    // The square's diagonal is flat: the corners at 0 and 2 are 90 degrees made
    // of two sectors each, and each of their two facet half-edges gives a row.
    auto m = square(plm::edge_flat);
    m->thin_limit = 2.0;
    update_all(*m);
    set_options(*m, {Opt::avoid_thin});
    set_constraints(*m);
    std::map<size_t, int> rows_by_terms;
    for (const Constraint& c : rows_of(*m)) {
        EXPECT_NEAR(c.value, M_PI / 2 - 2.0, 1e-12);
        double sum = 0;
        for (size_t k = 0; k < c.p_theta.size(); ++k) {
            EXPECT_EQ(c.k_theta[k], 1.0);
            EXPECT_EQ(c.p_theta[k]->vert, c.p_theta[0]->vert);  // one corner
            sum += c.p_theta[k]->sector;
        }
        EXPECT_NEAR(sum, M_PI / 2, 1e-12);
        ++rows_by_terms[c.p_theta.size()];
    }
    EXPECT_EQ(rows_by_terms, (std::map<size_t, int>{{1, 2}, {2, 4}}));

    // A limit below every corner makes no row.
    m->thin_limit = 1.0;
    update_all(*m);
    set_constraints(*m);
    EXPECT_TRUE(rows_of(*m).empty());
}

// With the boundary edges typed flat as well, a boundary corner still ends at
// the boundary gap: each row's sectors are exactly the corner its value measures.
TEST(BuilderFamilies, ThinCornerRowsStopAtTheBoundaryWhenItIsTypedFlat) {
    auto m = square(plm::edge_flat);
    for (Edge& e : m->edgelist) e.type = plm::edge_flat;
    m->thin_limit = 2.0;
    update_all(*m);
    set_options(*m, {Opt::avoid_thin});
    set_constraints(*m);
    ASSERT_FALSE(rows_of(*m).empty());
    for (const Constraint& c : rows_of(*m)) {
        double sum = 0;
        for (size_t k = 0; k < c.p_theta.size(); ++k) {
            EXPECT_NE(c.p_theta[k]->face, nullptr);
            EXPECT_EQ(c.p_theta[k]->vert, c.p_theta[0]->vert);
            sum += c.k_theta[k] * c.p_theta[k]->sector;
        }
        EXPECT_NEAR(sum - m->thin_limit, c.value, 1e-12);
    }
}

TEST(BuilderFamilies, GroundRowsScaleWithTheEdgeLength) {
    for (double side : {1.0, 2.0}) {
        SCOPED_TRACE(side);
        const double h = side * std::sqrt(3.0) / 2;
        auto m = plm::test::build_model({{0, 0, 2}, {side, 0, 2}, {side / 2, h, 2}}, {{0, 1, 2}});
        Vert* v = plm::test::vert_at(*m, 0);
        v->grounded = true;
        set_options(*m, {Opt::stitch});
        set_constraints(*m);
        ASSERT_EQ(rows_of(*m).size(), 1u);
        const Constraint& c = rows_of(*m).front();
        EXPECT_EQ(c.p_coord[0], v);
        EXPECT_NEAR(c.k_coord[0].z, 1.0 / side, 1e-12);
        EXPECT_EQ(c.k_coord[0].x, 0.0);
        EXPECT_EQ(c.k_coord[0].y, 0.0);
        EXPECT_NEAR(c.value, 2.0 / side, 1e-12);
        EXPECT_EQ(plm::test::gradient_of(c), (plm::test::RowEntries{{v->id_var + 2, 1.0 / side}}));
    }
}

TEST(BuilderFamilies, KeyframeRowsPullTowardTheFramesPoint) {
    auto m = square();
    set_options(*m, {});
    Vert* v = plm::test::vert_at(*m, 2);
    auto& path = m->motion_paths[v];
    path.vert = v;
    path.keyframes[4] = Vec3(1.5, 0.5, -1);
    m->current_frame = 4;
    set_constraints(*m);
    ASSERT_EQ(rows_of(*m).size(), 3u);
    const double s = 1.0 / get_harmonic_mean_length(*m);
    const Vec3 d = v->pos - Vec3(1.5, 0.5, -1);
    int i = 0;
    for (const Constraint& c : rows_of(*m)) {
        EXPECT_EQ(c.p_coord[0], v);
        EXPECT_EQ(c.k_coord[0], Vec3::axis(i) * s);
        EXPECT_NEAR(c.value, d(i) * s, 1e-12);
        ++i;
    }
}

// ---- switch combinations that used to hang, crash or give NaN ----

namespace {

// Runs f on another thread; a hang ends the test program with a failure
// instead of running into the suite's timeout.
void expect_returns_within(std::chrono::seconds limit, std::function<void()> f, const char* what) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([f, done] {
        f();
        done->set_value();
    }).detach();
    if (finished.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << what << " did not return";
        std::fflush(nullptr);
        std::_Exit(1);
    }
}

void set_rest_both(Edge* e, double rest) { e->rest_length = e->pair->rest_length = rest; }

bool finite_row(const Constraint& c) {
    auto fin = [](double x) { return std::isfinite(x); };
    auto fin3 = [](const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    bool ok = fin(c.value);
    for (double k : c.k_area) ok = ok && fin(k);
    for (double k : c.k_height) ok = ok && fin(k);
    for (double k : c.k_theta) ok = ok && fin(k);
    for (double k : c.k_2_theta) ok = ok && fin(k);
    for (double k : c.k_theta_2d) ok = ok && fin(k);
    for (double k : c.k_fold) ok = ok && fin(k);
    for (double k : c.k_el) ok = ok && fin(k);
    for (double k : c.k_el2d) ok = ok && fin(k);
    for (double k : c.k_elsq) ok = ok && fin(k);
    for (double k : c.k_force_density) ok = ok && fin(k);
    for (double k : c.k_var_double) ok = ok && fin(k);
    for (const Vec3& k : c.k_coord) ok = ok && fin3(k);
    for (const Vec3& k : c.k_edgevec) ok = ok && fin3(k);
    for (const auto& [col, v] : plm::test::gradient_of(c)) ok = ok && fin(v);
    return ok;
}

}  // namespace

TEST(ConstraintSetFaults, ThinCornerWalkEndsAtAVertexWhoseEdgesAreAllFlat) {
    // Auto Assign MV with Planarize leaves every unfolded interior edge flat;
    // Avoid Thin is on by default and any thin limit above 0 used to hang here.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Model>()> make;
    };
    const std::vector<Case> cases = {
        {"flat spokes around a centre", [] { return four_triangle_square(plm::edge_flat); }},
        {"closed surface, every edge flat",
         [] {
             plm::test::Sheet t = plm::test::tetrahedron_sheet();
             for (auto& [key, type] : t.types) type = plm::edge_flat;
             for (int a = 0; a < 4; ++a)
                 for (int b = a + 1; b < 4; ++b) t.types[{a, b}] = plm::edge_flat;
             return plm::test::build_model(t);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = c.make();
        m->thin_limit = 0.1;
        update_all(*m);
        set_options(*m, {Opt::avoid_thin});
        expect_returns_within(std::chrono::seconds(20), [&m] { set_constraints(*m); },
                              "set_constraints");
        for (const Constraint& row : rows_of(*m)) {
            // only the real corners of the outline may be thin, never the centre
            for (const Edge* e : row.p_theta) EXPECT_TRUE(e->vert->boundary);
        }
    }
    // The four-triangle square's outline corners are 90 degrees: no thin rows.
    auto m = four_triangle_square(plm::edge_flat);
    m->thin_limit = 0.1;
    update_all(*m);
    set_options(*m, {Opt::avoid_thin});
    set_constraints(*m);
    EXPECT_TRUE(rows_of(*m).empty());
}

TEST(ConstraintSetFaults, NonPositiveRestLengthsGetNoLengthRow) {
    // Set Length 0 used to make the edge rigid with rest length 0: an infinite
    // coefficient and value, then NaN in every position after the next step.
    for (double rest : {0.0, -1.0, std::nan("")}) {
        SCOPED_TRACE(rest);
        auto m = square();
        set_options(*m, {Opt::rigid_segment});
        Edge* e = plm::test::half_edge(*m, 0, 1);
        e->rigid = e->pair->rigid = true;
        set_rest_both(e, rest);
        Edge* other = plm::test::half_edge(*m, 1, 2);
        other->rigid = other->pair->rigid = true;
        testing::internal::CaptureStdout();
        set_constraints(*m);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(rows_of(*m).size(), 1u);  // only the other rigid edge
        const Constraint& c = rows_of(*m).front();
        EXPECT_TRUE(c.p_elsq[0] == other || c.p_elsq[0] == other->pair);
        EXPECT_TRUE(finite_row(c));
        EXPECT_NE(out.find("length rows skipped: 1"), std::string::npos) << out;
    }
}

TEST(ConstraintSetFaults, ZeroRestLengthLeavesNoNaNAfterASolveStep) {
    auto m = square();
    set_options(*m, {Opt::rigid_segment});
    Edge* e = plm::test::half_edge(*m, 0, 1);
    e->rigid = e->pair->rigid = true;
    set_rest_both(e, 0.0);
    Vert* dragged = plm::test::vert_at(*m, 1);  // an end of the zero-length edge
    const Vec3 start = dragged->pos;
    dragged->force = Vec3(0.1, 0.05, 0.2);
    testing::internal::CaptureStdout();
    set_constraints(*m);
    EXPECT_TRUE(m->solver.step());
    testing::internal::GetCapturedStdout();
    for (const Vert& v : m->vertlist)
        EXPECT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y) && std::isfinite(v.pos.z));
    // the edge is left free, so the drag goes through
    EXPECT_NEAR((dragged->pos - start).abs(), Vec3(0.1, 0.05, 0.2).abs(), 1e-9);
}

// Every switch combination the Constraints menu reaches, on every sheet:
// no hang, no crash, and nothing but finite numbers in the rows and in their
// Jacobian entries.
TEST(ConstraintSetFaults, ReachableSwitchCombinationsGiveFiniteRows) {
    const std::vector<int> reachable = {
        Opt::rigid_segment, Opt::lock_lengths, Opt::develop, Opt::flat, Opt::planar,
        Opt::dev_convex, Opt::dev_no_overlap, Opt::boundary_keep, Opt::boundary_shape_keep,
        Opt::flat_boundary_angle, Opt::global_develop, Opt::global_flat, Opt::stitch,
        Opt::follow_mv, Opt::strict_mv, Opt::avoid_thin, Opt::overfold,
        Opt::avoid_collision_vert, Opt::fix_intrinsic_angle, Opt::shaky};
    std::vector<std::pair<std::string, std::vector<int>>> combos;
    for (int s : reachable) combos.push_back({"switch " + std::to_string(s), {s}});
    combos.push_back({"Dev+Boundary Keep", {Opt::develop, Opt::boundary_keep, Opt::boundary_shape_keep}});
    combos.push_back({"Avoid Collision (vert)", {Opt::overfold, Opt::avoid_collision_vert}});
    combos.push_back({"everything reachable", reachable});
    std::vector<int> no_lock;
    for (int s : reachable)
        if (s != Opt::lock_lengths) no_lock.push_back(s);
    combos.push_back({"everything reachable in design mode", no_lock});

    const std::vector<std::pair<std::string, std::function<std::unique_ptr<Model>()>>> sheets = {
        {"square", [] { return square(); }},
        {"flat spokes", [] { return four_triangle_square(plm::edge_flat); }},
        {"degree-4 vertex", [] { return plm::test::degree4_vertex(0.4); }},
        {"Miura-ori", [] { return plm::test::miura_ori(2, 2, 0.5); }},
        {"tetrahedron", [] { return plm::test::tetrahedron(); }},
    };
    for (const auto& [sheet_name, make] : sheets) {
        for (const auto& [combo_name, switches] : combos) {
            SCOPED_TRACE(sheet_name + ", " + combo_name);
            auto m = make();
            m->option.fill(false);
            for (int s : switches) m->option[s] = true;
            m->thin_limit = 0.1;
            Vert* v = plm::test::vert_at(*m, 1);
            v->grounded = true;
            update_all(*m);
            expect_returns_within(std::chrono::seconds(20), [&m] { set_constraints(*m); },
                                  "set_constraints");
            for (const Constraint& c : rows_of(*m)) EXPECT_TRUE(finite_row(c)) << signature(c);
        }
    }
}

namespace {

// Open three-sided prism: its rims are boundary loops without a corner.
std::unique_ptr<Model> open_tube() {
    std::vector<Vec3> pos;
    for (int z = 0; z < 2; ++z)
        for (int k = 0; k < 3; ++k)
            pos.push_back(Vec3(std::cos(2 * M_PI * k / 3), std::sin(2 * M_PI * k / 3), z));
    return plm::test::build_model(pos, {{0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}});
}

// Degree-6 vertex whose creases cross the cone of the others: direction-guard rows.
std::unique_ptr<Model> crossing_wheel() {
    auto az = [](double deg, double z) {
        return Vec3(std::cos(deg * M_PI / 180), std::sin(deg * M_PI / 180), z);
    };
    const std::vector<Vec3> rims = {Vec3(0, 0, 1), az(330, 0.3), Vec3(0, 1, 0),
                                    Vec3(0, -1, 0.2), az(50, 0.4), az(190, 0.5)};
    std::vector<Vec3> pos = {Vec3(0, 0, 0)};
    std::vector<std::vector<int>> faces;
    plm::test::CreaseTypes types;
    for (int k = 1; k <= 6; ++k) {
        pos.push_back(rims[k - 1]);
        faces.push_back({0, k, k % 6 + 1});
        types[{0, k}] = plm::edge_valley;
    }
    return plm::test::build_model(pos, faces, types);
}

// Folded square whose second facet was just turned over: negative corners.
std::unique_ptr<Model> just_flipped_square() {
    auto m = square();
    plm::test::vert_at(*m, 3)->pos = plm::test::square_with_diagonal_sheet(2.9).pos[3];
    update_all(*m);
    return m;
}

// The hazards a user can leave on any sheet: Set Length 0 on a rigid edge,
// sector targets nobody set, a stitch to a reference point, groups, a
// grounded vertex and a thin limit.
void add_hazards(Model& m) {
    Edge* e = &m.edgelist.front();
    e->rigid = e->pair->rigid = true;
    set_rest_both(e, 0.0);
    Vert* v = plm::test::vert_at(m, 1);
    v->grounded = true;
    Vert* ref = &m.refvertlist.emplace_back(v->pos + Vec3(0.1, 0, 0), v->pos);
    m.stitchlist.emplace_back(v, ref);
    std::vector<Edge*> hinges;
    for (Edge& h : m.edgelist)
        if (h.primary_sign() == 1 && h.face != nullptr && h.pair->face != nullptr) hinges.push_back(&h);
    if (hinges.size() >= 2) {
        m.equal_length_groups.emplace_back().edges = {hinges[0], hinges[1]};
        m.equal_angle_groups.emplace_back().edges = {hinges[0], hinges[1]};
    }
    m.thin_limit = 0.1;
}

// One state of the Constraints menu: the radio groups as its handler writes
// them, then the check items.
struct MenuState {
    std::string name;
    std::vector<int> on;
};

std::vector<MenuState> menu_states() {
    const std::vector<std::pair<const char*, std::vector<int>>> develop = {
        {"NonDev", {}},
        {"Developable", {Opt::develop}},
        {"Dev+No Overlap", {Opt::develop, Opt::dev_no_overlap}},
        {"Dev+Boundary Angle", {Opt::develop, Opt::boundary_keep}},
        {"Dev+Boundary Keep", {Opt::develop, Opt::boundary_keep, Opt::boundary_shape_keep}},
        {"Dev+Convex", {Opt::develop, Opt::dev_convex}},
        {"Globally Developable", {Opt::develop, Opt::global_develop}},
    };
    const std::vector<std::pair<const char*, std::vector<int>>> flat = {
        {"NonFlat", {}},
        {"Flat-Foldable", {Opt::flat}},
        {"FlatBoundaryAngle", {Opt::flat, Opt::flat_boundary_angle}},
        {"Globally FlatFoldable", {Opt::flat, Opt::global_flat}},
    };
    const std::vector<std::pair<const char*, std::vector<int>>> collision = {
        {"Ignore Intersection", {}},
        {"Avoid Overfold (edge)", {Opt::overfold}},
        {"Avoid Collision (vert)", {Opt::overfold, Opt::avoid_collision_vert}},
    };
    const std::vector<std::pair<const char*, std::vector<int>>> mv = {
        {"Follow MV", {Opt::follow_mv}}, {"Strict MV", {Opt::strict_mv}}, {"Ignore MV", {}}};
    // Check items that change rows; the others (Fix Fold Angles, Penalty, ...)
    // are read by no builder.
    const std::vector<int> checks = {Opt::avoid_thin,          Opt::planar, Opt::rigid_segment,
                                     Opt::stitch,              Opt::shaky,  Opt::fix_intrinsic_angle};
    std::vector<MenuState> out;
    unsigned pattern = 0;
    for (bool simulation : {true, false})
        for (const auto& d : develop)
            for (const auto& f : flat)
                for (const auto& c : collision)
                    for (const auto& v : mv) {
                        // Each radio state once with a pattern of check items and
                        // once with its complement; the patterns rotate through
                        // every subset.
                        for (unsigned bits : {pattern, ~pattern}) {
                            MenuState s;
                            s.name = std::string(simulation ? "simulation, " : "design, ") + d.first + ", " +
                                     f.first + ", " + c.first + ", " + v.first + ", checks " +
                                     std::to_string(bits % 64);
                            if (simulation) s.on.push_back(Opt::lock_lengths);
                            for (const auto* group : {&d.second, &f.second, &c.second, &v.second})
                                s.on.insert(s.on.end(), group->begin(), group->end());
                            for (size_t k = 0; k < checks.size(); ++k)
                                if (bits & (1u << k)) s.on.push_back(checks[k]);
                            out.push_back(std::move(s));
                        }
                        pattern = (pattern + 1) % 64;
                    }
    return out;
}

}  // namespace

// Every state the Constraints menu can reach, in both modes, on every standard
// sheet and on the sheets that used to hang or crash a walk, each carrying the
// hazards a user can leave behind: every build returns, and every row and every
// Jacobian entry is finite.
TEST(ConstraintSetFaults, EveryMenuStateGivesFiniteRowsOnAwkwardSheets) {
    const std::vector<std::pair<std::string, std::function<std::unique_ptr<Model>()>>> sheets = {
        {"square", [] { return square(); }},
        {"flat spokes", [] { return four_triangle_square(plm::edge_flat); }},
        {"degree-4 vertex", [] { return plm::test::degree4_vertex(0.4); }},
        {"Miura-ori", [] { return plm::test::miura_ori(2, 2, 0.5); }},
        {"tetrahedron", [] { return plm::test::tetrahedron(); }},
        {"open tube", [] { return open_tube(); }},
        {"crossing wheel", [] { return crossing_wheel(); }},
        {"just flipped facet", [] { return just_flipped_square(); }},
    };
    const std::vector<MenuState> states = menu_states();
    for (const auto& [sheet_name, make] : sheets) {
        auto prepared = make();
        add_hazards(*prepared);
        size_t rows = 0;
        std::vector<std::string> bad;  // reported once the console is back
        testing::internal::CaptureStdout();  // guard dots and skip notices
        expect_returns_within(
            std::chrono::seconds(120),
            [&] {
                for (const MenuState& state : states) {
                    auto m = std::make_unique<Model>(*prepared);
                    set_options(*m, state.on);
                    set_constraints(*m);
                    for (const Constraint& c : rows_of(*m)) {
                        if (!finite_row(c)) bad.push_back(state.name + ": " + signature(c));
                        ++rows;
                    }
                }
            },
            "set_constraints");
        testing::internal::GetCapturedStdout();
        SCOPED_TRACE(sheet_name);
        EXPECT_GT(rows, 0u);
        EXPECT_TRUE(bad.empty()) << bad.size() << " rows with a non-finite number, first "
                                 << (bad.empty() ? std::string() : bad.front());
    }
}
