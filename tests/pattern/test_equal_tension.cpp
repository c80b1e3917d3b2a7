// Tensegritize's truncation and equal-tension groups: counts on a closed and
// an open vertex, where the new vertices go, the groups of each rule, and
// the surfaces that used to break it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/model.h"
#include "pattern/equal_tension.h"
#include "tests/support/message_capture.h"
#include "tests/support/model_checks.h"
#include "tests/support/model_fixtures.h"
#include "tests/support/model_surfaces.h"

using namespace plm;
using namespace plm::test;

namespace {

using Mode = EqualTensionMode;

// The console text is only what the truncation itself printed; messages from building the model
// are kept out of it.
struct Outcome {
    std::unique_ptr<Model> model;
    std::string console;
};

Outcome truncated(const Sheet& sheet, Mode mode) {
    Outcome r;
    {
        // The inner block ends this capture before the next one begins, so the two never overlap
        // and the building messages are dropped.
        MessageCapture quiet;
        r.model = build_model(sheet);
    }
    MessageCapture console;
    set_equal_tension(*r.model, mode);
    r.console = console.text();
    return r;
}

// Holds for every rule and for each sheet it is given, so the callers add only the counts that are
// particular to their case.
void expect_truncated(Model& m, const std::string& what) {
    SCOPED_TRACE(what);
    expect_sound(m);
    EXPECT_TRUE(all_triangles(m));
    EXPECT_TRUE(positions_finite(m));
    // The rest state of the new shape; crease forces cleared; the conditions built.
    for (const Edge& e : m.edgelist) {
        // Exact equality is intended: the rest length has to be the new length itself, not a value
        // computed separately.
        EXPECT_EQ(e.rest_length, e.length);
        // The comparison leans on the order of the edge types: only those up to and including
        // edge_flat must have lost their force.
        if (e.type <= edge_flat) {
            EXPECT_EQ(e.force_density, 0.0);
        }
    }
    // The size is one whatever number of groups the rule made, and also when it made none.
    EXPECT_EQ(m.constraintlist.size(), 1u);
}

std::vector<size_t> group_sizes(const Model& m) {
    std::vector<size_t> sizes;
    for (const Edgegroup& g : m.eqten_groups) sizes.push_back(g.edges.size());
    return sizes;
}

// The counts agree with each other. Three new vertices at each of 4 corners give 12. The facets
// are 4 old ones, 4 corner triangles and 6 gaps along the old edges split in two, 20 in all. The
// 24 mountains and 6 valleys make 30 edges, and 12 - 30 + 20 = 2, as on any closed sphere-like
// surface.
TEST(EqualTension, EveryRuleTruncatesTheTetrahedronAlike) {
    struct Case {
        Mode mode;
        std::string line;
        size_t groups, members;
    };
    const Case cases[] = {
        {Mode::none, "", 0, 0},
        {Mode::edge_based, "6 eqten groups\n", 6, 4},
        {Mode::face_based, "8 eqten groups\n", 8, 3},
        {Mode::star_loop, "8 eqten groups\n", 8, 3},
    };
    for (const Case& c : cases) {
        const std::string what(1, char(c.mode));
        // The second order renumbers the vertices, so a result that depended on which vertex is
        // handled first would differ between the two runs.
        for (const auto& order : {std::vector<int>{0, 1, 2, 3}, std::vector<int>{2, 0, 3, 1}}) {
            Outcome r = truncated(reordered(regular_tetrahedron_sheet(), order), c.mode);
            expect_truncated(*r.model, what);
            EXPECT_EQ(r.model->vertlist.size(), 12u) << what;
            EXPECT_EQ(r.model->facelist.size(), 20u) << what;
            EXPECT_EQ(count_type(*r.model, edge_mountain), 24u) << what;
            EXPECT_EQ(count_type(*r.model, edge_valley), 6u) << what;
            EXPECT_EQ(r.console, c.line) << what;
            // With parentheses this is a vector of c.groups entries, all equal to c.members; for
            // Mode::none it is empty.
            EXPECT_EQ(group_sizes(*r.model), std::vector<size_t>(c.groups, c.members)) << what;
        }
    }
}

TEST(EqualTension, StarLoopsCollectTheEdgesLeadingIntoEachMountainPolygon) {
    Outcome r = truncated(regular_tetrahedron_sheet(), Mode::star_loop);
    for (const Edgegroup& g : r.model->eqten_groups) {
        // Three distinct mountain edges, no two of them halves of one edge.
        ASSERT_EQ(g.edges.size(), 3u);
        for (const Edge* e : g.edges) EXPECT_EQ(e->type, edge_mountain);
        // A group holds pointers to half-edges, so the two halves of one edge would count as two
        // members and still pass the size check above.
        for (const Edge* a : g.edges)
            for (const Edge* b : g.edges)
                if (a != b) {
                    EXPECT_NE(a->pair, b);
                }
    }
}

// An open sheet has Euler characteristic 1 instead of 2: with 12 vertices and 14 facets that means
// 25 edges. The edge rule finds one group for each of the four creases, while the facet rule finds
// only the polygon around the middle, since the border vertices are not surrounded by facets.
TEST(EqualTension, TheFanKeepsItsBorderAndGroupsItsMiddle) {
    Outcome e = truncated(crease_fan_sheet(), Mode::edge_based);
    expect_truncated(*e.model, "e");
    EXPECT_EQ(e.model->vertlist.size(), 12u);
    EXPECT_EQ(e.model->facelist.size(), 14u);
    EXPECT_EQ(count_type(*e.model, edge_valley), 4u);
    EXPECT_EQ(euler_characteristic(*e.model), 1);
    EXPECT_EQ(e.console, "4 eqten groups\n");

    Outcome f = truncated(crease_fan_sheet(), Mode::face_based);
    EXPECT_EQ(f.console, "1 eqten groups\n");
    EXPECT_EQ(group_sizes(*f.model), std::vector<size_t>{4});  // the middle's quadrilateral

    // The middle's vertex in facet (0, 1, 2): the middle turned by -45
    // degrees about +z through the midpoint of the crease to (1, 0, 0).
    const double r2 = std::sqrt(2.0) / 4;
    // The middle lies 0.5 from the midpoint (0.5, 0, 0). Turning the offset (-0.5, 0, 0) by -45
    // degrees gives (-0.354, 0.354, 0), so the new vertex is at about (0.146, 0.354, 0). A turn
    // the other way would put it at a negative y.
    EXPECT_EQ(vertices_at(*f.model, Vec3(0.5 - r2, r2, 0), 1e-12), 1u);
}

TEST(EqualTension, EveryNewVertexLiesAsFarFromItsEdgesMiddleAsTheVertexItReplaces) {
    // Each new vertex turns a vertex about an axis through the midpoint of
    // one of its edges: it lies on the sphere over that edge.
    for (const Sheet& sheet : {crease_fan_sheet(), regular_tetrahedron_sheet()}) {
        Outcome r = truncated(sheet, Mode::none);
        std::vector<std::pair<Vec3, double>> spheres;
        for (const auto& f : sheet.faces)
            for (size_t k = 0; k < f.size(); ++k) {
                // The modulo closes the facet's loop from its last corner to its first. An edge
                // shared by two facets enters the list twice, which does no harm.
                const Vec3 a = sheet.pos[size_t(f[k])], b = sheet.pos[size_t(f[(k + 1) % f.size()])];
                spheres.push_back({(a + b) * 0.5, (a - b).abs() / 2});
            }
        for (const Vert& v : r.model->vertlist) {
            bool on_one = false;
            // One matching sphere is enough. A vertex that was kept passes too, because an edge's
            // end lies half its length from the midpoint.
            for (const auto& [centre, radius] : spheres) on_one = on_one || std::fabs((v.pos - centre).abs() - radius) < 1e-12;
            EXPECT_TRUE(on_one) << v.pos.x << " " << v.pos.y << " " << v.pos.z;
        }
    }
}

TEST(EqualTension, GroupsAlreadyThereStayAndAreCounted) {
    Outcome r;
    {
        MessageCapture quiet;
        r.model = build_model(regular_tetrahedron_sheet());
    }
    Model& m = *r.model;
    // Two groups of two half-edges are made by hand before the truncation. The printed number is
    // the total in the model, 2 + 8 = 10, not the number the call added.
    for (int k = 0; k < 2; ++k) {
        Edgegroup& g = m.eqten_groups.emplace_back();
        g.edges = {&*std::next(m.edgelist.begin(), 2 * k), &*std::next(m.edgelist.begin(), 2 * k + 1)};
    }
    MessageCapture console;
    set_equal_tension(m, Mode::face_based);
    EXPECT_EQ(console.text(), "10 eqten groups\n");
    EXPECT_EQ(m.eqten_groups.size(), 10u);
    expect_sound(m);
}

TEST(EqualTension, FoldedFlatAndSingleCreaseSurfacesStaySound) {
    for (Mode mode : {Mode::none, Mode::edge_based, Mode::face_based, Mode::star_loop}) {
        const std::string what(1, char(mode));
        // Opposite normals at the folded crease: the facet's normal is the axis.
        Outcome folded = truncated(folded_fan_sheet(), mode);
        // Two opposite unit normals add up to zero, so an axis taken from their sum has no
        // direction and normalising it would give NaN. The finiteness check in expect_truncated is
        // what would catch that.
        expect_truncated(*folded.model, "folded " + what);

        // The middle keeps its one crease; the far end's triangle meets it as a valley.
        Outcome single = truncated(single_crease_fan_sheet(), mode);
        expect_truncated(*single.model, "single " + what);
        EXPECT_EQ(vertices_at(*single.model, Vec3(0, 0, 0)), 1u);
        EXPECT_EQ(count_type(*single.model, edge_valley), 1u) << what;
    }
}

// One new vertex per crease leaves only two around such a vertex, and a polygon of two corners
// encloses no area. Every rule has to cope with the absent polygon, including those that build
// groups from it.
TEST(EqualTension, ClosedVerticesOfTwoCreasesNeedNoMiddlePolygon) {
    for (const Sheet& sheet : {pillow_sheet(), two_crease_fan_sheet(true), two_crease_fan_sheet(false)})
        for (Mode mode : {Mode::none, Mode::edge_based, Mode::face_based, Mode::star_loop}) {
            Outcome r = truncated(sheet, mode);
            expect_truncated(*r.model, std::string(1, char(mode)));
        }
}

TEST(EqualTension, FacetsOfMoreCornersEndAsTrianglesToo) {
    for (Mode mode : {Mode::none, Mode::edge_based, Mode::face_based, Mode::star_loop}) {
        const std::string what(1, char(mode));
        auto m = quad_cube();
        // The test means something only if the input has facets of more than three corners, so
        // this is settled before the call.
        ASSERT_FALSE(all_triangles(*m));
        {
            MessageCapture quiet;
            set_equal_tension(*m, mode);
        }
        expect_truncated(*m, what);
        // Three new vertices per corner, none of the corners left.
        EXPECT_EQ(m->vertlist.size(), 24u) << what;
        EXPECT_EQ(euler_characteristic(*m), 2) << what;
        // Counting 24 vertices does not show where they are; this rules out that an old corner
        // survived or that a turned vertex landed on one.
        for (int k = 0; k < 8; ++k) EXPECT_EQ(vertices_at(*m, quad_cube_corner(k)), 0u) << what;
    }
}

TEST(EqualTension, ASurfaceWithoutCreasesKeepsItsVerticesAndGroupsNothing) {
    // Mode::none is left out because it prints nothing at all, whereas the other rules report a
    // total even when it is zero.
    for (Mode mode : {Mode::edge_based, Mode::face_based, Mode::star_loop}) {
        Outcome r = truncated(square_with_diagonal_sheet(0, edge_flat), mode);
        expect_truncated(*r.model, std::string(1, char(mode)));
        EXPECT_EQ(r.model->vertlist.size(), 4u);
        EXPECT_TRUE(r.model->eqten_groups.empty());
        EXPECT_EQ(r.console, "0 eqten groups\n");
    }
}

}  // namespace
