// Requested motion and mesh adaptation: drag, flips, penalty springs, fold
// actuation, clearing and gravity, and the mesh staying sound after a collapse.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/constants.h"
#include "model/consistency.h"
#include "model/constraints/constraint_set.h"
#include "model/forces.h"
#include "model/geometry.h"
#include "model/geometry_arrays.h"
#include "model/model.h"
#include "model/parts.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/model_fixtures.h"
#include "tests/support/model_checks.h"

using namespace plm;

using plm::Edge;
using plm::Face;
using plm::Model;
using plm::Vert;
using plm::test::half_edge;
using plm::test::Vec3;
using plm::test::vert_at;

namespace {

using plm::test::expect_vec_near;
using plm::test::finite;

using plm::pi;

using Opt = plm::ConstraintOptions;

// Strip of right triangles over the unit squares [i, i+1] x [0, 1]: bottom
// vertex i at (i, 0) (index i), top vertex i at (i, 1) (index n + 1 + i).
std::unique_ptr<Model> strip(int n) {
    plm::test::Sheet s;
    for (int i = 0; i <= n; ++i) s.pos.push_back({double(i), 0, 0});
    for (int i = 0; i <= n; ++i) s.pos.push_back({double(i), 1, 0});
    for (int i = 0; i < n; ++i) {
        const int b0 = i, b1 = i + 1, t0 = n + 1 + i, t1 = n + 2 + i;
        s.faces.push_back({b0, b1, t1});
        s.faces.push_back({b0, t1, t0});
    }
    return plm::test::build_model(s);
}

// Two triangles over the rhombus with side 1 and corner angle `corner` at
// vertices 0 and 2, split along the diagonal 0-2; vertex 3 is turned about the
// diagonal by `fold`.
std::unique_ptr<Model> rhombus(double corner, int diagonal_type, double fold = 0) {
    const double h = std::cos(corner / 2), w = std::sin(corner / 2);
    // Diagonal 0-2 along x; 1 below it, 3 above it (turned up by the fold).
    plm::test::Sheet s;
    s.pos = {{0, 0, 0}, {h, -w, 0}, {2 * h, 0, 0}, {h, w * std::cos(fold), w * std::sin(fold)}};
    s.faces = {{0, 1, 2}, {0, 2, 3}};
    s.types = {{{0, 2}, diagonal_type}};
    return plm::test::build_model(s);
}

bool joins(const Edge* e, const Vert* a, const Vert* b) {
    return (e->vert == a && e->pair->vert == b) || (e->vert == b && e->pair->vert == a);
}

}  // namespace

// ---- drag ----

TEST(DragForces, RadiusZeroSetsTheSelectionAndLeavesTheRest) {
    auto m = strip(3);
    const Vec3 D(1, 0, 0);
    for (Vert& v : m->vertlist) v.force = Vec3(0, 0, 5);
    add_drag_forces(*m, {vert_at(*m, 0)}, D, 0);
    for (Vert& v : m->vertlist) expect_vec_near(v.force, &v == vert_at(*m, 0) ? D : Vec3(0, 0, 5), 0);

    add_drag_forces(*m, {vert_at(*m, 1), vert_at(*m, 6)}, D, 0);
    EXPECT_EQ(vert_at(*m, 1)->force, D);
    EXPECT_EQ(vert_at(*m, 6)->force, D);
    EXPECT_EQ(vert_at(*m, 2)->force, Vec3(0, 0, 5));
}

TEST(DragForces, RadiusGivesHalfAtOneRadiusAndASixteenthAtTwo) {
    auto m = strip(3);
    add_drag_forces(*m, {vert_at(*m, 0)}, Vec3(1, 0, 0), 1.0);
    // Bottom vertices lie at path distances 0, 1, 2, 3 from vertex 0.
    const double expected[] = {1, 0.5, 1.0 / 16, 1.0 / 512};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(vert_at(*m, i)->force.x, expected[i]);
        EXPECT_EQ(vert_at(*m, i)->force.y, 0);
    }
    // Top vertex 1 is sqrt(2) away (across a diagonal): 0.5^2.
    EXPECT_NEAR(vert_at(*m, 5)->force.x, 0.25, 1e-12);
}

