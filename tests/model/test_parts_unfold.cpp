#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/constants.h"
#include "model/boundary.h"
#include "model/consistency.h"
#include "model/geometry.h"
#include "model/model.h"
#include "model/parts.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/model_fixtures.h"
#include "tests/support/model_checks.h"

using namespace plm;

using plm::ConstraintOptions;
using plm::Edge;
using plm::Face;
using plm::Model;
using plm::Vert;
using plm::test::face_at;
using plm::test::half_edge;
using plm::test::Vec3;
using plm::test::vert_at;

namespace {

using plm::test::expect_sound;

using plm::pi;


// Structure intact, and a full copy (which re-maps every pointer) holds only
// its own elements.
double dist2d(const vector2dT& a, const vector2dT& b) { return (a - b).abs(); }
vector2dT unit_direction(const vector2dT& v) { return v / v.abs(); }

// Signed corner angle at the head of e in a 2D layout, between e and e.next.
double corner_angle_2d(const Edge* e, vector2dT Edge::*layout) {
    const vector2dT tail = e->prev->*layout, head = e->*layout, next = e->next->*layout;
    const vector2dT a = tail - head, b = next - head;
    return std::atan2(std::abs(a.cross(b)), a.dot(b));
}

double signed_area(Face& f, vector2dT Edge::*layout) {
    const vector2dT a = f.edge->prev->*layout, b = f.edge->*layout, c = f.edge->next->*layout;
    return 0.5 * (b - a).cross(c - a);
}

// Every corner of a triangle in the layout: side lengths equal the 3D
// lengths and corner angles equal the 3D sector angles.
void expect_isometric_layout(Model& m, vector2dT Edge::*layout) {
    for (Face& f : m.facelist) {
        Edge* e = f.edge;
        for (int k = 0; k < 3; ++k, e = e->next) {
            EXPECT_NEAR(dist2d(e->*layout, e->prev->*layout), e->length, 1e-9);
            EXPECT_NEAR(corner_angle_2d(e, layout), std::abs(e->sector), 1e-9);
        }
    }
}

std::string count_output(Model& m) {
    testing::internal::CaptureStdout();
    count_parts(m);
    return testing::internal::GetCapturedStdout();
}

std::unique_ptr<Model> two_triangles() {
    return plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}},
                                 {{0, 1, 2}, {3, 4, 5}});
}

}  // namespace

// ---- parts ----

TEST(CountParts, DisjointTrianglesAndClosedSurface) {
    auto two = two_triangles();
    two->roots.clear();
    EXPECT_EQ(count_output(*two), "\n2 parts\t");
    ASSERT_EQ(two->roots.size(), 2u);
    EXPECT_EQ(two->roots.front()->face, face_at(*two, 0));
    EXPECT_EQ(two->roots.back()->face, face_at(*two, 1));
    for (Edge* r : two->roots) EXPECT_TRUE(r->boundary);

    auto tet = plm::test::tetrahedron();
    tet->roots.clear();
    EXPECT_EQ(count_output(*tet), "closed manifold\n1 parts\t");
    ASSERT_EQ(tet->roots.size(), 1u);
    EXPECT_EQ(tet->roots.front(), face_at(*tet, 0)->edge);
}

TEST(CountParts, KeepsValidRootsAndDropsStaleOnes) {
    auto two = two_triangles();
    Edge* second = face_at(*two, 1)->edge->next;
    Edge* same_part = face_at(*two, 1)->edge;
    Edge* facetless = face_at(*two, 0)->edge->pair;
    // A root of the second part kept first, a null, a second root in the same
    // part (as after a merge) and one without facet.
    two->roots = {second, nullptr, same_part, facetless};
    count_output(*two);
    ASSERT_EQ(two->roots.size(), 2u);
    EXPECT_EQ(two->roots.front(), second);
    EXPECT_EQ(two->roots.back()->face, face_at(*two, 0));
    for (Face& f : two->facelist) EXPECT_FALSE(f.flag);
}

// ---- layer parity ----

