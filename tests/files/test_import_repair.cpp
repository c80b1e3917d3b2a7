// The repair that turns loose face loops into a half-edge mesh, and the
// derived state of a freshly loaded model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "core/constants.h"
#include "model/boundary.h"
#include "model/consistency.h"
#include "model/geometry.h"
#include "model/import_repair.h"
#include "model/model.h"
#include "tests/support/assert_recorder.h"

using namespace plm;

namespace {

using plm::Edge;
using plm::Face;
using plm::Model;
using plm::Vert;
using Vec3 = vector3dT<double>;

using plm::pi;

// Face loops as a reader leaves them: face, head, next and prev set, each
// half-edge in its tail's outgoing list, no pairs. Half-edge j of a face runs
// from corner j to corner j + 1.
struct Loose {
    std::unique_ptr<Model> model = std::make_unique<Model>();
    std::vector<Vert*> verts;
};

// Vertices come first, then each face with its half-edges, all by index. For {0, 1, 2}, half-edge
// 0 has head 1 and is filed under vertex 0, and the last one wraps round to head 0. The raw
// pointers in verts and in the links stay valid only because growing the model's lists leaves
// their elements in place.
Loose build_loose(const std::vector<Vec3>& pos, const std::vector<std::vector<int>>& faces) {
    Loose l;
    for (const Vec3& p : pos) l.verts.push_back(&l.model->vertlist.emplace_back(p, Vec3{0, 0, 0}));
    for (const auto& f : faces) {
        Face& face = l.model->facelist.emplace_back();
        std::vector<Edge*> loop;
        // All half-edges of the face must exist before any is linked, since each one is tied to
        // its successor.
        for (size_t j = 0; j < f.size(); ++j) loop.push_back(&l.model->edgelist.emplace_back());
        for (size_t j = 0; j < f.size(); ++j) {
            Edge* h = loop[j];
            Edge* after = loop[(j + 1) % f.size()];
            h->face = &face;
            h->vert = l.verts[f[(j + 1) % f.size()]];
            h->next = after;
            after->prev = h;
            l.verts[f[j]]->edge.push_back(h);
        }
        face.edge = loop.front();
    }
    return l;
}

// Unit-spaced points on the x axis and one above: enough for small cases.
std::vector<Vec3> grid(int n) {
    std::vector<Vec3> pos;
    // Points 0 to 3 are the corners of a unit square, counter-clockwise, so {0, 1, 2} and {0, 2,
    // 3} are its halves, facing +z, with diagonal 0-2. Points 4 and 5 lie below and to the right
    // of it, and later ones run along y = 2.
    const Vec3 base[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, -1, 0}, {2, 0.5, 0}};
    for (int i = 0; i < n; ++i) pos.push_back(i < 6 ? base[i] : Vec3{double(i), 2, 0});
    return pos;
}

// Counts the steps until the walk is back at e, which must not be null. A null next ends it early,
// and the cap of 1000 stops a chain that enters a cycle without e, so broken links fail a test
// instead of hanging it.
int loop_length(const Edge* e) {
    int n = 0;
    const Edge* c = e;
    do {
        ++n;
        c = c->next;
    } while (c && c != e && n < 1000);
    return n;
}

