// Derived geometry against closed forms: fold angles, corners, heights and
// weights, facet flips, vertex sums, loads, boxes and the half-edge measures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/constants.h"
#include "model/geometry.h"
#include "model/model.h"
#include "model/topology_edits.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/linalg_test_util.h"
#include "tests/support/model_fixtures.h"
#include "tests/support/model_checks.h"

using namespace plm;

using plm::Edge;
using plm::Face;
using plm::Model;
using plm::Vert;
using plm::test::half_edge;
using plm::test::vert_at;
using plm::test::Vec3;

namespace {

using plm::test::expect_vec_near;
using plm::test::finite;

using plm::pi;
constexpr double tol = 1e-12;

double deg(double d) { return d * pi / 180; }

// Hinge along T (0,0,0) -> H (1,0,0): facet (T, H, P) with P (0,1,0) and the
// pair's facet (H, T, Q). Vertices 0 T, 1 H, 2 P, 3 Q.
std::unique_ptr<Model> hinge(const Vec3& q, int type = plm::edge_unassigned) {
    return plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, q}, {{0, 1, 2}, {1, 0, 3}},
                                 {{{0, 1}, type}});
}

// Q turned about the hinge line by beta from the flat position (0,-1,0);
// beta > 0 lifts it to the normal side of the first facet (a valley).
Vec3 turned_q(double beta) { return {0, -std::cos(beta), std::sin(beta)}; }

// Right triangle T (0,0,0), H (1,0,0), P (0,1,0) scaled by s.
std::unique_ptr<Model> right_triangle(double s = 1) {
    return plm::test::build_model({{0, 0, 0}, {s, 0, 0}, {0, s, 0}}, {{0, 1, 2}});
}

// Four triangles around vertex 0; the spokes k = 1..4 run to the given
// directions (degrees, counter-clockwise) at unit distance.
std::unique_ptr<Model> fan(const std::vector<double>& spoke_deg, const std::vector<int>& spoke_types,
                           double apex_height = 0) {
    std::vector<Vec3> pos{{0, 0, apex_height}};
    for (double a : spoke_deg) pos.emplace_back(std::cos(deg(a)), std::sin(deg(a)), 0);
    std::vector<std::vector<int>> faces;
    plm::test::CreaseTypes types;
    const int n = static_cast<int>(spoke_deg.size());
    for (int k = 1; k <= n; ++k) {
        faces.push_back({0, k, k % n + 1});
        types[{0, k}] = spoke_types[k - 1];
    }
    return plm::test::build_model(pos, faces, types);
}

void set_all_parities(Model& m, int p) {
    for (Face& f : m.facelist) f.parity_mv = f.parity_supp = p;
    for (Vert& v : m.vertlist) v.parity_mv = v.parity_supp = p;
}

// Every derived value of every element is a finite number.
void expect_all_finite(const Model& m) {
    for (const Edge& e : m.edgelist) {
        EXPECT_TRUE(finite(e.dir) && finite(e.bend));
        for (double x : {e.length, e.height, e.inv_height, e.fold_weight0, e.fold_weight1, e.sector,
                         e.sector_cos, e.sector_sin, e.cot, e.fold_angle, e.length2d})
            EXPECT_TRUE(std::isfinite(x));
    }
    for (const Face& f : m.facelist) {
        EXPECT_TRUE(finite(f.normal));
        EXPECT_TRUE(std::isfinite(f.area));
    }
    for (const Vert& v : m.vertlist) {
        EXPECT_TRUE(finite(v.normal));
        EXPECT_TRUE(finite(v.load));
        for (double x : {v.defect, v.alt_sum, v.fold_sum, v.target_fold_sum, v.target_fold_sum_supp})
            EXPECT_TRUE(std::isfinite(x));
    }
}

}  // namespace

// ---- fold angles ----

TEST(FoldAngle, HingeReadsItsDihedralAngleValleyPositiveAndUnwrapsAroundTheTarget) {
    struct Case {
        double beta_deg;  // geometry
        int type;         // gives the target: 5 -> 0, 0 -> -pi, 1 -> +pi
        double expected_deg;
    };
    const Case cases[] = {
        {0, plm::edge_unassigned, 0},
        {90, plm::edge_unassigned, 90},
        {-90, plm::edge_unassigned, -90},
        {120, plm::edge_valley, 120},
        {-135, plm::edge_mountain, -135},
        {160, plm::edge_unassigned, 160},
        // A mountain folded past -pi keeps counting instead of jumping to +.
        {160, plm::edge_mountain, -200},
        {-170, plm::edge_valley, 190},
        // Just outside the window [target/2 - pi, target/2 + pi].
        {-100, plm::edge_valley, 260},
        {-80, plm::edge_valley, -80},
        {100, plm::edge_mountain, -260},
        {80, plm::edge_mountain, 80},
        {-170, plm::edge_unassigned, -170},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("beta " + std::to_string(c.beta_deg) + " type " + std::to_string(c.type));
        auto m = hinge(turned_q(deg(c.beta_deg)), c.type);
        Edge* e = half_edge(*m, 0, 1);
        ASSERT_NE(e, nullptr);
        EXPECT_NEAR(e->fold_angle, deg(c.expected_deg), 1e-9);
        EXPECT_NEAR(e->pair->fold_angle, deg(c.expected_deg), 1e-9);
    }
}