TEST(LayerParity, FlipsAcrossCreasesByKind) {
    // Strip of three triangles: valley between facets 0 and 1, supplementary
    // mountain between 1 and 2.
    auto m = plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {1.5, 1, 0}, {1, 2, 0}},
                                   {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}},
                                   {{{1, 2}, plm::edge_valley}, {{2, 3}, plm::edge_supp_mountain}});
    for (Face& f : m->facelist) f.parity_mv = f.parity_supp = 0;
    m->roots.clear();
    assign_layer_parity(*m);

    const int mv[3] = {1, -1, -1}, supp[3] = {1, 1, -1};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(face_at(*m, k)->parity_mv, mv[k]) << "facet " << k;
        EXPECT_EQ(face_at(*m, k)->parity_supp, supp[k]) << "facet " << k;
    }
    struct VertCase {
        int vert, mv, supp;
    };
    const VertCase verts[] = {{0, 1, 1}, {1, 0, 1}, {2, 0, 0}, {3, -1, 0}, {4, -1, -1}};
    for (const VertCase& c : verts) {
        EXPECT_EQ(vert_at(*m, c.vert)->parity_mv, c.mv) << "vertex " << c.vert;
        EXPECT_EQ(vert_at(*m, c.vert)->parity_supp, c.supp) << "vertex " << c.vert;
    }
    for (Face& f : m->facelist) EXPECT_FALSE(f.flag);
}

TEST(LayerParity, RecountsRootsLeftStaleByAnEdit) {
    // Roots name only the first of two parts, as after an edit that split a
    // sheet without recounting: the second part must still get parities.
    auto two = two_triangles();
    two->roots = {face_at(*two, 0)->edge};
    for (Face& f : two->facelist) f.parity_mv = f.parity_supp = 0;
    testing::internal::CaptureStdout();
    assign_layer_parity(*two);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(two->roots.size(), 2u);
    for (Face& f : two->facelist) {
        EXPECT_EQ(f.parity_mv, 1);
        EXPECT_EQ(f.parity_supp, 1);
    }
}

TEST(LayerParity, FloodsFromTheRootsThatMatchThePartsElseRecounts) {
    // Strip of three triangles: valley between facets 0 and 1, supplementary
    // mountain between 1 and 2. Roots that name one facet of the one part are
    // kept; any other list is counted again (the first usable root kept).
    struct Case {
        const char* name;
        std::vector<int> root_facets;  // -1: a null root, -2: a half-edge without facet
        int root_facet;                // the facet of the one root after the run
        int mv[3], supp[3];
    };
    const Case cases[] = {
        {"a root in the last facet", {2}, 2, {-1, 1, 1}, {-1, -1, 1}},
        {"two roots in the one part", {2, 0}, 2, {-1, 1, 1}, {-1, -1, 1}},
        {"a null root first", {-1, 1}, 1, {-1, 1, 1}, {1, 1, -1}},
        {"a root without facet", {-2}, 0, {1, -1, -1}, {1, 1, -1}},
        {"no root", {}, 0, {1, -1, -1}, {1, 1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {1.5, 1, 0}, {1, 2, 0}},
                                       {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}},
                                       {{{1, 2}, plm::edge_valley}, {{2, 3}, plm::edge_supp_mountain}});
        m->roots.clear();
        for (int k : c.root_facets) {
            if (k == -1) m->roots.push_back(nullptr);
            else if (k == -2) m->roots.push_back(face_at(*m, 0)->edge->pair);
            else m->roots.push_back(face_at(*m, k)->edge);
        }
        for (Face& f : m->facelist) f.parity_mv = f.parity_supp = 0;
        testing::internal::CaptureStdout();
        assign_layer_parity(*m);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(m->roots.size(), 1u);
        EXPECT_EQ(m->roots.front()->face, face_at(*m, c.root_facet));
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(face_at(*m, k)->parity_mv, c.mv[k]) << "facet " << k;
            EXPECT_EQ(face_at(*m, k)->parity_supp, c.supp[k]) << "facet " << k;
        }
        for (Face& f : m->facelist) EXPECT_FALSE(f.flag);
    }
}

// ---- unfolding ----

