// The mesh builder: facets it takes or refuses, the repair that turns loose
// facet loops into a half-edge mesh, side types, the derived state of a
// freshly built model, and moving a built model into another. Builds that
// must come out alike are in test_mesh_builder_alike.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/constants.h"
#include "model/boundary.h"
#include "model/constraints/constraint.h"
#include "model/consistency.h"
#include "model/geometry.h"
#include "model/mesh_builder.h"
#include "model/numbering.h"
#include "model/topology_edits.h"
#include "model/triangulation.h"
#include "model/model.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/linalg_test_util.h"
#include "tests/support/message_capture.h"
#include "tests/support/model_checks.h"

using namespace plm;

namespace {

using plm::Edge;
using plm::Face;
using plm::Model;
using plm::Vert;
using Vec3 = vector3dT<double>;
using plm::test::finite;
using plm::test::loop_length;

using plm::pi;

// Facet loops as the builder leaves them before repair(): face, head, next
// and prev set, each half-edge in its tail's outgoing list, no pairs.
struct Loose {
    std::unique_ptr<Model> model = std::make_unique<Model>();
    MeshBuilder builder{*model};
    std::vector<Vert*> verts;
};

Loose build_loose(const std::vector<Vec3>& pos, const std::vector<std::vector<int>>& faces) {
    Loose l;
    for (const Vec3& p : pos) l.verts.push_back(l.builder.add_vertex(p));
    for (const auto& f : faces) {
        l.builder.add_face(std::vector<size_t>(f.begin(), f.end()));
        EXPECT_EQ(l.builder.error(), "");
    }
    return l;
}

// Facet loops exactly as listed, repeated corners and all, made by the
// model's add_face rather than the builder's (which splits or leaves out what
// is no simple loop): what the stages must cope with in loops made some
// other way.
Loose raw_loops(const std::vector<Vec3>& pos, const std::vector<std::vector<int>>& faces) {
    Loose l;
    for (const Vec3& p : pos) l.verts.push_back(l.builder.add_vertex(p));
    for (const auto& f : faces) {
        std::vector<Vert*> corners;
        for (int i : f) corners.push_back(l.verts[static_cast<size_t>(i)]);
        EXPECT_NE(plm::add_face(*l.model, corners, {}), nullptr);
    }
    return l;
}

// Unit-spaced points on the x axis and one above: enough for small cases.
std::vector<Vec3> grid(int n) {
    std::vector<Vec3> pos;
    const Vec3 base[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, -1, 0}, {2, 0.5, 0}};
    for (int i = 0; i < n; ++i) pos.push_back(i < 6 ? base[i] : Vec3{double(i), 2, 0});
    return pos;
}

bool all_normals_finite(const Model& m) {
    for (const Face& f : m.facelist)
        if (!finite(f.normal)) return false;
    for (const Vert& v : m.vertlist)
        if (!finite(v.normal)) return false;
    for (const Edge& e : m.edgelist)
        if (!finite(e.bend) || !std::isfinite(e.fold_angle)) return false;
    return true;
}

// ---- single steps --------------------------------------------------------------------

TEST(MeshBuilderRepair, SingleTriangleGetsOneBorderLoopRunningBackwards) {
    Loose l = build_loose(grid(3), {{0, 1, 2}});
    Model& m = *l.model;
    EXPECT_EQ(delete_degenerate_edges(m), 0u);
    EXPECT_EQ(connect_pairs(m), 0u);
    EXPECT_EQ(detach_isolated_verts(m), 0u);
    EXPECT_EQ(close_boundary(m), 0);

    ASSERT_EQ(m.edgelist.size(), 6u);
    for (const Edge& e : m.edgelist) {
        ASSERT_NE(e.pair, nullptr);
        EXPECT_EQ(e.pair->pair, &e);
        EXPECT_EQ(e.type, plm::edge_unassigned);
        EXPECT_TRUE(e.boundary);
        if (e.face) continue;
        // The next border half starts where this one ends.
        ASSERT_NE(e.next, nullptr);
        EXPECT_EQ(e.next->pair->vert, e.vert);
        EXPECT_EQ(e.next->prev, &e);
        EXPECT_EQ(e.next->face, nullptr);
        EXPECT_EQ(loop_length(&e), 3);
    }
    for (const Vert& v : m.vertlist) EXPECT_TRUE(v.boundary);
    build_perimeter_loops(m);
    ASSERT_EQ(m.perimloops.size(), 1u);
    EXPECT_EQ(m.perimloops.front().size(), 3u);
    update_all(m);
    EXPECT_TRUE(check_consistency(m));
}