TEST(FoldAngle, MovingTheOppositeCornerAlongTheNormalChangesItAtInverseHeight) {
    // d(fold)/dP = inv_height along the facet normal, in-plane moves change
    // nothing: finite differences against the stored height.
    const Vec3 q = turned_q(deg(50));
    auto fold_with_p = [&](const Vec3& p) {
        auto m = plm::test::build_model({{0, 0, 0}, {1, 0, 0}, p, q}, {{0, 1, 2}, {1, 0, 3}});
        return half_edge(*m, 0, 1)->fold_angle;
    };
    const Vec3 p(0.3, 0.7, 0);
    auto m = plm::test::build_model({{0, 0, 0}, {1, 0, 0}, p, q}, {{0, 1, 2}, {1, 0, 3}});
    const Edge* e = half_edge(*m, 0, 1);
    EXPECT_NEAR(e->height, 0.7, tol);
    const double h = 1e-6;
    const double d_normal = (fold_with_p(p + Vec3(0, 0, h)) - fold_with_p(p - Vec3(0, 0, h))) / (2 * h);
    const double d_inplane = (fold_with_p(p + Vec3(h, h, 0)) - fold_with_p(p - Vec3(h, h, 0))) / (2 * h);
    EXPECT_NEAR(d_normal, e->inv_height, 1e-6);
    EXPECT_NEAR(d_inplane, 0, 1e-6);
}

// ---- triangle quantities ----

TEST(TriangleGeometry, SectorsCotangentsHeightsAndFoldWeightsMatchClosedForms) {
    // Per half-edge: corner at its head, cotangent of the corner opposite it,
    // height of the opposite corner P over it, and the fold weights
    // -(1 - t)/h, -t/h with t the parameter of P's foot on the side.
    struct Side {
        int tail, head;
        double sector, cot, height, t;
    };
    struct Case {
        std::vector<Vec3> pos;
        std::vector<Side> sides;
    };
    const double r2 = std::sqrt(2.0);
    // Scalene T (0,0), H (2,0), P (0.5,1): area 1, corners from the slopes.
    const double at_t = std::atan2(1, 0.5), at_h = std::atan2(1, 1.5), at_p = pi - at_t - at_h;
    const double l_hp = std::sqrt(3.25), l_pt = std::sqrt(1.25);
    const Case cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
         {{0, 1, pi / 4, 1, 1, 0}, {1, 2, pi / 4, 0, 1 / r2, 0.5}, {2, 0, pi / 2, 1, 1, 1}}},
        {{{0, 0, 0}, {2, 0, 0}, {0.5, 1, 0}},
         {{0, 1, at_h, 1 / std::tan(at_p), 1, 0.25},
          {1, 2, at_p, 1 / std::tan(at_t), 2 / l_hp, 3 / 3.25},
          {2, 0, at_t, 1 / std::tan(at_h), 2 / l_pt, 0.25 / 1.25}}},
    };
    for (const Case& c : cases) {
        auto m = plm::test::build_model(c.pos, {{0, 1, 2}});
        const Face& f = m->facelist.front();
        EXPECT_NEAR(f.area, 0.5 * (c.pos[1] - c.pos[0]).cross(c.pos[2] - c.pos[0]).abs(), tol);
        expect_vec_near(f.normal, {0, 0, 1});
        EXPECT_FALSE(f.flipped);
        EXPECT_FALSE(f.degenerate);
        for (const Side& k : c.sides) {
            SCOPED_TRACE(std::to_string(k.tail) + "->" + std::to_string(k.head));
            const Edge* e = half_edge(*m, k.tail, k.head);
            ASSERT_NE(e, nullptr);
            EXPECT_NEAR(e->sector, k.sector, tol);
            EXPECT_NEAR(e->sector_cos, std::cos(k.sector), tol);
            EXPECT_NEAR(e->sector_sin, std::sin(k.sector), tol);
            EXPECT_NEAR(e->cot, k.cot, 1e-12);
            EXPECT_NEAR(e->height, k.height, tol);
            EXPECT_NEAR(e->inv_height, 1 / k.height, 1e-12);
            EXPECT_NEAR(e->fold_weight0, -(1 - k.t) / k.height, 1e-12);
            EXPECT_NEAR(e->fold_weight1, -k.t / k.height, 1e-12);
        }
    }
}

TEST(TriangleGeometry, BendPointsIntoTheFacetAndBoundaryHalvesCopyTheirPair) {
    auto m = plm::test::build_model({{0, 0, 0}, {2, 0, 0}, {0.5, 1, 0}}, {{0, 1, 2}});
    for (const Edge& e : m->edgelist) {
        if (e.face) {
            // Toward the opposite corner, perpendicular to the side, 1/length long.
            const Vec3 to_corner = e.next->vert->pos - e.vert->pos;
            EXPECT_GT(e.bend.dot(to_corner), 0);
            EXPECT_NEAR(e.bend.dot(e.dir), 0, tol);
            EXPECT_NEAR(e.bend.abs(), 1 / e.length, tol);
        } else {
            expect_vec_near(e.bend, e.pair->bend);
            EXPECT_EQ(e.cot, 0.0);
            EXPECT_NEAR(e.height, e.pair->height, tol);
            EXPECT_NEAR(e.fold_angle, 0, tol);
            EXPECT_NEAR(e.length, e.pair->length, tol);
            expect_vec_near(e.dir, -e.pair->dir);
        }
    }
}

TEST(TriangleGeometry, CreasePatternLengthAndAngleComeFromXY) {
    auto m = right_triangle();
    // Crease-pattern coordinates differ from the 3D positions.
    for (Vert& v : m->vertlist) {
        v.xy.x = 3 * v.pos.x;
        v.xy.y = 3 * v.pos.y;
    }
    update_all(*m);
    EXPECT_NEAR(half_edge(*m, 1, 2)->length2d, 3 * std::sqrt(2.0), tol);
    EXPECT_NEAR(half_edge(*m, 2, 1)->length2d, 3 * std::sqrt(2.0), tol);
    EXPECT_NEAR(half_edge(*m, 0, 1)->get_angle2d(), pi / 4, tol);
    EXPECT_NEAR(half_edge(*m, 2, 0)->get_angle2d(), pi / 2, tol);
    // Mirrored crease pattern: the facet runs clockwise there.
    for (Vert& v : m->vertlist) v.xy.y = -v.xy.y;
    EXPECT_NEAR(half_edge(*m, 0, 1)->get_angle2d(), -pi / 4, tol);
}

