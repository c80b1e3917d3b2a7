// Plicatize's vertex motifs: the counts of each motif on a closed and an open
// vertex, where the new vertices go, and the surfaces that used to break it
// (a closed vertex of one crease, normals that cancel, stitches of a first
// run, a pinched vertex).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/consistency.h"
#include "model/model.h"
#include "model/numbering.h"
#include "pattern/vertex_motifs.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/message_capture.h"
#include "tests/support/model_checks.h"
#include "tests/support/model_fixtures.h"
#include "tests/support/model_surfaces.h"

using namespace plm;
using namespace plm::test;

namespace {

using K = VertexPatternKind;

std::unique_ptr<Model> generated(const Sheet& sheet, K kind, double x = 0.8, bool stitch = false) {
    MessageCapture quiet;
    auto m = build_model(sheet);
    generate_vertex_pattern(*m, kind, x, stitch);
    return m;
}

// What every generated model must be: sound, all triangles, every position
// finite, every crease a mountain or a valley.
void expect_generated(Model& m, const std::string& what) {
    SCOPED_TRACE(what);
    expect_sound(m);
    EXPECT_TRUE(all_triangles(m));
    EXPECT_TRUE(positions_finite(m));
    for (const Edge& e : m.edgelist)
        if (e.face && e.pair->face) {
            EXPECT_TRUE(e.type <= edge_valley || e.type >= edge_flat) << e.type;
        }
}

struct Counts {
    K kind;
    size_t tetra_verts, tetra_tris, tetra_valleys;
    size_t fan_verts, fan_tris, fan_valleys;
};
const Counts counts[] = {
    {K::star, 16, 28, 12, 17, 20, 8},
    {K::curly_star, 28, 52, 36, 25, 36, 24},
    {K::twist, 24, 44, 24, 20, 26, 12},
    {K::truncated, 24, 44, 36, 24, 30, 20},
};

// Every order of the vertex list gives the same result.
const std::vector<std::vector<int>> tetra_orders = {{0, 1, 2, 3}, {3, 1, 0, 2}, {2, 3, 1, 0}};
const std::vector<std::vector<int>> fan_orders = {{0, 1, 2, 3, 4}, {4, 2, 0, 1, 3}, {1, 3, 4, 2, 0}};

TEST(VertexMotifs, CountsOnTheTetrahedronAndTheFanInAnyVertexOrder) {
    for (const Counts& c : counts) {
        const std::string kind(1, char(c.kind));
        for (const auto& order : tetra_orders) {
            const Sheet sheet = reordered(regular_tetrahedron_sheet(), order);
            auto m = generated(sheet, c.kind, 0.8, true);
            expect_generated(*m, "tetrahedron " + kind);
            EXPECT_EQ(m->vertlist.size(), c.tetra_verts) << kind;
            EXPECT_EQ(m->facelist.size(), c.tetra_tris) << kind;
            EXPECT_EQ(count_type(*m, edge_valley), c.tetra_valleys) << kind;
            EXPECT_EQ(m->stitchlist.size(), 8u) << kind;
            EXPECT_EQ(euler_characteristic(*m), 2) << kind;
            for (const Vec3& p : sheet.pos) EXPECT_EQ(vertices_at(*m, p), 0u) << kind;
        }
        for (const auto& order : fan_orders) {
            const Sheet sheet = reordered(crease_fan_sheet(), order);
            auto m = generated(sheet, c.kind, 0.8, true);
            expect_generated(*m, "fan " + kind);
            EXPECT_EQ(m->vertlist.size(), c.fan_verts) << kind;
            EXPECT_EQ(m->facelist.size(), c.fan_tris) << kind;
            EXPECT_EQ(count_type(*m, edge_valley), c.fan_valleys) << kind;
            // Three at the closed middle (one fewer than its creases), one per open end.
            EXPECT_EQ(m->stitchlist.size(), 7u) << kind;
            EXPECT_EQ(euler_characteristic(*m), 1) << kind;
            for (const Vec3& p : sheet.pos) EXPECT_EQ(vertices_at(*m, p), 0u) << kind;
        }
    }
}

TEST(VertexMotifs, StarCentresLieBelowByTheDepthAndSectorVerticesTowardTheFacetCentres) {
    auto m = generated(crease_fan_sheet(), K::star);
    // depth 0.8^2 * (2 - 0.8) / tan(pi / 4) along the unit normal, for the
    // middle (m = 4 creases) and each end (m = 2 * 1 + 2).
    const double depth = 0.8 * 0.8 * 1.2;
    for (const Vec3& p : crease_fan_sheet().pos) EXPECT_EQ(vertices_at(*m, Vec3(p.x, p.y, -depth), 1e-12), 1u);
    // The middle's corner in facet (0, 1, 2): 0.2 times its centre (1/3, 1/3, 0).
    EXPECT_EQ(vertices_at(*m, Vec3(1.0 / 15, 1.0 / 15, 0), 1e-12), 1u);

    // At x = 1 the sector vertices stay where the vertex was: four in the
    // middle, two at each end.
    auto whole = generated(crease_fan_sheet(), K::star, 1.0);
    expect_generated(*whole, "x = 1");
    EXPECT_EQ(vertices_at(*whole, Vec3(0, 0, 0), 1e-12), 4u);
    EXPECT_EQ(vertices_at(*whole, Vec3(1, 0, 0), 1e-12), 2u);
}

TEST(VertexMotifs, TheStarCentreMeetsTheFarEndsByValleysAndTheSectorsByMountains) {
    auto m = generated(crease_fan_sheet(), K::star);
    Vert* centre = nullptr;
    for (Vert& v : m->vertlist)
        if ((v.pos - Vec3(0, 0, -0.768)).abs() < 1e-12) centre = &v;
    ASSERT_NE(centre, nullptr);
    ASSERT_EQ(centre->edge.size(), 8u);
    for (const Edge* o : centre->edge) {
        // The far ends' corners lie in the plane, 0.2 of the way from the
        // far end to a facet centre; the middle's own corners nearer it.
        const bool far = o->vert->pos.abs() > 0.5;
        EXPECT_EQ(o->type, far ? edge_valley : edge_mountain) << o->vert->pos.x << " " << o->vert->pos.y;
    }
}

TEST(VertexMotifs, AClosedVertexOfOneCreaseIsKeptAndItsFarEndTucksOntoIt) {
    for (K kind : {K::star, K::curly_star, K::twist, K::truncated}) {
        MessageCapture quiet;
        auto m = build_model(single_crease_fan_sheet());
        const VertexReplacement r = generate_vertex_pattern(*m, kind, 0.8, true);
        const std::string what(1, char(kind));
        expect_generated(*m, what);
        EXPECT_EQ(r.single_crease, 1u) << what;
        EXPECT_EQ(r.replaced, 1u) << what;  // only the crease's far end
        EXPECT_EQ(vertices_at(*m, Vec3(0, 0, 0)), 1u) << what;
        EXPECT_EQ(vertices_at(*m, Vec3(1, 0, 0)), 0u) << what;
    }
}

TEST(VertexMotifs, NormalsThatCancelStillTurnTheInnerVertices) {
    for (K kind : {K::star, K::curly_star, K::twist, K::truncated}) {
        auto m = generated(folded_fan_sheet(), kind);
        expect_generated(*m, std::string(1, char(kind)));
    }
    // The star's centre of the middle then sits at the vertex itself.
    auto star = generated(folded_fan_sheet(), K::star);
    EXPECT_EQ(vertices_at(*star, Vec3(0, 0, 0), 1e-12), 1u);
}

TEST(VertexMotifs, ASecondStitchedRunDropsTheStitchesOfTheVerticesItReplaces) {
    for (K kind : {K::star, K::curly_star, K::twist, K::truncated}) {
        MessageCapture quiet;
        auto m = build_model(crease_fan_sheet());
        generate_vertex_pattern(*m, kind, 0.8, true);
        ASSERT_EQ(m->stitchlist.size(), 7u);
        // Every other record that can name a vertex the second run replaces.
        Vert* first = &m->vertlist.front();
        m->selected_verts.push_back(first);
        m->tags["kept"].verts.push_back(first);
        Orient& o = m->orientlist.emplace_back();
        o.verts.assign(6, first);
        m->motion_paths[first].vert = first;
        generate_vertex_pattern(*m, kind, 0.8, true);
        expect_generated(*m, std::string(1, char(kind)));
        // Every stitch and record names a vertex the model holds.
        EXPECT_TRUE(all_pointers_owned(*m));
        EXPECT_TRUE(m->selected_verts.empty());
        EXPECT_TRUE(m->tags["kept"].verts.empty());
        EXPECT_TRUE(m->orientlist.empty());
        EXPECT_TRUE(m->motion_paths.empty());
        EXPECT_FALSE(m->stitchlist.empty());
    }
}

TEST(VertexMotifs, ClosedVerticesOfTwoCreasesNeedNoMiddleFacet) {
    const std::vector<std::pair<std::string, Sheet>> sheets = {
        {"pillow", pillow_sheet()},
        {"opposite creases", two_crease_fan_sheet(true)},
        {"neighbouring creases", two_crease_fan_sheet(false)},
    };
    for (const auto& [name, sheet] : sheets)
        for (K kind : {K::star, K::curly_star, K::twist, K::truncated}) {
            auto m = generated(sheet, kind, 0.8, true);
            expect_generated(*m, name + " " + std::string(1, char(kind)));
            EXPECT_EQ(euler_characteristic(*m), name == "pillow" ? 2 : 1) << name;
        }
}

TEST(VertexMotifs, APinchedVertexIsKept) {
    MessageCapture quiet;
    auto m = build_model(pinched_squares_sheet());
    const VertexReplacement r = generate_vertex_pattern(*m, K::star, 0.8, false);
    expect_generated(*m, "pinched");
    EXPECT_EQ(r.pinched, 1u);
    EXPECT_EQ(vertices_at(*m, Vec3(1, 1, 0)), 1u);
}

TEST(VertexMotifs, PolygonsOfSeveralTrianglesShrinkAsOne) {
    // A Miura-ori sheet: parallelogram facets of two triangles joined by a
    // flat diagonal, sectors with a flat side inside.
    for (K kind : {K::star, K::curly_star, K::twist, K::truncated}) {
        MessageCapture quiet;
        auto m = miura_ori(3, 2, 0.6);
        const size_t facets = m->facelist.size();
        generate_vertex_pattern(*m, kind, 0.8, true);
        expect_generated(*m, std::string(1, char(kind)));
        EXPECT_EQ(euler_characteristic(*m), 1);
        EXPECT_GT(m->facelist.size(), facets);
    }
    // With x = 1 a star keeps every sector vertex on its vertex, so each
    // parallelogram keeps its corners: its two triangles stay as they were.
    MessageCapture quiet;
    auto before = miura_ori(3, 2, 0.6);
    auto m = miura_ori(3, 2, 0.6);
    generate_vertex_pattern(*m, K::star, 1.0, false);
    for (const Vert& v : before->vertlist) EXPECT_GE(vertices_at(*m, v.pos, 1e-12), 1u);
}

TEST(VertexMotifs, FacetsOfMoreCornersEndAsTrianglesToo) {
    for (K kind : {K::star, K::curly_star, K::twist, K::truncated}) {
        auto m = quad_cube();
        ASSERT_EQ(m->facelist.size(), 6u);
        ASSERT_FALSE(all_triangles(*m));
        {
            MessageCapture quiet;
            generate_vertex_pattern(*m, kind, 0.8, false);
        }
        expect_generated(*m, std::string(1, char(kind)));
        EXPECT_EQ(euler_characteristic(*m), 2);
        // Each shrunk quadrilateral is two triangles; no corner of the cube is left.
        for (int k = 0; k < 8; ++k) EXPECT_EQ(vertices_at(*m, quad_cube_corner(k)), 0u);
    }
}

TEST(VertexMotifs, ASheetWithoutCreasesOnlyTakesItsRestState) {
    MessageCapture quiet;
    auto m = flat_square_with_diagonal(edge_flat);
    for (Edge& e : m->edgelist) {
        e.rest_length = 7;
        e.target_fold_angle = 1;
    }
    const size_t verts = m->vertlist.size(), edges = m->edgelist.size(), faces = m->facelist.size();
    const VertexReplacement r = generate_vertex_pattern(*m, K::twist, 0.8, true);
    expect_generated(*m, "flat");
    EXPECT_EQ(r.replaced, 0u);
    EXPECT_EQ(m->vertlist.size(), verts);
    EXPECT_EQ(m->edgelist.size(), edges);
    EXPECT_EQ(m->facelist.size(), faces);
    EXPECT_TRUE(m->stitchlist.empty());
    for (const Edge& e : m->edgelist) {
        EXPECT_EQ(e.rest_length, e.length);
        EXPECT_EQ(e.target_fold_angle, target_fold_angle_of(e.type));
    }
}

TEST(VertexMotifs, AScaleOutsideZeroToOneIsRefused) {
    MessageCapture quiet;
    auto m = build_model(crease_fan_sheet());
    const size_t verts = m->vertlist.size();
    for (double x : {0.0, -0.5, 1.5, std::nan("")}) {
        ExpectAssert refused("0 < x <= 1");
        generate_vertex_pattern(*m, K::star, x, false);
    }
    EXPECT_EQ(m->vertlist.size(), verts);
}

}  // namespace