// Besides the normals this covers bend and fold_angle of each half-edge. One NaN or infinity
// anywhere gives false.
bool all_normals_finite(const Model& m) {
    auto finite = [](const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    for (const Face& f : m.facelist)
        if (!finite(f.normal)) return false;
    for (const Vert& v : m.vertlist)
        if (!finite(v.normal)) return false;
    for (const Edge& e : m.edgelist)
        if (!finite(e.bend) || !std::isfinite(e.fold_angle)) return false;
    return true;
}

// ---- single steps --------------------------------------------------------------------

TEST(ImportRepair, SingleTriangleGetsOneBorderLoopRunningBackwards) {
    Loose l = build_loose(grid(3), {{0, 1, 2}});
    Model& m = *l.model;
    EXPECT_EQ(delete_degenerate_edges(m), 0u);
    EXPECT_EQ(connect_pairs(m), 0u);
    EXPECT_EQ(detach_isolated_verts(m), 0u);
    EXPECT_EQ(close_boundary(m), 0);

    // Three half-edges of the triangle and three border twins, one for each side that found no
    // partner.
    ASSERT_EQ(m.edgelist.size(), 6u);
    for (const Edge& e : m.edgelist) {
        ASSERT_NE(e.pair, nullptr);
        EXPECT_EQ(e.pair->pair, &e);
        EXPECT_EQ(e.type, plm::edge_unassigned);
        EXPECT_TRUE(e.boundary);
        if (e.face) continue;
        // The next border half starts where this one ends.
        ASSERT_NE(e.next, nullptr);
        // vert is the head of a half-edge, so its tail is read as the head of its pair.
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

TEST(ImportRepair, PairsOnlyOppositeRuns) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> faces;
        uint64_t pairs;
        size_t half_edges;
        size_t parts;
    };
    // Sides pair only when they run against each other. {0, 1, 2} holds 2->0 and {0, 2, 3} holds
    // 0->2: one pair, four open sides, 6 + 4 = 10 half-edges. {0, 3, 2} also runs 2->0, so nothing
    // pairs, all six sides get border twins (12) and the two faces are separate parts.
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

TEST(ImportRepair, RepeatedCornerIsDropped) {
    Loose l = build_loose(grid(3), {{0, 0, 1, 2}});
    Model& m = *l.model;
    // Of the sides 0->0, 0->1, 1->2 and 2->0 only the first goes. It must also leave vertex 0's
    // outgoing list, which held two entries before.
    EXPECT_EQ(delete_degenerate_edges(m), 1u);
    ASSERT_EQ(m.facelist.size(), 1u);
    EXPECT_EQ(loop_length(m.facelist.front().edge), 3);
    EXPECT_EQ(m.edgelist.size(), 3u);
    EXPECT_EQ(l.verts[0]->edge.size(), 1u);
    for (const Edge& e : m.edgelist) EXPECT_NE(e.prev->vert, e.vert);
}

TEST(ImportRepair, FaceOfOneVertexVanishesAndItsVertexMovesToReferences) {
    // A loop [v, v, v] once read removed half-edges; run under the sanitizer.
    for (const auto& one : std::vector<std::vector<int>>{{3, 3}, {3, 3, 3}, {3, 3, 3, 3}}) {
        Loose l = build_loose(grid(6), {{0, 1, 2}, one});
        Model& m = *l.model;
        EXPECT_EQ(delete_degenerate_edges(m), one.size());
        EXPECT_EQ(m.facelist.size(), 1u);
        EXPECT_EQ(m.edgelist.size(), 3u);
        // Vertices 4 and 5 were in no face from the start. Vertex 3 is loose only because its one
        // face has just vanished, so this step has to come after the deletion.
        EXPECT_EQ(detach_isolated_verts(m), 3u);
        // Vertices 3, 4, 5 go to the front one by one: reversed.
        std::vector<Vert*> refs;
        for (Vert& v : m.refvertlist) refs.push_back(&v);
        // Addresses are compared: the same Vert objects change lists, so pointers taken before the
        // repair still hold.
        EXPECT_EQ(refs, (std::vector<Vert*>{l.verts[5], l.verts[4], l.verts[3]}));
        EXPECT_EQ(m.vertlist.size(), 3u);
    }
}

TEST(ImportRepair, TwoEdgeFaceLeavesTheVertexListsAndPairsByFileOrder) {
    // First in the file: its halves become the twins of the neighbours'.
    {
        Loose l = build_loose(grid(4), {{0, 2}, {0, 1, 2}, {0, 2, 3}});
        Model& m = *l.model;
        // Both sides join different vertices, so nothing counts as degenerate and the face stays.
        // The call still has an effect, as it takes the two halves out of their tails' outgoing
        // lists.
        EXPECT_EQ(delete_degenerate_edges(m), 0u);
        Edge* h = m.facelist.front().edge;
        Edge* g = h->next;
        for (const Vert* v : l.verts) {
            EXPECT_EQ(std::count(v->edge.begin(), v->edge.end(), h), 0);
            EXPECT_EQ(std::count(v->edge.begin(), v->edge.end(), g), 0);
        }
        // h runs 0->2 and pairs with 2->0 of the first triangle, g runs 2->0 and pairs with 0->2
        // of the second. The two-edge face thus sits between the triangles, which do not touch
        // each other directly.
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
        Loose l = build_loose(grid(4), {{0, 1, 2}, {0, 2, 3}, {0, 2}});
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

TEST(ImportRepair, NonManifoldEdgesPairMutuallyAndTheWalkEnds) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> faces;
    };
    // In the first case side 0-1 has one half running 0->1 and two running 1->0, so one of them is
    // left over and needs a border twin. In the last case two run each way.
    const Case cases[] = {
        {"three facets on one edge", {{0, 1, 2}, {1, 0, 3}, {1, 0, 4}}},
        {"three facets on one edge, closed fan", {{0, 1, 2}, {1, 0, 3}, {1, 0, 4}, {0, 2, 3}}},
        {"four facets on one edge", {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}, {1, 0, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loose l = build_loose(grid(6), c.faces);
        Model& m = *l.model;
        EXPECT_TRUE(run_import_repair(m));
        // A pair must name its partner back. If two halves claimed the same twin, one of them
        // would fail here, and walks that step through pair could go round without closing.
        for (const Edge& e : m.edgelist) {
            ASSERT_NE(e.pair, nullptr);
            EXPECT_EQ(e.pair->pair, &e);
        }
        build_perimeter_loops(m);
        EXPECT_TRUE(check_consistency(m));
        reset_after_load(m);
        EXPECT_TRUE(check_consistency(m));
    }
}

TEST(ImportRepair, ZeroAreaFacetsGiveNoNaN) {
    struct Case {
        const char* name;
        std::vector<Vec3> pos;
        std::vector<std::vector<int>> faces;
    };
    // The coincident corners are two separate vertices at one place: an edge of zero length with
    // no repeated index. In the collinear triangle every edge has a length but the cross product
    // is zero, so there is no direction to normalise.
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
        run_import_repair(m);
        // Success is expected even where no facet has an area, and for a model without faces.
        EXPECT_TRUE(reset_after_load(m));
        EXPECT_TRUE(all_normals_finite(m));
        EXPECT_TRUE(check_consistency(m));
    }
}

TEST(ImportRepair, NonConvexPolygonIsCutInsideItsOutline) {
    // An L-shaped hexagon of area 3, listed from each of its corners (one of
    // them reflex): four triangles, all facing +z, inside the outline.
    const std::vector<Vec3> corners = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    for (int start = 0; start < 6; ++start) {
        SCOPED_TRACE(start);
        std::vector<int> face;
        // The same outline rotated, so the cut cannot rely on a lucky first corner. A plain fan
        // from corner 1 would contain 1, 3, 4, which is turned over, and its unsigned areas would
        // add up to 0.5 + 0.5 + 1 + 2 = 4 instead of 3.
        for (int k = 0; k < 6; ++k) face.push_back((start + k) % 6);
        Loose l = build_loose(corners, {face});
        Model& m = *l.model;
        run_import_repair(m);
        reset_after_load(m);
        ASSERT_EQ(m.facelist.size(), 4u);
        double area = 0;
        for (const Face& f : m.facelist) {
            EXPECT_EQ(loop_length(f.edge), 3);
            // Together with the area sum this rules out overlaps: a triangle turned over would
            // show a negative z here.
            EXPECT_GT(f.normal.z, 0.999);
            area += f.area;
            const Vec3 c = f.get_center(true);
            EXPECT_FALSE(c.x > 1 && c.y > 1) << "triangle over the notch";
        }
        EXPECT_NEAR(area, 3.0, 1e-12);
        EXPECT_TRUE(check_consistency(m));
    }
}

TEST(ResetAfterLoad, TriangulatesAndTakesTheRestState) {
    // A convex quad and a convex pentagon sharing the side 1-2.
    const std::vector<Vec3> pos = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                   {2, 0, 0}, {2.5, 0.5, 0}, {2, 1.2, 0}};
    // The side runs 1->2 in the quad and 2->1 as the closing side of the pentagon, so the two
    // faces pair along it.
    Loose l = build_loose(pos, {{0, 1, 2, 3}, {1, 4, 5, 6, 2}});
    Model& m = *l.model;
    run_import_repair(m);
    // Values other than those expected below, so that the checks show the reset has really written
    // them.
    m.uv.set_mode(0, 0.7);
    m.uv.factorised = true;
    EXPECT_TRUE(reset_after_load(m));

    EXPECT_EQ(m.facelist.size(), 5u);
    for (const Face& f : m.facelist) EXPECT_EQ(loop_length(f.edge), 3);
    int flat_halves = 0;
    for (const Edge& e : m.edgelist) {
        if (e.type == plm::edge_flat) {
            ++flat_halves;
            EXPECT_EQ(e.target_fold_angle, 0.0);
            EXPECT_FALSE(e.boundary);
        }
        // Exact equality is meant: the rest values are the current ones taken over, not computed a
        // second time.
        EXPECT_EQ(e.rest_length, e.length);
        EXPECT_EQ(e.cot_ref, e.cot);
    }
    // A polygon of n corners gets n - 3 diagonals, one for the quad and two for the pentagon, each
    // with two halves. The shared side 1-2 is a real edge and must not be among them.
    EXPECT_EQ(flat_halves, 2 * (1 + 2));
    EXPECT_EQ(m.uv.mode, 2);
    EXPECT_EQ(m.uv.blend, 0.0);
    EXPECT_EQ(m.uv.boundary_weight, 0.1);
    EXPECT_FALSE(m.uv.factorised);
    EXPECT_TRUE(check_consistency(m));
    EXPECT_FALSE(m.bbox.empty());

    // A second run (every load runs it twice) changes nothing.
    const size_t edges = m.edgelist.size();
    EXPECT_TRUE(reset_after_load(m));
    EXPECT_EQ(m.edgelist.size(), edges);
    EXPECT_EQ(m.facelist.size(), 5u);
}

TEST(ResetAfterLoad, FlipsAFlatDiagonalFoldedPastAQuarterTurn) {
    // A flat square read with its flat diagonal 0-2 marked as folded by more
    // than pi/2: the diagonal is replaced by 1-3.
    Loose l = build_loose(grid(4), {{0, 1, 2}, {0, 2, 3}});
    Model& m = *l.model;
    run_import_repair(m);
    Edge* diagonal = nullptr;
    // Border halves have no face, so the diagonal is the one edge that passes. Either half may be
    // the last found, as both are marked below. Every pair is set once the repair has run.
    for (Edge& e : m.edgelist)
        if (e.face && e.pair->face) diagonal = &e;
    ASSERT_NE(diagonal, nullptr);
    for (Edge* e : {diagonal, diagonal->pair}) {
        e->type = plm::edge_flat;
        e->fold_angle = pi;
    }
    reset_after_load(m);
    // Sets of end points without direction, so the two halves of an edge fall together into one
    // entry.
    std::set<std::set<const Vert*>> inner;
    for (const Edge& e : m.edgelist)
        if (e.face && e.pair->face) inner.insert({e.vert, e.pair->vert});
    EXPECT_EQ(inner, (std::set<std::set<const Vert*>>{{l.verts[1], l.verts[3]}}));
    EXPECT_TRUE(check_consistency(m));
}

}  // namespace