TEST(TriangleGeometry, TurnedOverFacetIsFlippedAtAnyScale) {
    struct Case {
        double scale;
        double turn_deg;  // rotation of the whole triangle about the x axis
        bool flipped;
    };
    // Flipped when the new normal points against the old one by more than
    // 5 % of the area, whatever the facet's size.
    const Case cases[] = {
        {1, 180, true}, {0.01, 180, true}, {100, 180, true},
        {0.01, 100, true}, {1, 91, false}, {0.01, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " turn " + std::to_string(c.turn_deg));
        auto m = right_triangle(c.scale);
        const double a = deg(c.turn_deg);
        for (Vert& v : m->vertlist)
            v.pos = {v.pos.x, v.pos.y * std::cos(a) - v.pos.z * std::sin(a),
                     v.pos.y * std::sin(a) + v.pos.z * std::cos(a)};
        update_all(*m);
        const Face& f = m->facelist.front();
        const double area = 0.5 * c.scale * c.scale;
        EXPECT_EQ(f.flipped, c.flipped);
        EXPECT_NEAR(f.area, c.flipped ? -area : area, 1e-12 * area);
        expect_vec_near(f.normal, {0, -std::sin(a), std::cos(a)});
    }
}

TEST(TriangleGeometry, FacetMovedThroughItsEdgeHasNegativeAreaAndSectors) {
    auto m = right_triangle();
    vert_at(*m, 2)->pos = {0, -1, 0};
    update_all(*m);
    const Face& f = m->facelist.front();
    EXPECT_NEAR(f.area, -0.5, tol);
    EXPECT_TRUE(f.flipped);
    EXPECT_TRUE(f.degenerate);
    expect_vec_near(f.normal, {0, 0, -1});
    for (const Edge& e : m->edgelist) {
        if (e.face) {
            EXPECT_LT(e.sector, 0);
        }
    }
    EXPECT_NEAR(half_edge(*m, 2, 0)->sector, -pi / 2, tol);
    // The next update takes the turned facet as it is.
    update_all(*m);
    EXPECT_NEAR(f.area, 0.5, tol);
    EXPECT_FALSE(f.flipped);
    EXPECT_FALSE(f.degenerate);
}

TEST(TriangleGeometry, DegenerateTrianglesGiveFiniteValues) {
    testing::internal::CaptureStdout();
    // Collinear facet (1, 0, 2) against a proper one.
    auto collinear = plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0.5, 1, 0}}, {{0, 1, 3}, {1, 0, 2}});
    // Zero-length edge 0-1 between two facets.
    auto zero_edge = plm::test::build_model({{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, -1, 0}}, {{0, 1, 2}, {1, 0, 3}});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("degenerate vert\n"), std::string::npos);

    for (Model* m : {collinear.get(), zero_edge.get()}) {
        expect_all_finite(*m);
        for (const Face& f : m->facelist) {
            if (f.area == 0) {
                EXPECT_TRUE(f.degenerate);
            }
        }
    }
    // A facet that never had a plane keeps the zero normal; a vertex that
    // only it touches gets the default normal.
    const Face& flat = *std::next(collinear->facelist.begin());
    EXPECT_EQ(flat.area, 0.0);
    EXPECT_EQ(flat.normal, Vec3(0, 0, 0));
    expect_vec_near(vert_at(*collinear, 2)->normal, {0, 0, 1});
    // Zero-length edge: no direction, no bend.
    const Edge* e = half_edge(*zero_edge, 0, 1);
    EXPECT_EQ(e->fold_angle, 0.0);
}

TEST(TriangleGeometry, FacetWithABrokenPrevLinkIsLeftAsItWas) {
    // The import repair runs update_all even when its checks fail: a facet
    // side without prev must not be followed, and the rest still updates.
    const int sides[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (const auto& side : sides) {
        SCOPED_TRACE(std::to_string(side[0]) + "->" + std::to_string(side[1]));
        auto m = plm::test::flat_square_with_diagonal();
        half_edge(*m, side[0], side[1])->prev = nullptr;
        vert_at(*m, 3)->pos = {0, 2, 0};  // facet B (0, 2, 3) doubles its area
        {
            plm::test::ExpectAssert expect("nullptr");
            update_all(*m);
        }
        const Face& a = *plm::test::face_at(*m, 0);
        const Face& b = *plm::test::face_at(*m, 1);
        EXPECT_EQ(a.area, 0.5);
        EXPECT_EQ(a.normal, Vec3(0, 0, 1));
        EXPECT_NEAR(b.area, 1.0, tol);
        expect_vec_near(b.normal, {0, 0, 1});
        expect_all_finite(*m);
    }
}

TEST(TriangleGeometry, FacetSquashedFlatKeepsItsLastNormal) {
    auto m = right_triangle();
    vert_at(*m, 2)->pos = {0.5, 0, 0};  // onto the side T-H
    update_all(*m);
    const Face& f = m->facelist.front();
    EXPECT_EQ(f.area, 0.0);
    EXPECT_TRUE(f.degenerate);
    EXPECT_FALSE(f.flipped);
    expect_vec_near(f.normal, {0, 0, 1});
    expect_all_finite(*m);
}

TEST(TriangleGeometry, BoundaryHalfAlongTheXAxisGetsAFiniteBendWithoutAPlane) {
    // The only facet is collinear along x: the first fallback axis is parallel
    // to the edge too.
    auto m = plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, {{0, 1, 2}});
    for (const Edge& e : m->edgelist) {
        EXPECT_TRUE(finite(e.bend));
        if (!e.face) {
            EXPECT_NEAR(e.bend.dot(e.dir), 0, tol);
            EXPECT_NEAR(e.bend.abs(), 1 / e.length, tol);
        }
    }
    expect_all_finite(*m);
}