TEST(MeshBuilderRepair, PairsOnlyOppositeRuns) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> faces;
        uint64_t pairs;
        size_t half_edges;
        size_t parts;
    };
    const Case cases[] = {
        {"shared side, opposite runs", {{0, 1, 2}, {0, 2, 3}}, 1, 10, 1},
        {"shared side, same run", {{0, 1, 2}, {0, 3, 2}}, 0, 12, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loose l = build_loose(grid(4), c.faces);
        Model& m = *l.model;
        EXPECT_EQ(connect_pairs(m), c.pairs);
        close_boundary(m);
        EXPECT_EQ(m.edgelist.size(), c.half_edges);
        EXPECT_EQ(m.roots.size(), c.parts);
        EXPECT_TRUE(check_edges(m));
    }
}

TEST(MeshBuilderRepair, RepeatedCornerIsDropped) {
    Loose l = raw_loops(grid(3), {{0, 0, 1, 2}});
    Model& m = *l.model;
    EXPECT_EQ(delete_degenerate_edges(m), 1u);
    ASSERT_EQ(m.facelist.size(), 1u);
    EXPECT_EQ(loop_length(m.facelist.front().edge), 3);
    EXPECT_EQ(m.edgelist.size(), 3u);
    EXPECT_EQ(l.verts[0]->edge.size(), 1u);
    for (const Edge& e : m.edgelist) EXPECT_NE(e.prev->vert, e.vert);
}

TEST(MeshBuilderRepair, FaceOfOneVertexVanishesAndItsVertexMovesToReferences) {
    // A loop [v, v, v] once read removed half-edges; run under the sanitizer.
    for (const auto& one : std::vector<std::vector<int>>{{3, 3}, {3, 3, 3}, {3, 3, 3, 3}}) {
        Loose l = raw_loops(grid(6), {{0, 1, 2}, one});
        Model& m = *l.model;
        EXPECT_EQ(delete_degenerate_edges(m), one.size());
        EXPECT_EQ(m.facelist.size(), 1u);
        EXPECT_EQ(m.edgelist.size(), 3u);
        EXPECT_EQ(detach_isolated_verts(m), 3u);
        // Vertices 3, 4, 5 go to the front one by one: reversed.
        std::vector<Vert*> refs;
        for (Vert& v : m.refvertlist) refs.push_back(&v);
        EXPECT_EQ(refs, (std::vector<Vert*>{l.verts[5], l.verts[4], l.verts[3]}));
        EXPECT_EQ(m.vertlist.size(), 3u);
    }
}

TEST(MeshBuilderRepair, TwoEdgeFaceLeavesTheVertexListsAndPairsByFileOrder) {
    // First in the file: its halves become the twins of the neighbours'.
    {
        Loose l = raw_loops(grid(4), {{0, 2}, {0, 1, 2}, {0, 2, 3}});
        Model& m = *l.model;
        EXPECT_EQ(delete_degenerate_edges(m), 0u);
        Edge* h = m.facelist.front().edge;
        Edge* g = h->next;
        for (const Vert* v : l.verts) {
            EXPECT_EQ(std::count(v->edge.begin(), v->edge.end(), h), 0);
            EXPECT_EQ(std::count(v->edge.begin(), v->edge.end(), g), 0);
        }
        EXPECT_EQ(connect_pairs(m), 2u);
        ASSERT_NE(h->pair, nullptr);
        ASSERT_NE(g->pair, nullptr);
        EXPECT_NE(h->pair->face, g->pair->face);
        close_boundary(m);
        EXPECT_EQ(m.facelist.size(), 3u);
        EXPECT_TRUE(check_edges(m));
    }
    // Last in the file: the neighbours pair with each other and the two-edge
    // face gets border twins, a part of its own.
    {
        Loose l = raw_loops(grid(4), {{0, 1, 2}, {0, 2, 3}, {0, 2}});
        Model& m = *l.model;
        delete_degenerate_edges(m);
        EXPECT_EQ(connect_pairs(m), 1u);
        Edge* h = m.facelist.back().edge;
        EXPECT_EQ(h->pair, nullptr);
        close_boundary(m);
        ASSERT_NE(h->pair, nullptr);
        EXPECT_EQ(h->pair->face, nullptr);
        EXPECT_EQ(m.roots.size(), 2u);
        EXPECT_TRUE(check_edges(m));
    }
}

// ---- the whole sequence ----------------------------------------------------------------