TEST(DragForces, AReferenceVertexInTheSelectionNeitherPullsNorStopsTheFalloff) {
    // Picks of vertices include reference vertices, and they are listed last.
    auto m = strip(3);
    Vert* anchor = &m->refvertlist.emplace_back(Vec3(9, 9, 0), Vec3(9, 9, 0));
    add_drag_forces(*m, {vert_at(*m, 0), anchor}, Vec3(1, 0, 0), 1.0);
    EXPECT_DOUBLE_EQ(vert_at(*m, 0)->force.x, 1);
    EXPECT_DOUBLE_EQ(vert_at(*m, 1)->force.x, 0.5);
    EXPECT_EQ(anchor->force, Vec3(0, 0, 0));

    for (Vert& v : m->vertlist) v.force = Vec3(0, 0, 0);
    add_drag_forces(*m, {anchor}, Vec3(1, 0, 0), 0);
    for (const Vert& v : m->vertlist) EXPECT_EQ(v.force, Vec3(0, 0, 0));
    EXPECT_EQ(anchor->force, Vec3(0, 0, 0));
}

TEST(DragDirections, ForceHasTheDragLengthAndFollowsTheDragOnAFlatSheet) {
    auto m = strip(2);
    m->option[Opt::rigid_segment] = true;
    update_2d(*m);
    // The crease pattern of a flat sheet is the sheet itself up to a rigid
    // motion; vertex 4 (top middle) dragged along the pattern's first edge.
    Vert* s = vert_at(*m, 4);
    const Edge* base = half_edge(*m, 0, 1);
    const vector2dT u2 = base->p2d - base->prev->p2d;
    const Vec3 D(u2.x, u2.y, 0);
    set_drag_directions(*m, {s}, D, 'c');
    EXPECT_NEAR(s->force.abs(), D.abs(), 1e-12);
    // Along the sheet's x axis (the direction of edge 0 -> 1 in 3D).
    EXPECT_GT(s->force.x, 0.5 * s->force.abs());
}