// ---- vertices ----

TEST(VertexSums, FlatFanHasNoDefectAndNormalUp) {
    auto m = fan({0, 90, 180, 270}, {plm::edge_mountain, plm::edge_valley, plm::edge_unassigned, plm::edge_flat});
    set_all_parities(*m, 1);
    update_all(*m);
    for (const Edge& e : m->edgelist) EXPECT_NEAR(e.fold_angle, 0, tol);
    for (const Vert& v : m->vertlist) expect_vec_near(v.normal, {0, 0, 1});
    const Vert* c = vert_at(*m, 0);
    EXPECT_NEAR(c->defect, 0, tol);
    EXPECT_NEAR(c->alt_sum, 2 * pi, tol);
    EXPECT_NEAR(c->fold_sum, 2 * pi, tol);
    // Targets of the mountain (-pi) and the valley (+pi) cancel.
    EXPECT_NEAR(c->target_fold_sum, 2 * pi, tol);
    EXPECT_NEAR(c->target_fold_sum_supp, 2 * pi, tol);
    // A ring vertex sums only its one corner of 90 degrees.
    EXPECT_NEAR(vert_at(*m, 1)->defect, 2 * pi - pi / 2, tol);
}

TEST(VertexSums, PyramidApexHasItsAngleDefectAndMountainRidges) {
    // Apex (0,0,1) over the square (+-1, +-1, 0): each apex angle is
    // acos(1/3), and adjacent side normals (1,0,1)/sqrt2 and (0,1,1)/sqrt2
    // meet at 60 degrees, convex toward the outside: mountain ridges.
    std::vector<Vec3> pos{{0, 0, 1}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}};
    auto m = plm::test::build_model(pos, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}});
    set_all_parities(*m, 1);
    for (Face& f : m->facelist) f.parity_mv = -1;
    update_all(*m);
    const Vert* apex = vert_at(*m, 0);
    const double apex_angle = std::acos(1.0 / 3.0);
    EXPECT_NEAR(apex->defect, 2 * pi - 4 * apex_angle, tol);
    EXPECT_NEAR(apex->alt_sum, -4 * apex_angle, tol);
    expect_vec_near(apex->normal, {0, 0, 1});
    for (int k = 1; k <= 4; ++k) {
        EXPECT_NEAR(half_edge(*m, k, 0)->fold_angle, -pi / 3, 1e-12);
        EXPECT_NEAR(half_edge(*m, 0, k)->fold_angle, -pi / 3, 1e-12);
    }
    EXPECT_NEAR(apex->fold_sum, 2 * pi + 4 * pi / 3, 1e-12);
    // A base corner's normal: its two facet normals weighted by equal corner
    // angles, i.e. along their sum.
    expect_vec_near(vert_at(*m, 2)->normal, Vec3(1, 1, 2) / std::sqrt(6.0));
}

TEST(VertexSums, TargetSumsSplitPlainAndSupplementaryCreases) {
    auto m = fan({0, 90, 180, 270},
                 {plm::edge_mountain, plm::edge_mountain, plm::edge_supp_valley, plm::edge_supp_mountain});
    const Vert* c = vert_at(*m, 0);
    EXPECT_NEAR(c->target_fold_sum, 2 * pi + 2 * pi, tol);
    EXPECT_NEAR(c->target_fold_sum_supp, 2 * pi, tol);
}

TEST(VertexSums, VertexWithoutEdgesAndEmptyModelAreSkipped) {
    Model empty;
    update_all(empty);
    EXPECT_TRUE(empty.ids_valid);
    update_bounding_boxes(empty);
    for (const BoundingBox* b : {&empty.bbox, &empty.bbox_uv, &empty.bbox_cp, &empty.bbox_flat, &empty.bbox_face})
        EXPECT_TRUE(b->empty());

    auto m = right_triangle();
    Vert& lone = m->vertlist.emplace_back(Vec3(5, 5, 5), Vec3(5, 5, 5));
    lone.normal = {1, 0, 0};
    update_all(*m);
    EXPECT_EQ(lone.normal, Vec3(1, 0, 0));
    EXPECT_EQ(lone.index_out, 3);
    update_bounding_boxes(*m);
    EXPECT_EQ(m->bbox.max, Vec3(5, 5, 5));
}

// ---- loads ----