TEST(MeshBuilderRepair, NonManifoldEdgesPairMutuallyAndTheWalkEnds) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> faces;
    };
    const Case cases[] = {
        {"three facets on one edge", {{0, 1, 2}, {1, 0, 3}, {1, 0, 4}}},
        {"three facets on one edge, closed fan", {{0, 1, 2}, {1, 0, 3}, {1, 0, 4}, {0, 2, 3}}},
        {"four facets on one edge", {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}, {1, 0, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loose l = build_loose(grid(6), c.faces);
        Model& m = *l.model;
        EXPECT_TRUE(l.builder.repair());
        for (const Edge& e : m.edgelist) {
            ASSERT_NE(e.pair, nullptr);
            EXPECT_EQ(e.pair->pair, &e);
        }
        build_perimeter_loops(m);
        EXPECT_TRUE(check_consistency(m));
        l.builder.reset();
        EXPECT_TRUE(check_consistency(m));
    }
}

TEST(MeshBuilderRepair, PairingAndClosingAFewHalfEdgesLinksAsTheWholePass) {
    // Given every half-edge in list order, the passes over a list link
    // exactly what the whole passes link, non-manifold edges included.
    const std::vector<std::vector<std::vector<int>>> cases = {
        {{0, 1, 2}, {0, 2, 3}},
        {{0, 1, 2}, {1, 0, 3}, {1, 0, 4}},
        {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}, {1, 0, 5}},
        {{0, 1, 2, 3}, {1, 0, 4}, {2, 1, 5}},
    };
    for (const auto& faces : cases) {
        plm::test::MessageCapture quiet;
        Loose whole = raw_loops(grid(6), faces);
        Loose part = raw_loops(grid(6), faces);
        connect_pairs(*whole.model);
        close_boundary(*whole.model);
        std::vector<Edge*> open;
        for (Edge& e : part.model->edgelist) open.push_back(&e);
        connect_pairs(open);
        const std::vector<Edge*> twins = close_boundary(*part.model, open);

        ASSERT_EQ(whole.model->edgelist.size(), part.model->edgelist.size());
        EXPECT_EQ(twins.size(), part.model->edgelist.size() - open.size());
        std::unordered_map<const Edge*, int> at_whole, at_part;
        for (const Edge& e : whole.model->edgelist) at_whole.emplace(&e, int(at_whole.size()));
        for (const Edge& e : part.model->edgelist) at_part.emplace(&e, int(at_part.size()));
        auto index = [](const std::unordered_map<const Edge*, int>& at, const Edge* e) {
            return e ? at.at(e) : -1;
        };
        auto e = whole.model->edgelist.begin();
        for (const Edge& f : part.model->edgelist) {
            EXPECT_EQ(index(at_whole, e->pair), index(at_part, f.pair));
            EXPECT_EQ(index(at_whole, e->next), index(at_part, f.next));
            EXPECT_EQ(index(at_whole, e->prev), index(at_part, f.prev));
            ++e;
        }
        detach_isolated_verts(*part.model);
        build_perimeter_loops(*part.model);
        EXPECT_TRUE(check_consistency(*part.model));
    }
}

TEST(MeshBuilderRepair, ZeroAreaFacetsGiveNoNaN) {
    struct Case {
        const char* name;
        std::vector<Vec3> pos;
        std::vector<std::vector<int>> faces;
    };
    const Case cases[] = {
        {"two-edge face", grid(2), {{0, 1}}},
        {"collinear triangle", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}}},
        {"coincident corners", {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {{0, 1, 2}}},
        {"two-edge face beside a triangle", grid(4), {{0, 1, 2}, {2, 0}, {0, 2, 3}}},
        {"no faces", grid(3), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loose l = build_loose(c.pos, c.faces);
        Model& m = *l.model;
        l.builder.repair();
        l.builder.reset();
        EXPECT_TRUE(all_normals_finite(m));
        EXPECT_TRUE(check_consistency(m));
    }
}

TEST(MeshBuilderRepair, NonConvexPolygonIsCutInsideItsOutline) {
    // An L-shaped hexagon of area 3, listed from each of its corners (one of
    // them reflex): four triangles, all facing +z, inside the outline.
    const std::vector<Vec3> corners = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    for (int start = 0; start < 6; ++start) {
        SCOPED_TRACE(start);
        std::vector<int> face;
        for (int k = 0; k < 6; ++k) face.push_back((start + k) % 6);
        Loose l = build_loose(corners, {face});
        Model& m = *l.model;
        l.builder.repair();
        l.builder.reset();
        ASSERT_EQ(m.facelist.size(), 4u);
        double area = 0;
        for (const Face& f : m.facelist) {
            EXPECT_EQ(loop_length(f.edge), 3);
            EXPECT_GT(f.normal.z, 0.999);
            area += f.area;
            const Vec3 c = f.get_center(true);
            EXPECT_FALSE(c.x > 1 && c.y > 1) << "triangle over the notch";
        }
        EXPECT_NEAR(area, 3.0, 1e-12);
        EXPECT_TRUE(check_consistency(m));
    }
}