TEST(DragDirections, DegenerateDragsLeaveEveryForceFinite) {
    struct Case {
        const char* name;
        Vec3 drag;
        char mode;
    };
    const Case cases[] = {
        {"zero drag", {0, 0, 0}, 'c'},
        {"Z-locked drag in a 2D view", {0, 0, 0.7}, 'c'},
        {"Z-locked drag in the flat layout", {0, 0, 0.7}, 'f'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = strip(2);
        m->option[Opt::rigid_segment] = true;
        update_2d(*m);
        std::list<Vert*> all;
        for (Vert& v : m->vertlist) all.push_back(&v);
        set_drag_directions(*m, all, c.drag, c.mode, 3.0);
        for (Vert& v : m->vertlist) {
            EXPECT_TRUE(finite(v.force));
            EXPECT_EQ(v.force, Vec3(0, 0, 0));
        }
    }
}

TEST(DragDirections, VertexWithoutOutgoingHalfEdgesIsSkipped) {
    auto m = strip(1);
    Vert& ref = m->refvertlist.emplace_back(Vec3(5, 5, 0), Vec3(5, 5, 0));
    ref.force = Vec3(1, 2, 3);
    set_drag_directions(*m, {&ref}, Vec3(1, 0, 0), 'c');
    EXPECT_EQ(ref.force, Vec3(1, 2, 3));
}

// ---- flips before every step ----

TEST(AdaptMesh, FlatDiagonalIsFlippedOnlyWhenItsQuadIsBetterSplitTheOtherWay) {
    struct Case {
        const char* name;
        double corner;  // angle at the diagonal's ends
        int type;
        double fold;
        bool flipped;
    };
    const double deg = pi / 180;
    const Case cases[] = {
        {"81 degree corners: opposite corners sum to 1.1 pi", 81 * deg, plm::edge_flat, 0, true},
        {"square: pi", 90 * deg, plm::edge_flat, 0, false},
        {"folded by 0.2", 81 * deg, plm::edge_flat, 0.2, false},
        {"valley diagonal", 81 * deg, plm::edge_valley, 0, false},
    };
    // The search over the lists, and over arrays (read on the team before
    // any walk): current ones, and ones the model has outgrown.
    enum class Arrays { none, current, stale };
    for (const Case& c : cases)
        for (Arrays arrays : {Arrays::none, Arrays::current, Arrays::stale}) {
        SCOPED_TRACE(std::string(c.name) + ", arrays " + std::to_string(int(arrays)));
        auto m = rhombus(c.corner, c.type, c.fold);
        m->option.fill(false);
        // Outer edges with targets of their own: a flip must keep them.
        for (Edge& e : m->edgelist)
            if (e.boundary) e.target_fold_angle = 0.7;
        Edge* diag = half_edge(*m, 0, 2);
        ElementArrays a;
        collect_elements(*m, a);
        if (arrays == Arrays::stale) ++m->revision.topology;
        adapt_mesh(*m, arrays == Arrays::none ? nullptr : &a);
        EXPECT_EQ(joins(diag, vert_at(*m, 1), vert_at(*m, 3)), c.flipped);
        EXPECT_EQ(joins(diag, vert_at(*m, 0), vert_at(*m, 2)), !c.flipped);
        for (Edge& e : m->edgelist) {
            if (&e == diag || &e == diag->pair) continue;
            EXPECT_EQ(e.target_fold_angle, 0.7);
        }
        if (c.flipped) {
            EXPECT_EQ(diag->target_fold_angle, 0);
            EXPECT_EQ(diag->pair->target_fold_angle, 0);
            const double len = (vert_at(*m, 3)->pos - vert_at(*m, 1)->pos).abs();
            EXPECT_NEAR(diag->rest_length, len, 1e-12);
            EXPECT_NEAR(diag->pair->rest_length, len, 1e-12);
        }
        plm::test::expect_all_pointers_owned(*m);
        }
}

TEST(AdaptMesh, FlipsEveryLongDiagonalOfASheetAndLeavesItRefreshed) {
    // A sheet of n x n rhombi with 81 degree corners, each split along its
    // long diagonal (opposite corners 99 + 99 degrees); the sides are valley
    // creases, so only the diagonals may flip. Every diagonal must end up
    // short, and the model's derived data must be what a full refresh gives.
    const int n = 6;
    const double a = 81 * pi / 180;
    std::vector<Vec3> pos;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) pos.push_back({i + j * std::cos(a), j * std::sin(a), 0});
    const auto id = [n](int i, int j) { return j * (n + 1) + i; };
    std::vector<std::vector<int>> faces;
    plm::test::CreaseTypes sides;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            faces.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            faces.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
            sides.emplace(std::make_pair(id(i, j), id(i + 1, j + 1)), plm::edge_flat);
            sides.emplace(std::make_pair(id(i, j), id(i + 1, j)), plm::edge_valley);
            sides.emplace(std::make_pair(id(i, j), id(i, j + 1)), plm::edge_valley);
            if (j == n - 1) sides.emplace(std::make_pair(id(i, j + 1), id(i + 1, j + 1)), plm::edge_valley);
            if (i == n - 1) sides.emplace(std::make_pair(id(i + 1, j), id(i + 1, j + 1)), plm::edge_valley);
        }
    auto m = plm::test::build_model(pos, faces, sides);
    m->option.fill(false);
    adapt_mesh(*m);

    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE("cell " + std::to_string(i) + "," + std::to_string(j));
            EXPECT_EQ(half_edge(*m, id(i, j), id(i + 1, j + 1)), nullptr);
            Edge* d = half_edge(*m, id(i + 1, j), id(i, j + 1));
            ASSERT_NE(d, nullptr);
            const double len = (vert_at(*m, id(i, j + 1))->pos - vert_at(*m, id(i + 1, j))->pos).abs();
            EXPECT_NEAR(d->length, len, 1e-12);
            EXPECT_NEAR(d->rest_length, len, 1e-12);
        }
    EXPECT_TRUE(check_consistency(*m));
    plm::test::expect_all_pointers_owned(*m);
    Model fresh(*m);
    update_all(fresh);
    auto e = m->edgelist.begin();
    for (const Edge& f : fresh.edgelist) {
        EXPECT_EQ(e->length, f.length);
        EXPECT_EQ(e->fold_angle, f.fold_angle);
        EXPECT_EQ(e->sector, f.sector);
        EXPECT_EQ(e->id, f.id);
        ++e;
    }
}