TEST(Loads, SupportBendingAndAreaLoadsMatchClosedForms) {
    const double fold = 0.6;
    auto m = plm::test::folded_square(fold, plm::edge_unassigned);
    m->option[plm::ConstraintOptions::bending] = true;
    m->support_load.value = 2;
    vert_at(*m, 1)->support = true;
    update_all(*m);
    // Only the diagonal bends: b = (1/h + 1/h)/2 with h = sqrt2/2, both corners
    // at its ends 45 degrees (cot 1), hm over eight unit halves and two sqrt2.
    const double hm = 10 / (8 + std::sqrt(2.0));
    const double b = std::sqrt(2.0);
    const Vec3 n_a(0, 0, 1);
    const Vec3 p0 = vert_at(*m, 0)->pos, p2 = vert_at(*m, 2)->pos, p3 = vert_at(*m, 3)->pos;
    const Vec3 n_b = (p2 - p0).cross(p3 - p0) / (p2 - p0).cross(p3 - p0).abs();
    const Vec3 f_a = n_a * (b * hm * hm * hm * fold), f_b = n_b * (b * hm * hm * hm * fold);
    expect_vec_near(vert_at(*m, 0)->load, f_a + f_b, 1e-9);
    expect_vec_near(vert_at(*m, 2)->load, f_a + f_b, 1e-9);
    expect_vec_near(vert_at(*m, 1)->load, f_a * -2 + Vec3(0, 0, -2), 1e-9);
    expect_vec_near(vert_at(*m, 3)->load, f_b * -2, 1e-9);

    // Area minimisation pushes every corner toward the foot of its opposite side.
    auto t = plm::test::build_model({{0, 0, 0}, {2, 0, 0}, {0.5, 1, 0}}, {{0, 1, 2}});
    t->option[plm::ConstraintOptions::area_minimize] = true;
    update_all(*t);
    for (int k = 0; k < 3; ++k) {
        const Vec3 c = vert_at(*t, k)->pos;
        const Vec3 a = vert_at(*t, (k + 1) % 3)->pos, z = vert_at(*t, (k + 2) % 3)->pos;
        const Vec3 u = (z - a) / (z - a).abs();
        const Vec3 foot = a + u * (c - a).dot(u);
        expect_vec_near(vert_at(*t, k)->load, (foot - c) / (foot - c).abs());
    }
}

TEST(Loads, BendingLoadOfOneHalfSumsToZero) {
    auto m = plm::test::folded_square(-1.1, plm::edge_unassigned);
    for (Vert& v : m->vertlist) v.load = {0, 0, 0};
    Edge* diagonal = half_edge(*m, 0, 2);
    add_bending_load(*m, diagonal);
    Vec3 sum{0, 0, 0};
    for (const Vert& v : m->vertlist) sum += v.load;
    expect_vec_near(sum, {0, 0, 0});
    EXPECT_GT(vert_at(*m, 3)->load.abs(), 0);
    // A boundary half-edge carries no bending stiffness.
    for (Vert& v : m->vertlist) v.load = {0, 0, 0};
    add_bending_load(*m, half_edge(*m, 0, 1));
    for (const Vert& v : m->vertlist) EXPECT_EQ(v.load, Vec3(0, 0, 0));
}

// ---- model-wide ----

TEST(HarmonicMean, LengthTable) {
    auto m = right_triangle();
    auto set_lengths = [&](std::vector<double> l) {
        int k = 0;
        for (Edge& e : m->edgelist)
            if (e.face) e.length = e.pair->length = l[k++];
    };
    set_lengths({1, 2, 4});
    EXPECT_NEAR(get_harmonic_mean_length(*m), 12.0 / 7.0, tol);
    set_lengths({1, 0, 4});
    EXPECT_EQ(get_harmonic_mean_length(*m), 0.0);
    Model empty;
    EXPECT_EQ(get_harmonic_mean_length(empty), 0.0);
    // The arrays' walk sums in the same order: the same bits.
    for (const auto& l : {std::vector<double>{1, 2, 4}, std::vector<double>{0.3, 7, 1e-3}}) {
        set_lengths(l);
        ElementArrays a;
        collect_elements(*m, a);
        EXPECT_EQ(get_harmonic_mean_length(a), get_harmonic_mean_length(*m));
    }
    ElementArrays none;
    collect_elements(empty, none);
    EXPECT_EQ(get_harmonic_mean_length(none), 0.0);
}

TEST(HarmonicMean, ArraysOfALargeSheetOnAnyThreadCountGiveTheListsBits) {
    // Enough half-edges for the lengths to be fetched on the team; a zero
    // length late in the list still gives 0.
    auto m = plm::test::miura_ori(80, 80, 0.5);
    ElementArrays a;
    collect_elements(*m, a);
    ASSERT_GT(a.edges.size(), 32768u);
    const double list = get_harmonic_mean_length(*m);
    EXPECT_GT(list, 0.0);
    for (int threads : {1, 4}) {
        plm::test::ThreadCount team(threads);
        EXPECT_EQ(get_harmonic_mean_length(a), list) << threads << " threads";
    }
    Edge* last = a.edges.back();
    last->length = 0;
    plm::test::ThreadCount team(4);
    EXPECT_EQ(get_harmonic_mean_length(a), 0.0);
}