TEST(Unfold, FreshTriangleLaysRootOnTheXAxis) {
    // A 3-4-5 triangle turned out of the xy plane.
    const Vec3 a(0.2, -0.1, 0.3);
    const Vec3 u = Vec3(1, 2, 2) / 3.0;   // unit
    const Vec3 w = Vec3(2, 1, -2) / 3.0;  // unit, orthogonal to u
    auto m = plm::test::build_model({a, a + u * 3.0, a + w * 4.0}, {{0, 1, 2}});
    for (Edge& e : m->edgelist) e.p2d = e.p2d_flat = {0, 0};
    unfold_parts(*m);

    ASSERT_EQ(m->roots.size(), 1u);
    Edge* g = m->roots.front();
    EXPECT_EQ(g->prev->p2d.x, 0.0);
    EXPECT_EQ(g->prev->p2d.y, 0.0);
    EXPECT_NEAR(g->p2d.x, g->length, 1e-12);
    EXPECT_EQ(g->p2d.y, 0.0);
    EXPECT_NEAR(dist2d(g->next->p2d, g->prev->p2d), g->prev->length, 1e-9);
    EXPECT_NEAR(dist2d(g->next->p2d, g->p2d), g->next->length, 1e-9);
    EXPECT_GT(g->get_area(), 0);  // counter-clockwise, not mirrored
    EXPECT_EQ(g->face->dual_point, Vec3(0, 0, 0));

    // Boundary halves carry the corners of their facet-side partners.
    for (Edge& e : m->edgelist) {
        if (e.face != nullptr) continue;
        EXPECT_EQ(e.p2d, e.pair->prev->p2d);
    }

    std::vector<vector2dT> first;
    for (Edge& e : m->edgelist) first.push_back(e.p2d);
    unfold_parts(*m);
    size_t i = 0;
    for (Edge& e : m->edgelist) EXPECT_EQ(e.p2d, first[i++]);
}

TEST(Unfold, FoldedSquareGivesBackTheFlatSquare) {
    auto m = plm::test::folded_square(pi / 2);
    unfold_parts(*m);
    expect_isometric_layout(*m, &Edge::p2d);
    double area = 0;
    for (Face& f : m->facelist) area += f.edge->get_area();
    EXPECT_NEAR(area, 1.0, 1e-9);

    // The valley diagonal turns the second facet over in the flat layout:
    // its corner at vertex 3 is the mirror image across the diagonal.
    Face* f1 = face_at(*m, 1);
    ASSERT_EQ(f1->parity_mv, -1);
    Edge* to3 = half_edge(*m, 2, 3);
    Edge* diag = half_edge(*m, 0, 2);
    const vector2dT p = diag->prev->p2d, q = diag->p2d;  // diagonal in the layouts (shared start)
    const vector2dT d = unit_direction(q - p);
    const vector2dT r = to3->p2d - p;
    const vector2dT mirrored = p + d * (2 * r.dot(d)) - r;
    EXPECT_NEAR(to3->p2d_flat.x, mirrored.x, 1e-9);
    EXPECT_NEAR(to3->p2d_flat.y, mirrored.y, 1e-9);
    // Facets of parity +1 keep their crease-pattern corners.
    Edge* e = face_at(*m, 0)->edge;
    for (int k = 0; k < 3; ++k, e = e->next) {
        EXPECT_NEAR(e->p2d_flat.x, e->p2d.x, 1e-12);
        EXPECT_NEAR(e->p2d_flat.y, e->p2d.y, 1e-12);
    }
}

TEST(Unfold, FoldedMiuraGivesBackItsCreasePatternUpToARigidMotion) {
    // Lengths and sector angles of every triangle are kept, and the layout is
    // the flat sheet: all vertex-to-vertex distances match it.
    const int n = 4, rows = 3;
    auto folded = plm::test::miura_ori(n, rows, 0.9);
    auto flat = plm::test::miura_ori(n, rows, 0.0);
    update_2d(*folded);
    expect_isometric_layout(*folded, &Edge::p2d);

    // Every corner of a vertex lands on the same point.
    for (Vert& v : folded->vertlist) {
        for (Edge* o : v.edge) {
            EXPECT_NEAR(o->pair->p2d.x, v.xy.x, 1e-9);
            EXPECT_NEAR(o->pair->p2d.y, v.xy.y, 1e-9);
        }
    }
    std::vector<Vert*> fv, sv;
    for (Vert& v : folded->vertlist) fv.push_back(&v);
    for (Vert& v : flat->vertlist) sv.push_back(&v);
    for (size_t i = 0; i < fv.size(); ++i) {
        for (size_t j = i + 1; j < fv.size(); ++j) {
            const double cp = std::hypot(fv[i]->xy.x - fv[j]->xy.x, fv[i]->xy.y - fv[j]->xy.y);
            EXPECT_NEAR(cp, (sv[i]->pos - sv[j]->pos).abs(), 1e-9) << i << "-" << j;
        }
    }
    // Not mirrored: counter-clockwise facets stay counter-clockwise.
    for (Face& f : folded->facelist) EXPECT_GT(f.edge->get_area(), 0);
}