TEST(MeshBuilderRepair, LeavesTheLengthsAndFoldAnglesTheEdgeDataReads) {
    // A quad and a pentagon sharing the side 1-2, bent along it, with a
    // triangle beside them: what a reader reads before the reset (lengths
    // for forces, fold angles for the diagonal flips) is current after the
    // repair, as a whole recompute gives it, on every half-edge.
    const std::vector<Vec3> pos = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                   {2, 0, 0.4}, {2.5, 0.5, 0.5}, {2, 1.2, 0.4}, {0.5, -1, -0.3}};
    Loose l = build_loose(pos, {{0, 1, 2, 3}, {1, 4, 5, 6, 2}, {0, 7, 1}});
    Model& m = *l.model;
    l.builder.repair();
    std::vector<std::pair<double, double>> repaired;
    for (const Edge& e : m.edgelist) repaired.push_back({e.length, e.fold_angle});
    std::vector<Vec3> normals;
    for (const Face& f : m.facelist) normals.push_back(f.normal);
    update_geometry(m);
    size_t k = 0;
    for (const Edge& e : m.edgelist) {
        EXPECT_NEAR(repaired[k].first, e.length, 1e-12) << k;
        EXPECT_NEAR(repaired[k].second, e.fold_angle, 1e-12) << k;
        ++k;
    }
    k = 0;
    for (const Face& f : m.facelist) EXPECT_NEAR((normals[k++] - f.normal).abs(), 0, 1e-12);
    // The bend along 1-2 shows.
    double most = 0;
    for (const Edge& e : m.edgelist) most = std::max(most, std::fabs(e.fold_angle));
    EXPECT_GT(most, 0.1);
}

TEST(MeshBuilderReset, TriangulatesAndTakesTheRestState) {
    // A convex quad and a convex pentagon sharing the side 1-2.
    const std::vector<Vec3> pos = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                   {2, 0, 0}, {2.5, 0.5, 0}, {2, 1.2, 0}};
    Loose l = build_loose(pos, {{0, 1, 2, 3}, {1, 4, 5, 6, 2}});
    Model& m = *l.model;
    l.builder.repair();
    m.uv.set_mode(0, 0.7);
    m.uv.factorised = true;
    l.builder.reset();

    EXPECT_EQ(m.facelist.size(), 5u);
    for (const Face& f : m.facelist) EXPECT_EQ(loop_length(f.edge), 3);
    int flat_halves = 0;
    for (const Edge& e : m.edgelist) {
        if (e.type == plm::edge_flat) {
            ++flat_halves;
            EXPECT_EQ(e.target_fold_angle, 0.0);
            EXPECT_FALSE(e.boundary);
        }
        EXPECT_EQ(e.rest_length, e.length);
        EXPECT_EQ(e.cot_ref, e.cot);
    }
    EXPECT_EQ(flat_halves, 2 * (1 + 2));
    EXPECT_EQ(m.uv.mode, 2);
    EXPECT_EQ(m.uv.blend, 0.0);
    EXPECT_EQ(m.uv.boundary_weight, 0.1);
    EXPECT_FALSE(m.uv.factorised);
    EXPECT_TRUE(check_consistency(m));
    EXPECT_FALSE(m.bbox.empty());

    // A second run changes nothing.
    const size_t edges = m.edgelist.size();
    l.builder.reset();
    EXPECT_EQ(m.edgelist.size(), edges);
    EXPECT_EQ(m.facelist.size(), 5u);
}

TEST(MeshBuilderReset, FlipsAFlatDiagonalFoldedPastAQuarterTurn) {
    // A flat square read with its flat diagonal 0-2 marked as folded by more
    // than pi/2: the diagonal is replaced by 1-3.
    Loose l = build_loose(grid(4), {{0, 1, 2}, {0, 2, 3}});
    Model& m = *l.model;
    l.builder.repair();
    Edge* diagonal = nullptr;
    for (Edge& e : m.edgelist)
        if (e.face && e.pair->face) diagonal = &e;
    ASSERT_NE(diagonal, nullptr);
    for (Edge* e : {diagonal, diagonal->pair}) {
        e->type = plm::edge_flat;
        e->fold_angle = pi;
    }
    l.builder.reset();
    std::set<std::set<const Vert*>> inner;
    for (const Edge& e : m.edgelist)
        if (e.face && e.pair->face) inner.insert({e.vert, e.pair->vert});
    EXPECT_EQ(inner, (std::set<std::set<const Vert*>>{{l.verts[1], l.verts[3]}}));
    EXPECT_TRUE(check_consistency(m));
}