TEST(ElementArrays, ListEveryElementOnceWithClosedBoundaryLoopsAndPrimaryHalves) {
    // A Miura sheet with a cut interior crease: the outline and the slit are
    // two loops of half-edges without facet.
    auto m = plm::test::miura_ori(4, 4, 0.8);
    Edge* inner = half_edge(*m, plm::test::miura_index(4, 2, 2), plm::test::miura_index(4, 2, 3));
    ASSERT_NE(inner, nullptr);
    ElementArrays before;
    collect_elements(*m, before);
    EXPECT_TRUE(before.current_for(*m));
    ASSERT_TRUE(plm::cut_edge(*m, inner));
    EXPECT_FALSE(before.current_for(*m));

    ElementArrays a;
    collect_elements(*m, a);
    EXPECT_TRUE(a.current_for(*m));
    std::vector<Edge*> in_order, primary, facetless;
    for (Edge& e : m->edgelist) {
        in_order.push_back(&e);
        if (e.primary_sign() == 1) primary.push_back(&e);
        if (!e.face) facetless.push_back(&e);
    }
    EXPECT_EQ(a.edges, in_order);
    EXPECT_EQ(a.primary, primary);
    EXPECT_EQ(a.verts.size(), m->vertlist.size());
    EXPECT_EQ(a.faces.size(), m->facelist.size());
    EXPECT_EQ(a.hinges.size() + a.others.size(), a.edges.size());
    for (const Edge* e : a.hinges) EXPECT_TRUE(e->face && e->next->next->next == e);

    ASSERT_EQ(a.loop_count(), 2u);
    std::vector<Edge*> looped;
    for (std::size_t k = 0; k < a.loop_count(); ++k) {
        const std::size_t b = a.loop_begin[k], n = a.loop_begin[k + 1] - b;
        for (std::size_t i = 0; i < n; ++i) {
            const Edge* e = a.boundary[b + i];
            EXPECT_EQ(e->face, nullptr);
            EXPECT_EQ(e->next, a.boundary[b + (i + 1) % n]);  // closed through next
        }
        looped.insert(looped.end(), a.boundary.begin() + std::ptrdiff_t(b),
                      a.boundary.begin() + std::ptrdiff_t(b + n));
    }
    std::sort(looped.begin(), looped.end());
    std::sort(facetless.begin(), facetless.end());
    EXPECT_EQ(looped, facetless);

    for (Edge& e : m->edgelist) e.flag = true;
    clear_edge_flags(a);
    for (const Edge& e : m->edgelist) EXPECT_FALSE(e.flag);
}

TEST(BoundingBoxes, AllFiveRestartOnEveryUpdate) {
    auto m = right_triangle();
    int k = 0;
    for (Edge& e : m->edgelist) {
        e.p2d = {double(k), 10.0 + k};
        e.p2d_flat = {-double(k), 0};
        ++k;
    }
    m->facelist.front().dual_point = {100, 100, 100};
    m->cp_rotation = {0, 1};  // 90 degrees: (x, y) -> (-y, x)
    update_bounding_boxes(*m);
    EXPECT_EQ(m->bbox_face.max, Vec3(100, 100, 100));
    // bbox_cp holds each vertex's corner (p2d of the half arriving at it) turned.
    double min_x = 1e300, max_x = -1e300;
    for (Vert& v : m->vertlist) {
        const Edge* corner = v.edge.front()->prev;
        min_x = std::min(min_x, -corner->p2d.y);
        max_x = std::max(max_x, -corner->p2d.y);
    }
    EXPECT_EQ(m->bbox_cp.min.x, min_x);
    EXPECT_EQ(m->bbox_cp.max.x, max_x);
    EXPECT_EQ(m->bbox.max, Vec3(1, 1, 0));

    // Shrink everything: no box keeps the old extents.
    m->facelist.front().dual_point = {1, 1, 1};
    for (Edge& e : m->edgelist) e.p2d = e.p2d_flat = {0, 0};
    for (Vert& v : m->vertlist) v.pos = v.uv = {0, 0, 0};
    update_bounding_boxes(*m);
    for (const BoundingBox* b : {&m->bbox, &m->bbox_uv, &m->bbox_cp, &m->bbox_flat})
        EXPECT_EQ(b->max, Vec3(0, 0, 0));
    EXPECT_EQ(m->bbox_face.max, Vec3(1, 1, 1));
}

TEST(FaceCenter, TriangleOrPolygonJoinedAcrossFlatEdges) {
    auto m = plm::test::flat_square_with_diagonal(plm::edge_flat);
    const Face& f = m->facelist.front();
    int count = 0;
    expect_vec_near(f.get_center(true, &count), Vec3(2, 1, 0) / 3);
    EXPECT_EQ(count, 3);
    expect_vec_near(f.get_center(false, &count), {0.5, 0.5, 0});
    EXPECT_EQ(count, 4);
    // A creased diagonal keeps the triangles apart.
    auto c = plm::test::flat_square_with_diagonal(plm::edge_valley);
    expect_vec_near(c->facelist.front().get_center(false, &count), Vec3(2, 1, 0) / 3);
    EXPECT_EQ(count, 3);
}

// ---- half-edge measures ----

TEST(RotationVector, AxisTimesAngle) {
    struct Case {
        Vec3 a, b, expected;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, pi / 2}},
        {{2, 0, 0}, {0, 0, 3}, {0, -pi / 2, 0}},
        {{1, 0, 0}, {5, 5, 0}, {0, 0, pi / 4}},
        {{1, 0, 0}, {-1, 1e-9, 0}, {0, 0, pi - 1e-9}},
        {{1, 2, 3}, {2, 4, 6}, {0, 0, 0}},
        {{1, 2, 3}, {-1, -2, -3}, {0, 0, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) expect_vec_near(plm::rotation_vector(c.a, c.b), c.expected, 1e-9);
}

TEST(ForceBound, ResidualTable) {
    struct Case {
        int type;
        double ratio, q, expected;
    };
    const double m = 0.01;
    // Tension creases (0, 3) want q in [m, m/ratio], compression creases (1, 2)
    // q in [-m/ratio, -m]; ratio 0 drops the outer bound.
    const Case cases[] = {
        {0, 1, 0, -0.01},     {0, 1, 0.01, 0},    {0, 1, 0.5, 0.49},   {3, 1, 0.5, 0.49},
        {0, 0.5, 0.015, 0},   {0, 0.5, 0.03, 0.01}, {0, 0, 0.5, 0},     {0, 0, 0, -0.01},
        {1, 1, 0, 0.01},      {1, 1, -0.01, 0},   {1, 1, -0.5, -0.49}, {2, 1, -0.5, -0.49},
        {1, 0, -0.5, 0},      {1, 0.5, -0.015, 0},
        {4, 1, 0.3, 0.3},     {4, 1, -0.2, -0.2}, {5, 1, 0.3, 0},
    };
    for (const Case& c : cases) {
        Edge e;
        e.type = c.type;
        e.force_density_ratio = c.ratio;
        e.force_density = c.q;
        EXPECT_NEAR(e.force_bound_residual(m), c.expected, 1e-15)
            << "type " << c.type << " ratio " << c.ratio << " q " << c.q;
    }
}