TEST(Unfold, FlatLayoutOfAFlatFoldedMiuraIsIsometricPerFacet) {
    auto m = plm::test::miura_ori(3, 3, 1.2);
    unfold_parts(*m);
    expect_isometric_layout(*m, &Edge::p2d_flat);
    // Mirrored exactly where the mountain/valley parity is negative.
    for (Face& f : m->facelist) {
        ASSERT_NE(f.parity_mv, 0);
        EXPECT_EQ(signed_area(f, &Edge::p2d_flat) > 0 ? 1 : -1, f.parity_mv);
        EXPECT_GT(signed_area(f, &Edge::p2d), 0);
    }
}

TEST(Unfold, NeverCrossesTheCutPath) {
    // The diagonal is the only way into the second facet: with either half
    // on the path that facet keeps its old corners.
    for (int half = 0; half < 2; ++half) {
        auto m = plm::test::folded_square(1.0);
        const vector2dT sentinel{99, 99};
        for (Edge& e : m->edgelist) e.p2d = sentinel;
        Edge* diag = half_edge(*m, 0, 2);
        m->cutpath = {half == 0 ? diag : diag->pair};
        m->roots = {half_edge(*m, 0, 1)};  // root in the first facet
        unfold_parts(*m);
        Edge* e = face_at(*m, 0)->edge;
        for (int k = 0; k < 3; ++k, e = e->next) EXPECT_NE(e->p2d, sentinel);
        EXPECT_EQ(half_edge(*m, 2, 3)->p2d, sentinel) << "half " << half;
    }
}

TEST(Unfold, LaysOutPartsMissingFromStaleRoots) {
    auto two = two_triangles();
    two->roots = {face_at(*two, 0)->edge};
    const vector2dT sentinel{99, 99};
    for (Edge& e : two->edgelist) e.p2d = sentinel;
    testing::internal::CaptureStdout();
    unfold_parts(*two);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(two->roots.size(), 2u);
    for (Face& f : two->facelist) {
        Edge* e = f.edge;
        for (int k = 0; k < 3; ++k, e = e->next) EXPECT_NE(e->p2d, sentinel);
    }
    expect_isometric_layout(*two, &Edge::p2d);
}

TEST(Unfold, ForceDiagramStepsByForceDensityTimesEdge) {
    auto m = plm::test::folded_square(0.7);
    Edge* diag = half_edge(*m, 0, 2);
    diag->force_density = diag->pair->force_density = 0.25;
    m->roots = {half_edge(*m, 0, 1)};
    unfold_parts(*m);
    Face* f0 = face_at(*m, 0);
    Face* f1 = face_at(*m, 1);
    EXPECT_EQ(f0->dual_point, Vec3(0, 0, 0));
    // Entered across the diagonal from facet 0: the half in facet 1 runs 0 -> 2.
    ASSERT_EQ(diag->face, f1);
    const Vec3 step = (vert_at(*m, 2)->pos - vert_at(*m, 0)->pos) * 0.25;
    EXPECT_NEAR((f1->dual_point - step).abs(), 0.0, 1e-12);
}

struct Update2dCase {
    const char* name;
    std::vector<int> on;  // switches on, all others off
    bool lays_out;
};