TEST(AdaptMesh, SliverFlipReroutesOnlyAuxiliaryEdges) {
    // Triangle 0-1-2 is a sliver over edge 0-1 (its corners at 0 and 1 are
    // about 0.02); triangle 1-0-3 below it is well shaped.
    struct Case {
        const char* name;
        int type;
        bool adaptive;
        bool flipped;
    };
    const Case cases[] = {
        {"unassigned edge", plm::edge_unassigned, true, true},
        {"valley crease keeps its route", plm::edge_valley, true, false},
        {"adaptive mesh off", plm::edge_unassigned, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = plm::test::build_model({{0, 0, 0}, {2, 0, 0}, {1, 0.02, 0}, {1, -1, 0}}, {{0, 1, 2}, {1, 0, 3}},
                                       {{{0, 1}, c.type}});
        m->option.fill(false);
        m->option[Opt::adaptive_mesh] = c.adaptive;
        Edge* e = half_edge(*m, 0, 1);
        adapt_mesh(*m);
        EXPECT_EQ(joins(e, vert_at(*m, 2), vert_at(*m, 3)), c.flipped);
        plm::test::expect_all_pointers_owned(*m);
    }
}

// ---- penalty springs ----

TEST(AdaptMesh, PenaltyPullsAnOverlongEdgeTogether) {
    // Square of side 11 split along 0-2; edge 0-1 has rest length 1, the rest
    // are at rest.
    plm::test::Sheet s = plm::test::square_with_diagonal_sheet(0, plm::edge_flat);
    for (Vec3& p : s.pos) p = p * 11.0;
    auto m = plm::test::build_model(s);
    m->option.fill(false);
    m->option[Opt::penalty] = true;
    Edge* e = half_edge(*m, 0, 1);
    e->rest_length = e->pair->rest_length = 1;
    adapt_mesh(*m);

    Edge* primary = e->primary_sign() > 0 ? e : e->pair;
    expect_vec_near(primary->spring, primary->dir * -1.0, 1e-12);
    expect_vec_near(primary->pair->spring, primary->dir, 1e-12);
    for (Edge& h : m->edgelist) {
        if (&h == e || &h == e->pair) continue;
        EXPECT_EQ(h.spring, Vec3(0, 0, 0));
    }
}

TEST(AdaptMesh, ApproximationPullsTowardTheAttractorAndOntoTheGround) {
    auto m = strip(1);
    m->option.fill(false);
    m->option[Opt::approximate] = true;
    Vert* a = vert_at(*m, 0);
    a->target_pos = a->pos + Vec3(0.2, 0, 0.4);
    a->target_normal = Vec3(0, 0, 1);
    a->target_weight_n = 1;
    a->target_weight_t = 0.5;
    Vert* g = vert_at(*m, 3);
    g->pos.z = 0.3;
    g->grounded = true;
    m->solver.residual_norm2 = 0;
    adapt_mesh(*m);
    // Across the normal with weight 0.5, along it with weight 1, both halved.
    expect_vec_near(a->force, Vec3(0.05, 0, 0.2), 1e-15);
    EXPECT_EQ(g->force.z, -0.3);
}

// ---- fold actuation ----

TEST(Actuation, FoldAndUnfoldIncrements) {
    struct Case {
        const char* name;
        double fold;
        int type;
        bool unfold;
        double expected;
    };
    const Case cases[] = {
        {"fold a valley at 0", 0, plm::edge_valley, false, 0.1 * pi},
        {"fold a supplementary valley", 0, plm::edge_supp_valley, false, 0},
        {"unfold a mountain at -1", -1, plm::edge_mountain, true, 0.1},
        {"unfold a supplementary valley at 0", 0, plm::edge_supp_valley, true, 0.1 * pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = plm::test::folded_square(c.fold, c.type);
        Edge* d = half_edge(*m, 0, 2);
        ASSERT_NEAR(d->fold_angle, c.fold, 1e-12);
        if (c.unfold)
            actuate_supplementary_creases(*m);
        else
            actuate_main_creases(*m, 1.0);
        EXPECT_NEAR(d->fold_increment, c.expected, 1e-12);
        EXPECT_EQ(d->pair->fold_increment, d->fold_increment);
        for (Edge& e : m->edgelist) {
            if (e.boundary) {
                EXPECT_EQ(e.fold_increment, 0);
            }
        }
    }
}

TEST(Actuation, FoldFactorScalesTheIncrement) {
    auto m = plm::test::flat_square_with_diagonal(plm::edge_mountain);
    actuate_main_creases(*m, 0.125);
    EXPECT_NEAR(half_edge(*m, 0, 2)->fold_increment, -0.125 * 0.1 * pi, 1e-15);
}

// ---- clearing, gravity and smoothing ----

TEST(Forces, ClearingZeroesEveryForceSpringAndIncrement) {
    // Over the lists, and over the solver's arrays once a step took them.
    for (bool stepped : {false, true}) {
    SCOPED_TRACE(stepped ? "after a step" : "never stepped");
    auto m = strip(2);
    if (stepped) {
        m->solver.set_model(m.get());
        set_constraints(*m);
        ASSERT_TRUE(m->solver.step());
    }
    EXPECT_EQ(m->solver.current_elements(*m) != nullptr, stepped);
    add_drag_forces(*m, {vert_at(*m, 0)}, Vec3(1, 2, 3), 1.0);
    add_gravity(*m, 1);
    for (Edge& e : m->edgelist) e.spring = Vec3(1, 1, 1), e.force = 2;
    actuate_main_creases(*m, 1);
    half_edge(*m, 0, 4)->fold_increment = 0.3;
    clear_forces(*m);
    for (Vert& v : m->vertlist) EXPECT_EQ(v.force, Vec3(0, 0, 0));
    for (Edge& e : m->edgelist) {
        EXPECT_EQ(e.spring, Vec3(0, 0, 0));
        EXPECT_EQ(e.force, 0);
        EXPECT_EQ(e.fold_increment, 0);
    }
    }
}

TEST(Forces, GravityScalesWithTheHarmonicMeanLength) {
    // Equilateral triangle of side 2: every half-edge has length 2.
    auto m = plm::test::build_model({{0, 0, 0}, {2, 0, 0}, {1, std::sqrt(3.0), 0}}, {{0, 1, 2}});
    for (Vert& v : m->vertlist) v.force = Vec3(0.5, 0, 1);
    add_gravity(*m, 1);
    for (Vert& v : m->vertlist) expect_vec_near(v.force, Vec3(0.5, 0, 1 - 0.2), 1e-12);
}

TEST(Forces, SmoothingForcesBalanceAndStayInAFlatSheet) {
    for (bool uniform : {true, false}) {
        SCOPED_TRACE(uniform ? "uniform" : "corner weights");
        // Regular hexagon around vertex 0.
        plm::test::Sheet s;
        s.pos.push_back({0, 0, 0});
        for (int k = 0; k < 6; ++k) s.pos.push_back({std::cos(k * pi / 3), std::sin(k * pi / 3), 0});
        for (int k = 1; k <= 6; ++k) s.faces.push_back({0, k, k % 6 + 1});
        auto m = plm::test::build_model(s);
        add_area_forces(*m, 2.0, uniform);
        Vec3 sum(0, 0, 0);
        for (Vert& v : m->vertlist) {
            sum += v.force;
            EXPECT_EQ(v.force.z, 0);
        }
        expect_vec_near(sum, Vec3(0, 0, 0), 1e-12);
        // The centre is balanced by symmetry.
        expect_vec_near(vert_at(*m, 0)->force, Vec3(0, 0, 0), 1e-12);
        for (Edge& e : m->edgelist) EXPECT_FALSE(e.flag);
    }
}

// ---- adaptive mesh: a collapse leaves no stale pointer ----

TEST(AdaptMesh, CollapseInARootTriangleLeavesRootsAndCutPathOwned) {
    // 5 by 5 grid of unit cells split along their rising diagonals; boundary
    // vertex 1 is moved next to vertex 0, so that edge 0-1 is short for the
    // mesh scale and gets collapsed. Triangle (0, 1, 7) goes with it.
    const int n = 6;
    plm::test::Sheet s;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) s.pos.push_back({double(i), double(j), 0});
    s.pos[1] = {0.01, 0, 0};
    auto id = [&](int i, int j) { return j * n + i; };
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            s.faces.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            s.faces.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
    auto m = plm::test::build_model(s);
    m->option.fill(false);
    m->option[Opt::adaptive_mesh] = true;
    m->option[Opt::rigid_segment] = true;  // update_2d lays the parts out

    // The part's root and the cut path lie in the doomed triangle.
    m->roots = {half_edge(*m, 1, 7)};
    m->cutpath = {half_edge(*m, 0, 1), half_edge(*m, 1, 7), half_edge(*m, 7, 0)};
    const size_t verts_before = m->vertlist.size();
    adapt_mesh(*m);
    EXPECT_EQ(m->vertlist.size(), verts_before - 1);

    std::set<const Edge*> owned;
    for (const Edge& e : m->edgelist) owned.insert(&e);
    EXPECT_FALSE(m->roots.empty());
    for (const Edge* r : m->roots) EXPECT_TRUE(owned.count(r));
    for (const Edge* c : m->cutpath) EXPECT_TRUE(owned.count(c));
    plm::test::expect_all_pointers_owned(*m);

    update_2d(*m);
    Model copy(*m);
    plm::test::expect_all_pointers_owned(copy);
    EXPECT_TRUE(check_consistency(*m));
}