TEST(FoldAngleRange, ResidualTable) {
    struct Case {
        int type;
        double fold;
        bool limits, follow, strict;
        double expected;
    };
    const double vl = 0.2, ml = 0.3;
    const Case cases[] = {
        {plm::edge_valley, 3.0, true, false, false, 3.0 - (pi - vl)},
        {plm::edge_valley, 2.0, true, false, false, 0},
        {plm::edge_supp_valley, 3.0, false, false, false, 0},
        {plm::edge_mountain, -3.0, true, false, false, -3.0 - (ml - pi)},
        {plm::edge_supp_mountain, -3.0, true, false, false, -3.0 - (ml - pi)},
        {plm::edge_valley, -0.1, false, true, false, -0.1},
        {plm::edge_valley, -0.1, false, true, true, -0.1 - 0.001 * pi},
        {plm::edge_mountain, 0.2, false, true, false, 0.2},
        {plm::edge_mountain, 0.2, false, true, true, 0.2 + 0.001 * pi},
        {plm::edge_flat, 2.0, true, false, false, 2.0 - pi / 2},
        {plm::edge_flat, -2.0, true, false, false, -2.0 + pi / 2},
        {plm::edge_flat, 2.0, false, false, false, 0},
        {plm::edge_unassigned, 3.14, false, false, true, 3.14 - 0.999 * pi},
        {plm::edge_unassigned, -3.14, false, false, true, -3.14 + 0.999 * pi},
    };
    auto m = hinge(turned_q(deg(30)));
    m->valley_limit = vl;
    m->mountain_limit = ml;
    m->triangulation_flexibility = 0.5;
    update_all(*m);
    Edge* e = half_edge(*m, 0, 1);
    for (const Case& c : cases) {
        e->type = c.type;
        e->fold_angle = c.fold;
        EXPECT_NEAR(e->fold_angle_range_residual(c.limits, c.follow, c.strict), c.expected, 1e-12)
            << "type " << c.type << " fold " << c.fold;
    }
    // Only hinges between two proper facets are bounded.
    e->type = plm::edge_valley;
    e->fold_angle = 4;
    EXPECT_NE(e->fold_angle_range_residual(true, true, true), 0);
    e->face->degenerate = true;
    EXPECT_EQ(e->fold_angle_range_residual(true, true, true), 0);
    Edge* outer = half_edge(*m, 1, 2)->pair;
    ASSERT_EQ(outer->face, nullptr);
    outer->fold_angle = 4;
    EXPECT_EQ(outer->fold_angle_range_residual(true, true, true), 0);
    EXPECT_EQ(outer->pair->fold_angle_range_residual(true, true, true), 0);
}

TEST(CornerAngle, ExcessBetweenCreasesAcrossFlatEdges) {
    // Spokes 1 and 3 are creases, 2 and 4 flat: the corners at the centre
    // between creases are half turns.
    auto m = fan({0, 90, 180, 270}, {plm::edge_mountain, plm::edge_flat, plm::edge_mountain, plm::edge_flat});
    m->thin_limit = 3.5;
    update_all(*m);
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(half_edge(*m, k, 0)->corner_angle_excess(), pi - 3.5, 1e-12);
    }
    // At a ring vertex the corner runs from the spoke to the boundary.
    EXPECT_NEAR(half_edge(*m, 0, 1)->corner_angle_excess(), pi / 4 - 3.5, 1e-12);
    m->thin_limit = 1;
    update_all(*m);
    EXPECT_EQ(half_edge(*m, 1, 0)->corner_angle_excess(), 0);
    EXPECT_NEAR(half_edge(*m, 0, 1)->corner_angle_excess(), pi / 4 - 1, 1e-12);
    EXPECT_EQ(half_edge(*m, 1, 2)->pair->corner_angle_excess(), 0);  // no facet
}

TEST(CornerAngle, AllFlatVertexEndsAfterOneTurn) {
    auto m = fan({0, 90, 180, 270}, {plm::edge_flat, plm::edge_flat, plm::edge_flat, plm::edge_flat});
    m->thin_limit = 7;
    update_all(*m);
    Edge* spoke = half_edge(*m, 0, 1);
    EXPECT_EQ(Edge::skip_aux_edges(spoke, true), spoke);
    EXPECT_EQ(Edge::skip_aux_edges(spoke, false), spoke);
    EXPECT_NEAR(half_edge(*m, 1, 0)->corner_angle_excess(), 2 * pi - 7, 1e-12);
}