TEST(Update2d, FollowsTheSwitches) {
    const Update2dCase cases[] = {
        {"none", {}, false},
        {"rigid_segment", {ConstraintOptions::rigid_segment}, true},
        {"develop", {ConstraintOptions::develop}, true},
        {"flat", {ConstraintOptions::flat}, true},
        {"tensegrity", {ConstraintOptions::tensegrity}, true},
        {"gravity", {ConstraintOptions::gravity}, true},
        {"shaky", {ConstraintOptions::shaky}, true},
        {"unrelated", {ConstraintOptions::planar, ConstraintOptions::stitch}, false},
    };
    for (const Update2dCase& c : cases) {
        auto m = plm::test::folded_square(1.0);
        m->option.fill(false);
        for (int k : c.on) m->option[k] = true;
        const vector2dT sentinel{99, 99};
        for (Edge& e : m->edgelist) e.p2d = sentinel;
        for (Vert& v : m->vertlist) v.xy.x = v.xy.y = 42;
        update_2d(*m);
        for (Edge& e : m->edgelist) EXPECT_EQ(e.p2d != sentinel, c.lays_out) << c.name;
        for (Vert& v : m->vertlist) EXPECT_EQ(v.xy.x != 42, c.lays_out) << c.name;
    }
}

TEST(Update2d, DevelopRobustCopiesTheCreasePatternCoordinates) {
    auto m = plm::test::folded_square(1.0);
    m->option[ConstraintOptions::develop_robust] = true;
    int k = 0;
    for (Vert& v : m->vertlist) {
        v.xy.x = 10 + k;
        v.xy.y = -k;
        ++k;
    }
    update_2d(*m);
    for (Edge& e : m->edgelist) {
        EXPECT_EQ(e.p2d.x, e.vert->xy.x);
        EXPECT_EQ(e.p2d.y, e.vert->xy.y);
    }
}

TEST(Unfold, CopyOfALaidOutModelOwnsItsPointers) {
    auto m = plm::test::miura_ori(2, 2, 0.5);
    assign_layer_parity(*m);
    update_2d(*m);
    expect_sound(*m);
}

// A two-sided facet has no third corner: it takes the corners of its side
// from the neighbour and keeps them. No reader builds one; the checks report
// it, and the layout must still not fail on it.
TEST(Unfold, TwoSidedFacetTakesItsCornersFromTheTriangle) {
    auto m = plm::test::build_model({{0, 0, 0}, {3, 0, 0}, {0, 4, 0}}, {{0, 1, 2}});
    Edge* t0 = half_edge(*m, 0, 1);
    Edge* rim = t0->pair;  // 1 -> 0, facet-less
    Vert* v0 = vert_at(*m, 0);
    Vert* v1 = vert_at(*m, 1);
    // d0 (1 -> 0) pairs t0, d1 (0 -> 1) takes over the rim half.
    Face* two = &m->facelist.emplace_back();
    Edge* d0 = &m->edgelist.emplace_back();
    Edge* d1 = &m->edgelist.emplace_back();
    d0->vert = v0;
    d1->vert = v1;
    d0->next = d0->prev = d1;
    d1->next = d1->prev = d0;
    d0->face = d1->face = two;
    two->edge = d0;
    d0->pair = t0;
    t0->pair = d0;
    d1->pair = rim;
    rim->pair = d1;
    v1->edge.push_back(d0);
    v0->edge.push_back(d1);
    mark_boundary(*m);
    build_perimeter_loops(*m);
    update_all(*m);
    {
        plm::test::ExpectAssert expect("face loop has three sides or more");
        EXPECT_FALSE(check_consistency(*m));
    }
    m->roots = {half_edge(*m, 1, 2)};
    for (Edge& e : m->edgelist) e.p2d = e.p2d_flat = {0, 0};

    unfold_parts(*m);
    // Both facets put vertex 0 and vertex 1 at the same corners.
    Edge* to0 = half_edge(*m, 2, 0);
    EXPECT_EQ(d0->p2d, to0->p2d);
    EXPECT_EQ(d1->p2d, t0->p2d);
    EXPECT_EQ(d0->p2d_flat, to0->p2d_flat);
    EXPECT_EQ(d1->p2d_flat, t0->p2d_flat);
    EXPECT_NEAR(dist2d(t0->p2d, to0->p2d), 3.0, 1e-12);
}