TEST(MeshBuilderReset, PiecesOfAPolygonFaceTheWayItsOutlineRuns) {
    // Polygons running counter-clockwise about their vector area, listed from
    // a reflex corner or from a convex one: split after the repair, every
    // triangle faces the way the outline runs and none reads as turned over
    // on its first update (nor after the whole reset).
    struct Case {
        const char* name;
        std::vector<Vec3> outline;
    };
    const Case cases[] = {
        {"chevron from its reflex corner", {{1, 1, 0}, {0, 0, 0}, {2, 1, 0}, {0, 2, 0}}},
        {"chevron from a convex corner", {{0, 0, 0}, {2, 1, 0}, {0, 2, 0}, {1, 1, 0}}},
        {"L from its reflex corner", {{1, 1, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 2, 0}}},
        {"L turned out of the plane", {{1, 1, 1}, {0, 2, 2}, {0, 0, 0}, {2, 0, 0}, {2, 1, 1}, {1, 2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> corners;
        for (size_t k = 0; k < c.outline.size(); ++k) corners.push_back(static_cast<int>(k));
        Loose l = build_loose(c.outline, {corners});
        Model& m = *l.model;
        testing::internal::CaptureStdout();
        const bool repaired = l.builder.repair();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(repaired);
        // The outline's own normal: its vector area.
        Vec3 area(0, 0, 0);
        for (size_t k = 0; k < c.outline.size(); ++k)
            area += c.outline[k].cross(c.outline[(k + 1) % c.outline.size()]);
        auto expect_facing = [&](const char* when) {
            SCOPED_TRACE(when);
            ASSERT_EQ(m.facelist.size(), c.outline.size() - 2);
            for (const Face& f : m.facelist) {
                EXPECT_FALSE(f.flipped);
                EXPECT_GT(f.area, 0);
                EXPECT_GT(f.normal.dot(area), 0);
            }
        };
        triangulate_face(m, m.facelist.front().edge);
        expect_facing("split");
        testing::internal::CaptureStdout();
        l.builder.reset();
        testing::internal::GetCapturedStdout();
        expect_facing("reset");
    }
}

TEST(MeshBuilderReset, SaysWhetherItSplitOrFlipped) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> faces;
        bool fold_diagonal;  // the inner edge read as flat and folded by pi
        bool edited;
    };
    const Case cases[] = {
        {"triangles", {{0, 1, 2}, {0, 2, 3}}, false, false},
        {"flat diagonal folded past a quarter turn", {{0, 1, 2}, {0, 2, 3}}, true, true},
        {"a quad", {{0, 1, 2, 3}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loose l = build_loose(grid(4), c.faces);
        Model& m = *l.model;
        testing::internal::CaptureStdout();
        l.builder.repair();
        if (c.fold_diagonal)
            for (Edge& e : m.edgelist)
                if (e.face && e.pair->face) {
                    e.type = plm::edge_flat;
                    e.fold_angle = pi;
                }
        EXPECT_EQ(l.builder.reset(), c.edited);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(check_consistency(m));
        // A second reset finds nothing left to split or flip.
        EXPECT_FALSE(reset_after_load(m));
    }
}

TEST(MeshBuilder, LeavesNoWorkFlagRaised) {
    // Each stage marks elements as it goes; a mark left behind would make the
    // next walk that expects clear marks skip what it marks.
    struct Case {
        const char* name;
        std::vector<std::vector<int>> faces;
        bool raw;               // loops as listed (repeated corners kept)
        const char* assertion;  // what the checks report, when anything
        const char* also;
    };
    const Case cases[] = {
        {"two triangles and a quad", {{0, 1, 2}, {0, 2, 3}, {1, 4, 5, 2}}, false, nullptr, nullptr},
        {"a repeated corner", {{0, 1, 1, 2}, {0, 2, 3}}, true, nullptr, nullptr},
        {"a two-edge face", {{0, 1}, {0, 1, 2}, {1, 0, 4}}, true, "listed by its tail", "three sides"},
        {"three facets on one edge", {{0, 1, 2}, {1, 0, 3}, {1, 0, 4}}, false, nullptr, nullptr},
        {"two facets the same way round", {{0, 1, 2}, {0, 1, 4}}, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loose l = c.raw ? raw_loops(grid(6), c.faces) : build_loose(grid(6), c.faces);
        Model& m = *l.model;
        testing::internal::CaptureStdout();
        {
            std::optional<plm::test::ExpectAssert> reported, reported_too;
            if (c.assertion) reported.emplace(c.assertion);
            if (c.also) reported_too.emplace(c.also);
            l.builder.repair();
            for (const Edge& e : m.edgelist) EXPECT_FALSE(e.flag);
            for (const Face& f : m.facelist) EXPECT_FALSE(f.flag);
            l.builder.reset();
        }
        testing::internal::GetCapturedStdout();
        for (const Edge& e : m.edgelist) EXPECT_FALSE(e.flag);
        for (const Face& f : m.facelist) EXPECT_FALSE(f.flag);
    }
}

// ---- the builder's own rules ----------------------------------------------------------

TEST(MeshBuilder, RefusesFacetsItCannotLinkAndSaysWhy) {
    struct Case {
        const char* name;
        std::vector<size_t> corners;
        std::vector<int> types;
        const char* why;  // part of error()
    };
    const Case cases[] = {
        {"no corners", {}, {}, "at least two corners"},
        {"one corner", {1}, {}, "at least two corners"},
        {"corner beyond the vertices", {0, 1, 3}, {}, "corner 2 names vertex 3, but there are 3 vertices"},
        {"too few side types", {0, 1, 2}, {plm::edge_valley}, "1 side types for 3 sides"},
        {"no such crease type", {0, 1, 2}, {0, 6, 0}, "side 1 has no crease type 6"},
        {"negative crease type", {0, 1, 2}, {-1, 0, 0}, "side 0 has no crease type -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        MeshBuilder b(m);
        for (const Vec3& p : grid(3)) b.add_vertex(p);
        EXPECT_EQ(b.add_face(c.corners, c.types), nullptr);
        EXPECT_NE(b.error().find(c.why), std::string::npos) << b.error();
        EXPECT_TRUE(m.facelist.empty());
        EXPECT_TRUE(m.edgelist.empty());
        for (const Vert& v : m.vertlist) EXPECT_TRUE(v.edge.empty());
        // The builder goes on: a sound facet after a refused one is taken.
        EXPECT_NE(b.add_face({0, 1, 2}), nullptr);
        EXPECT_TRUE(b.error().empty());
    }
}

TEST(MeshBuilder, FacetSidesFollowTheCornerLoop) {
    Model m;
    MeshBuilder b(m);
    for (const Vec3& p : grid(4)) b.add_vertex(p);
    Face* f = b.add_face({2, 3, 0, 1}, {0, 1, 2, 3});
    ASSERT_NE(f, nullptr);
    // Side k runs from corner k to corner k + 1 and carries type k.
    const size_t loop[] = {2, 3, 0, 1};
    const Edge* h = f->edge;
    for (int k = 0; k < 4; ++k, h = h->next) {
        EXPECT_EQ(h->prev->vert, b.vertex(loop[k]));
        EXPECT_EQ(h->vert, b.vertex(loop[(k + 1) % 4]));
        EXPECT_EQ(h->type, k);
        EXPECT_EQ(h->face, f);
        EXPECT_EQ(std::count(b.vertex(loop[k])->edge.begin(), b.vertex(loop[k])->edge.end(), h), 1);
    }
    EXPECT_EQ(h, f->edge);
    EXPECT_EQ(b.vertex(4), nullptr);
    EXPECT_EQ(b.vertex(0)->target_pos, Vec3(0, 0, 0));
}

// A corner list that passes a corner twice becomes one facet per loop, each
// side with the type the list gave it; one that encloses nothing is left out,
// and neither is a refusal.
TEST(MeshBuilder, ListsThatAreNoSimpleLoopAreSplitOrLeftOut) {
    Model m;
    MeshBuilder b(m);
    for (const Vec3& p : grid(5)) b.add_vertex(p);
    testing::internal::CaptureStdout();
    // A bow tie touching itself at vertex 0; side k has type k % 5.
    Face* first = b.add_face({0, 1, 2, 0, 3, 4}, {0, 1, 2, 3, 4, 0});
    Face* none = b.add_face({1, 2, 1});
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(b.error(), "");
    EXPECT_EQ(b.notes(), (std::vector<std::string>{"Face 0 passes a corner twice: taken as 2 faces.",
                                                   "Face 1 encloses no area: left out."}));
    EXPECT_NE(out.find("Face 1 encloses no area: left out.\n"), std::string::npos) << out;
    ASSERT_EQ(m.facelist.size(), 2u);
    // Sides in the order of the list: 0->1, 1->2, 2->0 | 0->3, 3->4, 4->0.
    const size_t heads[2][3] = {{1, 2, 0}, {3, 4, 0}};
    const int types[2][3] = {{0, 1, 2}, {3, 4, 0}};
    int f = 0;
    for (const Face& face : m.facelist) {
        const Edge* h = face.edge;
        for (int k = 0; k < 3; ++k, h = h->next) {
            EXPECT_EQ(h->vert, b.vertex(heads[f][k]));
            EXPECT_EQ(h->type, types[f][k]);
        }
        EXPECT_EQ(h, face.edge);
        ++f;
    }
    EXPECT_EQ(first, &m.facelist.front());
    testing::internal::CaptureStdout();
    const bool repaired = b.repair();
    b.reset();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(repaired);
    plm::test::expect_sound(m);
}

TEST(MeshBuilder, AnEdgeTakesItsEarlierFacetsSideType) {
    // Two triangles sharing the side 0-2: the first lists it 0 -> 2, the
    // second 2 -> 0. Outer sides are given types that the border overrides.
    const int M = plm::edge_mountain, V = plm::edge_valley, U = plm::edge_unassigned;
    struct Case {
        const char* name;
        int first, second;  // the shared side's type in each facet
        int expected;
    };
    const Case cases[] = {
        {"both agree", V, V, V},
        {"only the earlier gives one", M, U, M},
        {"only the later gives one", U, V, V},
        {"they differ: the earlier wins", V, M, V},
        {"neither", U, U, U},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        MeshBuilder b(m);
        for (const Vec3& p : grid(4)) b.add_vertex(p);
        ASSERT_NE(b.add_face({0, 1, 2}, {V, M, c.first}), nullptr);
        ASSERT_NE(b.add_face({0, 2, 3}, {c.second, V, M}), nullptr);
        EXPECT_TRUE(b.repair());
        for (const Edge& e : m.edgelist) {
            const bool shared = e.face && e.pair->face;
            EXPECT_EQ(e.type, shared ? c.expected : U);
            EXPECT_EQ(e.type, e.pair->type);
            EXPECT_EQ(e.target_fold_angle, target_fold_angle_of(e.type));
        }
        EXPECT_TRUE(check_consistency(m));
    }
}

TEST(MeshBuilder, RepairSaysWhatItDid) {
    Loose l = build_loose(grid(6), {{0, 1, 1, 2}, {0, 2, 3}});
    testing::internal::CaptureStdout();
    EXPECT_TRUE(l.builder.repair());
    const std::string out = testing::internal::GetCapturedStdout();
    size_t at = 0;
    for (const char* line : {"deleted 1 degenerate edges\n", "connected 1 edges\n", "deleted 2 independent vert \n",
                             "closed the boundary\n"}) {
        const size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "in order in\n" << out;
        at = found + 1;
    }
}

TEST(MeshBuilder, PolygonMeshInOneCall) {
    PolygonMesh mesh;
    mesh.positions = grid(4);
    mesh.faces = {{0, 1, 2, 3}};
    mesh.side_types = {{plm::edge_valley, plm::edge_valley, plm::edge_valley, plm::edge_valley}};
    Model m;
    std::string reason;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(build_polygon_mesh(m, mesh, &reason));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(reason.empty());
    EXPECT_EQ(m.facelist.size(), 2u);  // split by a flat diagonal
    EXPECT_EQ(plm::test::count_type(m, plm::edge_flat), 1u);
    EXPECT_EQ(plm::test::count_type(m, plm::edge_unassigned), 4u);
    EXPECT_TRUE(m.ids_valid);

    mesh.faces.push_back({0, 9});
    Model refused;
    EXPECT_FALSE(build_polygon_mesh(refused, mesh, &reason));
    EXPECT_EQ(reason, "facet 1: corner 1 names vertex 9, but there are 4 vertices");
}

TEST(MeshBuilder, ScratchModelCarriesTheTargetsSettingsAndMovesIn) {
    Model target;
    target.option.fill(true);
    target.force_density_ratio = 3;
    target.triangulation_flexibility = 0.25;
    target.valley_limit = 0.5;
    target.mountain_limit = -0.5;
    target.thin_limit = 0.1;
    target.unit = "in";
    auto scratch = make_scratch_model(target);
    EXPECT_EQ(scratch->option, target.option);
    EXPECT_EQ(scratch->force_density_ratio, 3);
    EXPECT_EQ(scratch->triangulation_flexibility, 0.25);
    EXPECT_EQ(scratch->valley_limit, 0.5);
    EXPECT_EQ(scratch->mountain_limit, -0.5);
    EXPECT_EQ(scratch->thin_limit, 0.1);
    EXPECT_EQ(scratch->unit, "in");

    // Into an empty model, then a second sheet appended beside it.
    for (int round = 0; round < 2; ++round) {
        auto built = make_scratch_model(target);
        built->unit = round == 0 ? "cm" : "m";
        PolygonMesh mesh;
        for (const Vec3& p : grid(3)) mesh.positions.push_back(p + Vec3(3.0 * round, 0, 0));
        mesh.faces = {{0, 1, 2}};
        testing::internal::CaptureStdout();
        ASSERT_TRUE(build_polygon_mesh(*built, mesh));
        move_built_model(target, *built);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(built->vertlist.empty());
    }
    EXPECT_EQ(target.unit, "cm");  // only an empty model takes the unit
    EXPECT_EQ(target.vertlist.size(), 6u);
    EXPECT_EQ(target.facelist.size(), 2u);
    EXPECT_EQ(target.roots.size(), 2u);
    EXPECT_EQ(target.perimloops.size(), 2u);
    EXPECT_NEAR(target.bbox.max.x - target.bbox.min.x, 4.0, 1e-12);  // both sheets inside
    std::set<int> ids;
    for (const Vert& v : target.vertlist) ids.insert(v.id);
    EXPECT_EQ(ids.size(), 6u);
    plm::test::expect_sound(target);
}

// Every number the numbering gives, of the elements and of the model.
std::vector<long> numbering_of(const Model& m) {
    std::vector<long> out = {long(m.n_var),        long(m.n_vert_all),    long(m.n_vert_out), long(m.n_vert_in),
                             long(m.n_edge_half),  long(m.n_edge_in),     long(m.n_edge_all), long(m.n_face_all),
                             long(m.n_stitch_free), long(m.n_overlay),    long(m.n_con),      long(m.ids_valid),
                             m.support_load.id,    m.support_load.id_var};
    for (const Vert& v : m.vertlist)
        for (long x : {v.id, v.id_var, v.index_in, v.index_out, v.xy.id_var}) out.push_back(x);
    for (const Vert& v : m.refvertlist) out.push_back(v.id);
    for (const Edge& e : m.edgelist)
        for (long x : {e.id, e.index, e.id_var}) out.push_back(x);
    for (const Face& f : m.facelist) out.push_back(f.id);
    for (const Stitch& st : m.stitchlist)
        for (long x : {st.id, st.index}) out.push_back(x);
    return out;
}

TEST(MeshBuilder, MovedIntoAnEmptyModelItKeepsTheNumberingItWouldGetAgain) {
    // The move takes the reset's numbering over instead of numbering again;
    // it must be the numbering a new run gives, whatever the switches, and a
    // model changed after its reset is numbered anew.
    struct Case {
        const char* name;
        std::vector<int> switches;
        bool stitch_after_reset;
        bool into_nonempty;
    };
    const Case cases[] = {
        {"default switches", {}, false, false},
        {"edge and load unknowns", {ConstraintOptions::gravity, ConstraintOptions::tensegrity}, false, false},
        {"crease-pattern unknowns", {ConstraintOptions::develop_robust}, false, false},
        {"a stitch added after the reset", {}, true, false},
        {"into a model that has a mesh", {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model target;
        for (int k : c.switches) target.option[static_cast<size_t>(k)] = true;
        testing::internal::CaptureStdout();
        if (c.into_nonempty) {
            PolygonMesh first;
            first.positions = grid(3);
            first.faces = {{0, 1, 2}};
            ASSERT_TRUE(build_polygon_mesh(target, first));
        }
        auto built = make_scratch_model(target);
        PolygonMesh mesh;
        mesh.positions = grid(6);
        mesh.positions.push_back({9, 9, 0});  // used by no facet: a reference vertex
        mesh.faces = {{0, 1, 2, 3}, {1, 4, 5, 2}};
        ASSERT_TRUE(build_polygon_mesh(*built, mesh));
        if (c.stitch_after_reset) built->stitchlist.emplace_back(&built->vertlist.front(), &built->refvertlist.front());
        move_built_model(target, *built);
        testing::internal::GetCapturedStdout();
        const std::vector<long> moved = numbering_of(target);
        assign_ids(target);
        EXPECT_EQ(moved, numbering_of(target));
    }
}

}  // namespace