TEST(MountainValleyConsistency, ResidualTable) {
    // Spokes at 0, 100, 180 and 270 degrees: centre corners 100 (spokes 1-2),
    // 80 (2-3), 90 (3-4), 90 (4-1). A half arriving at the centre along spoke
    // k turns toward spoke k-1 first.
    const int M = plm::edge_mountain, V = plm::edge_valley, F = plm::edge_flat;
    struct Case {
        std::vector<int> types;  // spokes 1..4
        int spoke;
        double expected_deg;
    };
    const Case cases[] = {
        {{V, M, M, V}, 2, 100 - 80},        // like the crease behind: corner ahead must be smaller
        {{M, M, V, V}, 2, 0},               // like the crease ahead: 100 - 80 > 0 is allowed
        {{V, V, V, M}, 3, 80 - 90},         // like the crease ahead: corner ahead must be larger
        {{F, M, M, V}, 2, 100 + 90 - 80},   // a flat spoke ahead joins two corners
        {{M, M, M, M}, 2, 0},               // like both neighbours
    };
    for (const Case& c : cases) {
        auto m = fan({0, 100, 180, 270}, c.types);
        EXPECT_NEAR(half_edge(*m, c.spoke, 0)->mv_consistency_residual(), deg(c.expected_deg), 1e-12)
            << "spoke " << c.spoke;
    }
    auto m = fan({0, 100, 180, 270}, {V, M, M, V});
    EXPECT_EQ(half_edge(*m, 1, 2)->mv_consistency_residual(), 0);  // boundary
    half_edge(*m, 2, 0)->type = half_edge(*m, 0, 2)->type = plm::edge_unassigned;
    EXPECT_EQ(half_edge(*m, 2, 0)->mv_consistency_residual(), 0);  // not a mountain or valley
}

namespace {

// The boundary corner as a walk over the whole loop gives it: the angles that
// the loop's other sides subtend at the head, added up without sign. The walk
// is well defined where the loop is in view from the head: seen from there,
// its sides turn one way only (about `normal`).
struct Walked {
    double corner = 0;
    bool in_view = true;
};
Walked walked_boundary_corner(const Edge& e, const Vec3& normal) {
    const Vec3 h = e.vert->pos;
    Walked w;
    int sign = 0;
    for (const Edge* a = e.prev; a->prev != &e; a = a->prev) {
        const Vec3 u = a->prev->vert->pos - h, v = a->vert->pos - h;
        w.corner += std::atan2(u.cross(v).abs(), u.dot(v));
        const int turn = u.cross(v).dot(normal) > 0 ? 1 : -1;
        if (sign != 0 && turn != sign) w.in_view = false;
        sign = turn;
    }
    return w;
}

// Rotation about a tilted axis, so that no test plane is a coordinate plane.
Vec3 tilted(const Vec3& p) {
    Vec3 q = p;
    q.rotate(Vec3(1, 2, 3) / Vec3(1, 2, 3).abs(), 37.0);
    return q + Vec3(0.3, -1.2, 2.5);
}

}  // namespace

TEST(BoundaryCorner, EqualsTheWalkOverTheLoopWhereTheLoopIsInView) {
    struct Case {
        const char* what;
        std::vector<Vec3> pos;
        std::vector<std::vector<int>> faces;
    };
    // Planar outlines in a tilted plane.
    const std::vector<Case> cases = {
        {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}},
        {"dart with a reflex corner",
         {{0, 0, 0}, {2, -1, 0}, {1, 0, 0}, {2, 1, 0}},
         {{0, 1, 2}, {0, 2, 3}}},
        {"square with a square hole",
         {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}},
         {{0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}}},
    };
    for (const Case& c : cases) {
        std::vector<Vec3> pos;
        for (const Vec3& p : c.pos) pos.push_back(tilted(p));
        auto m = plm::test::build_model(pos, c.faces);
        const Vec3 plane_normal = tilted(Vec3(0, 0, 1)) - tilted(Vec3(0, 0, 0));
        int checked = 0;
        for (const Edge& e : m->edgelist) {
            if (e.face) continue;
            // Either side of the plane: a hole's loop runs the other way.
            Walked w = walked_boundary_corner(e, plane_normal);
            if (!w.in_view) w = walked_boundary_corner(e, -plane_normal);
            if (!w.in_view) continue;
            EXPECT_NEAR(e.sector, w.corner, 1e-12) << c.what;
            EXPECT_NEAR(e.sector_cos, std::cos(e.sector), 1e-12) << c.what;
            EXPECT_NEAR(e.sector_sin, std::sin(e.sector), 1e-12) << c.what;
            ++checked;
        }
        EXPECT_GT(checked, 0) << c.what;
    }
}

TEST(BoundaryCorner, FollowsTheOutlineWhereAWalkWouldOvercount) {
    // An L-shaped sheet: from the inner corner the far arm hides part of the
    // outline, and the unsigned walk counts those sides twice. The corner is
    // the outline's own interior angle: 270 degrees at the inner corner, 90 at
    // the others.
    const std::vector<Vec3> pos = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    auto m = plm::test::build_model(pos, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}});
    for (const Edge& e : m->edgelist) {
        if (e.face) continue;
        const double expected = e.vert == vert_at(*m, 3) ? 1.5 * pi : 0.5 * pi;
        EXPECT_NEAR(e.sector, expected, 1e-12) << "corner at vertex " << e.vert->id;
    }
}

TEST(BoundaryCorner, StaysFiniteOnFoldedAndSlitBoundaries) {
    // A folded Miura-ori has a zigzag, non-planar outline; a cut interior edge
    // leaves a two-sided slit without area.
    auto miura = plm::test::miura_ori(4, 4, 0.8);
    // The crease from (2, 2) to (2, 3): both ends inside the sheet.
    Edge* inner = half_edge(*miura, plm::test::miura_index(4, 2, 2), plm::test::miura_index(4, 2, 3));
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(plm::cut_edge(*miura, inner));
    int slit = 0;
    for (const Edge& e : miura->edgelist) {
        if (e.face) continue;
        EXPECT_TRUE(std::isfinite(e.sector) && e.sector >= 0 && e.sector < 2 * pi);
        EXPECT_NEAR(std::hypot(e.sector_cos, e.sector_sin), 1, 1e-12);
        if (e.next->next == &e) {
            ++slit;
            EXPECT_EQ(e.sector, 0);  // a slit closes on itself at both ends
        }
    }
    EXPECT_EQ(slit, 2);
}
