// The SVG drawing of a view: the exact document, the lines by crease type,
// the gradient geometry against the linear function it follows, and the
// cases that must never write a number that is not one.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "files/svg_export.h"
#include "model/halfedge_walk.h"
#include "tests/support/message_capture.h"
#include "tests/support/model_fixtures.h"
#include "tests/support/svg_checks.h"

using namespace plm;
using plm::test::Vec3;

namespace {

// Sets the viewport alone. The matrices keep their defaults, which the tests below count on being
// identity.
SvgCamera identity_camera(double width, double height) {
    SvgCamera cam;
    cam.viewport = {0, 0, width, height};
    return cam;
}

// The value is captured by copy, since the returned style outlives this call. The callback ignores
// its edge, so all corners of a facet get the same grey.
SvgStyle constant_grey(double value, bool show_flat_edges = true) {
    return {[value](const Edge&, bool) { return value; }, show_flat_edges};
}

// The capture lasts until the return, which keeps the export's messages out of the test output.
// Tests that check those messages call svg_document directly under a capture of their own.
std::string document(const Model& m, const SvgCamera& cam, const SvgStyle& style) {
    test::MessageCapture console;
    return svg_document(m, cam, style);
}

std::unique_ptr<Model> quiet_folded_square(double fold) {
    test::MessageCapture console;
    return test::folded_square(fold);
}

std::unique_ptr<Model> quiet_model(const std::vector<Vec3>& pos, const std::vector<std::vector<int>>& faces,
                                   const test::CreaseTypes& types = {}) {
    test::MessageCapture console;
    return test::build_model(pos, faces, types);
}

TEST(SvgDocument, ModelWithoutFacetsIsTheHeadAlone) {
    Model m;
    // The head is compared byte for byte: sizes carry six decimals, and the defs element is there
    // even with no gradient to hold.
    const std::string expected =
        "<?xml version=\"1.0\" encoding =\"UTF-8\" standalone=\"no\"?>\n"
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\"\n"
        " \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
        "<svg width=\"1024.000000\" height=\"768.000000\" version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\">\n"
        "    <defs/>\n"
        "</svg>\n";
    test::MessageCapture console;
    EXPECT_EQ(svg_document(m, identity_camera(1024, 768), constant_grey(1)), expected);
    // The count of reordered facets is reported even when there is nothing to sort.
    EXPECT_EQ(console.text(), " 0 facets reordered\n");
}

TEST(SvgDocument, OneTriangleWithIdentityMatrices) {
    // With identity matrices a vertex (x, y, z) lands at ((x + 1) 100, (1 - y) 50)
    // in a 200 by 100 viewport.
    struct Case {
        bool reversed;  // clockwise in xy: the normal points to -z, toward the viewer
        const char* id;
    };
    for (const Case c : {Case{false, "b_face_7"}, Case{true, "t_face_7"}}) {
        SCOPED_TRACE(c.id);
        const std::vector<Vec3> pos{{-0.5, -0.5, 0.1}, {0.5, -0.25, 0.2}, {0, 0.5, 0.3}};
        // Swapping the last two corners turns the normal round. Both branches name
        // std::vector<int> because a conditional expression cannot choose between bare braced
        // lists.
        auto m = quiet_model(pos, {c.reversed ? std::vector<int>{0, 2, 1} : std::vector<int>{0, 1, 2}});
        Face& f = m->facelist.front();
        f.id = 7;
        // Corner greys by vertex: 0.6, 0.8, 0.7; the darkest is vertex 0.
        const SvgStyle style{[&](const Edge& h, bool) {
                                 const Vert* v = h.vert;
                                 return v == test::vert_at(*m, 0) ? 0.6 : v == test::vert_at(*m, 1) ? 0.8 : 0.7;
                             },
                             true};
        test::ParsedSvg p(document(*m, identity_camera(200, 100), style));
        // The expected screen position, worked out apart from the exporter. Vertex 0 at (-0.5,
        // -0.5) gives (50, 75), with y growing downward.
        auto screen = [](const Vec3& v) { return vector2dT{(v.x + 1) * 100, (1 - v.y) * 50}; };

        const auto gradients = p.all("linearGradient");
        ASSERT_EQ(gradients.size(), 1u);
        EXPECT_STREQ(gradients[0]->Attribute("id"), c.id);
        EXPECT_STREQ(gradients[0]->Attribute("gradientUnits"), "userSpaceOnUse");
        // The gradient line starts at the darkest corner, here (50, 75).
        EXPECT_DOUBLE_EQ(test::svg_number(gradients[0]->Attribute("x1")), screen(pos[0]).x);
        EXPECT_DOUBLE_EQ(test::svg_number(gradients[0]->Attribute("y1")), screen(pos[0]).y);
        const auto stops = p.all("stop");
        ASSERT_EQ(stops.size(), 2u);
        EXPECT_STREQ(stops[0]->Attribute("offset"), "0");
        // A grey is scaled by 256 and cut to a whole number: 0.6 gives 153.6, so 153, and 0.8
        // gives 204.8, so 204.
        EXPECT_STREQ(stops[0]->Attribute("stop-color"), "rgb(153,153,153)");
        EXPECT_STREQ(stops[1]->Attribute("offset"), "1");
        EXPECT_STREQ(stops[1]->Attribute("stop-color"), "rgb(204,204,204)");

        const auto polygons = p.all("polygon");
        ASSERT_EQ(polygons.size(), 1u);
        EXPECT_EQ(polygons[0]->Attribute("fill"), "url(#" + std::string(c.id) + ")");
        EXPECT_STREQ(polygons[0]->Attribute("stroke"), "none");
        std::string points;
        // The polygon lists the corners in loop order from the vertex of f.edge, each pair
        // followed by a space, the last one included.
        for (const Edge* h : walk::loop_of(f.edge, 8)) {
            char pair[64];
            const vector2dT s = screen(h->vert->pos);
            std::snprintf(pair, sizeof pair, "%f,%f ", s.x, s.y);
            points += pair;
        }
        EXPECT_EQ(polygons[0]->Attribute("points"), points);

        const auto lines = p.all("line");
        ASSERT_EQ(lines.size(), 3u);
        const auto loop = walk::loop_of(f.edge, 8);
        for (std::size_t i = 0; i < 3; ++i) {
            // A halfedge holds its head vertex, so its tail is the vertex of the edge before it in
            // the loop: (i + 2) % 3 is 2 for i = 0.
            const vector2dT head = screen(loop[i]->vert->pos), tail = screen(loop[(i + 2) % 3]->vert->pos);
            EXPECT_DOUBLE_EQ(test::svg_number(lines[i]->Attribute("x1")), head.x);
            EXPECT_DOUBLE_EQ(test::svg_number(lines[i]->Attribute("y1")), head.y);
            EXPECT_DOUBLE_EQ(test::svg_number(lines[i]->Attribute("x2")), tail.x);
            EXPECT_DOUBLE_EQ(test::svg_number(lines[i]->Attribute("y2")), tail.y);
            EXPECT_STREQ(lines[i]->Attribute("stroke-linecap"), "round");
            EXPECT_STREQ(lines[i]->Attribute("stroke"), "black");
            // A lone triangle has only boundary edges, so all three lines take the boundary style.
            EXPECT_STREQ(lines[i]->Attribute("stroke-width"), "3");
        }
    }
}

TEST(SvgDocument, SharedEdgeLineByCreaseType) {
    struct Case {
        int type;
        bool show_flat_edges;
        const char* stroke;  // null: no line
        const char* width;
    };
    // Type 9 stands for a value outside the known crease types and falls back to a thin black
    // line. Flat edges are the one type here that is tried with the flag both ways, and they
    // vanish when it is off.
    const Case cases[] = {
        {edge_mountain, true, "black", "2"},
        {edge_valley, true, "black", "1"},
        {edge_supp_mountain, true, "plum", "2"},
        {edge_supp_valley, true, "cornflowerblue", "1"},
        {edge_flat, false, nullptr, nullptr},
        {edge_flat, true, "lightgrey", "0.5"},
        {edge_unassigned, true, "dimgrey", "0.5"},
        {9, true, "black", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " flat edges " << c.show_flat_edges);
        // The unit square split along its diagonal 0-2, at (100, 50) and (200, 0).
        auto m = quiet_model({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}},
                             {{{0, 2}, c.type == 9 ? edge_valley : c.type}});
        // The model is built with a valley on the diagonal, and the type is overwritten
        // afterwards. Both halfedges of the diagonal are changed, so the result does not depend on
        // which one the exporter reads.
        if (c.type == 9)
            for (Edge& e : m->edgelist)
                if (!e.boundary) e.type = 9;
        test::ParsedSvg p(document(*m, identity_camera(200, 100), constant_grey(0.9, c.show_flat_edges)));
        const auto groups = p.all("g");
        ASSERT_EQ(groups.size(), 2u);
        std::vector<const tinyxml2::XMLElement*> diagonal[2];
        // Groups come in painting order, as SVG paints later elements over earlier ones. The
        // shared edge has to be in the second group, where the polygon of the other facet cannot
        // cover it.
        for (int k = 0; k < 2; ++k) {
            int boundary_lines = 0;
            for (const tinyxml2::XMLElement* line : test::svg_elements(groups[static_cast<std::size_t>(k)], "line")) {
                const double x1 = test::svg_number(line->Attribute("x1")), x2 = test::svg_number(line->Attribute("x2"));
                const double y1 = test::svg_number(line->Attribute("y1")), y2 = test::svg_number(line->Attribute("y2"));
                // Taking the smaller and larger coordinate makes the test independent of the
                // line's direction. Exact comparison works because 100, 200, 0 and 50 survive
                // being written as text.
                const bool on_diagonal = std::min(x1, x2) == 100 && std::max(x1, x2) == 200 &&
                                         std::min(y1, y2) == 0 && std::max(y1, y2) == 50;
                if (on_diagonal) {
                    diagonal[k].push_back(line);
                } else {
                    ++boundary_lines;
                    EXPECT_STREQ(line->Attribute("stroke"), "black");
                    EXPECT_STREQ(line->Attribute("stroke-width"), "3");
                }
            }
            // Each triangle owns two of the four sides of the square.
            EXPECT_EQ(boundary_lines, 2);
        }
        EXPECT_TRUE(diagonal[0].empty());
        if (!c.stroke) {
            EXPECT_TRUE(diagonal[1].empty());
            // With no line expected there is no element to read, so the checks below must be
            // skipped.
            continue;
        }
        ASSERT_EQ(diagonal[1].size(), 1u);
        EXPECT_STREQ(diagonal[1][0]->Attribute("stroke"), c.stroke);
        EXPECT_STREQ(diagonal[1][0]->Attribute("stroke-width"), c.width);
    }
}

TEST(SvgGradientGeometry, WorkedCases) {
    struct Case {
        std::vector<vector2dT> points;
        std::vector<double> values;
        vector2dT start, end;
        int low_level, high_level;
    };
    const std::vector<vector2dT> corner{{0, 0}, {10, 0}, {0, 10}};
    // In the first case the value grows by 0.01 per unit of x and 0.02 per unit of y. Going from
    // 0.5 to 0.7 along that direction takes 0.2 / 0.0005 = 400 times (0.01, 0.02), which ends at
    // (4, 8). The end need not be a corner, though the value there equals that of the lightest
    // corner.
    const Case cases[] = {
        {corner, {0.5, 0.6, 0.7}, {0, 0}, {4, 8}, 128, 179},
        // Equal values: from corner 0 to the lightest by the tie order, corner 1.
        {corner, {0.8, 0.8, 0.8}, {0, 0}, {10, 0}, 204, 204},
        // The lightest tie between corners 0 and 2 goes to 0.
        {corner, {0.9, 0.5, 0.9}, {10, 0}, {0, 0}, 128, 230},
        {corner, {1.0, 1.0, 1.0}, {0, 0}, {10, 0}, 256, 256},
        // Two corners: from the darker to the lighter.
        {{{3, 4}, {7, 1}}, {0.7, 0.6}, {7, 1}, {3, 4}, 153, 179},
        // Corners in one line on screen: no plane to follow, so to the lightest.
        {{{0, 0}, {5, 5}, {10, 10}}, {0.6, 0.5, 0.7}, {5, 5}, {10, 10}, 128, 179},
        {{{0, 0}, {0, 0}, {10, 10}}, {0.6, 0.5, 0.7}, {0, 0}, {10, 10}, 128, 179},
        {{{2, 2}, {2, 2}, {2, 2}}, {0.6, 0.5, 0.7}, {2, 2}, {2, 2}, 128, 179},
    };
    for (const Case& c : cases) {
        // The side that faces the viewer must not change the line or its greys.
        for (bool front : {true, false}) {
            const SvgGradient g = facet_gradient(c.points, c.values, front);
            EXPECT_NEAR(g.start.x, c.start.x, 1e-12);
            EXPECT_NEAR(g.start.y, c.start.y, 1e-12);
            EXPECT_NEAR(g.end.x, c.end.x, 1e-12);
            EXPECT_NEAR(g.end.y, c.end.y, 1e-12);
            EXPECT_EQ(grey_level(g.low), c.low_level);
            EXPECT_EQ(grey_level(g.high), c.high_level);
        }
    }
}

TEST(SvgGradientGeometry, FollowsTheLinearFunctionOfTheCorners) {
    // The value that grows linearly across the triangle is the low value at
    // the start and the high value at the end, and the gradient line is
    // perpendicular to its level lines.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> coord(-50, 50), value(0.495, 1);
    // The generator has a fixed seed, so a failing trial comes back on the next run.
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<vector2dT> p{{coord(rng), coord(rng)}, {coord(rng), coord(rng)}, {coord(rng), coord(rng)}};
        const std::vector<double> v{value(rng), value(rng), value(rng)};
        const vector2dT e1 = p[1] - p[0], e2 = p[2] - p[0];
        const double det = e1.cross(e2);
        // The determinant is twice the signed area. Slivers are skipped because dividing by a tiny
        // determinant would magnify rounding beyond the tolerances below.
        if (std::abs(det) < 1) continue;
        // f(x) = v0 + grad . (x - p0), grad solving grad . e1 = v1 - v0, grad . e2 = v2 - v0.
        const double d1 = v[1] - v[0], d2 = v[2] - v[0];
        // Cramer's rule for the two equations. With e1 = (10, 0), e2 = (0, 10), d1 = 0.1 and d2 =
        // 0.2 the determinant is 100 and the gradient (0.01, 0.02).
        const vector2dT grad{(d1 * e2.y - d2 * e1.y) / det, (e1.x * d2 - e2.x * d1) / det};
        auto f = [&](const vector2dT& x) { return v[0] + grad.dot(x - p[0]); };
        const SvgGradient g = facet_gradient(p, v, trial % 2 == 0);
        EXPECT_NEAR(f(g.start), *std::min_element(v.begin(), v.end()), 1e-9);
        EXPECT_NEAR(f(g.end), *std::max_element(v.begin(), v.end()), 1e-9);
        // A zero cross product means the line runs along the gradient. The tolerance grows with
        // both lengths, as the rounding error does, and the added 1 keeps it above zero for very
        // short vectors.
        EXPECT_NEAR((g.end - g.start).cross(grad), 0, 1e-9 * (1 + (g.end - g.start).abs() * grad.abs()));
    }
}

TEST(SvgNumbers, SameTextAsPrintfInTheCLocale) {
    // Among the values, 1e-7 shrinks to "0.000000" in the fixed form but survives in the general
    // one, and -0.0 keeps its sign in both.
    for (double v : {0.0, 0.1, 0.5, 3.0, -2.25, 1024.0, 512.0000000001, 1e-7, 123456789.125, -0.0}) {
        char fixed[64], general[64];
        std::snprintf(fixed, sizeof fixed, "%f", v);
        std::snprintf(general, sizeof general, "%.17g", v);
        EXPECT_EQ(svg_fixed(v), fixed);
        EXPECT_EQ(svg_general(v), general);
    }
    // Seventeen significant digits are enough to read back the same double. The literal pins the
    // format without relying on snprintf.
    EXPECT_EQ(svg_general(0.1), "0.10000000000000001");
}

TEST(SvgNumbers, DocumentIgnoresTheNumericLocale) {
    auto m = quiet_folded_square(2.0);
    const SvgCamera cam = identity_camera(333, 222);
    const std::string c_text = document(*m, cam, constant_grey(0.75));
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    // This locale writes a decimal comma, which would break the numbers of an SVG. When the call
    // fails the locale stays as it was, so skipping here needs no restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 not installed";
    const std::string german_text = document(*m, cam, constant_grey(0.75));
    // Restored before the checks, so that the tests that follow run in the locale they expect.
    std::setlocale(LC_NUMERIC, old.c_str());
    EXPECT_EQ(german_text, c_text);
    // Makes sure the compared text does hold a number with a decimal point.
    EXPECT_NE(c_text.find("333.000000"), std::string::npos);
}

TEST(SvgFaults, CollinearScreenCornersWriteOnlyNumbers) {
    // The triangle stands edge-on: all three corners land on x = 100.
    auto m = quiet_model({{0, -0.5, 0}, {0, 0.5, 0.5}, {0, 0, 1}}, {{0, 1, 2}});
    const std::string text = document(*m, identity_camera(200, 100), constant_grey(0.7));
    test::expect_svg_numbers_finite(text);
    // Values differing by corner too.
    const SvgStyle graded{[&](const Edge& h, bool) { return 0.5 + 0.1 * h.vert->pos.z; }, true};
    test::expect_svg_numbers_finite(document(*m, identity_camera(200, 100), graded));
}

// A triangle and, beside it, a facet of two corners (as the import repair
// keeps from a face "f 1 2 2"), linked by hand.
std::unique_ptr<Model> triangle_and_two_corner_facet() {
    auto m = quiet_model({{-0.8, -0.5, 0}, {-0.2, -0.5, 0}, {-0.5, 0.5, 0}}, {{0, 1, 2}});
    // The addresses of p, q, f and the edges are kept while more elements are appended, so this
    // relies on lists that do not move their elements as they grow.
    Vert* p = &m->vertlist.emplace_back(Vec3{0.2, 0, 0}, Vec3{0.2, 0, 0});
    Vert* q = &m->vertlist.emplace_back(Vec3{0.8, 0.3, 0}, Vec3{0.8, 0.3, 0});
    Face* f = &m->facelist.emplace_back();
    // The id, with the normal toward +z, gives the name b_face_9 by which the test below finds
    // this facet.
    f->id = 9;
    f->normal = {0, 0, 1};
    Edge* e[4];
    for (Edge*& h : e) {
        h = &m->edgelist.emplace_back();
        // All four count as boundary, including the two that run round the facet.
        h->boundary = true;
    }
    // e0: p -> q and e1: q -> p around the facet; e2, e3 their pairs on the boundary.
    e[0]->vert = q, e[1]->vert = p, e[2]->vert = p, e[3]->vert = q;
    e[0]->face = e[1]->face = f;
    // In a loop of two edges the next and the previous edge are the same one.
    e[0]->next = e[0]->prev = e[1];
    e[1]->next = e[1]->prev = e[0];
    e[2]->next = e[2]->prev = e[3];
    e[3]->next = e[3]->prev = e[2];
    // Paired halfedges run in opposite directions: e0 has its head at q and e2 at p.
    e[0]->pair = e[2], e[2]->pair = e[0];
    e[1]->pair = e[3], e[3]->pair = e[1];
    f->edge = e[0];
    return m;
}

TEST(SvgFaults, FacetOfTwoCornersIsDrawnFromTheCornersThereAre) {
    auto m = triangle_and_two_corner_facet();
    const std::string text = document(*m, identity_camera(200, 100), constant_grey(0.8));
    test::expect_svg_numbers_finite(text);
    test::ParsedSvg p(text);
    ASSERT_EQ(p.all("g").size(), 2u);
    bool found = false;
    for (const tinyxml2::XMLElement* g : p.all("g")) {
        const tinyxml2::XMLElement* polygon = g->FirstChildElement("polygon");
        // Passes over the triangle's group. The flag found then proves that the other facet was
        // drawn at all.
        if (std::string(polygon->Attribute("fill")) != "url(#b_face_9)") continue;
        found = true;
        // The loop starts at e0, whose head is q: (0.8, 0.3) lands at (180, 35), then p at (0.2,
        // 0) lands at (120, 50).
        EXPECT_STREQ(polygon->Attribute("points"), "180.000000,35.000000 120.000000,50.000000 ");
        EXPECT_EQ(test::svg_elements(g, "line").size(), 2u);
    }
    EXPECT_TRUE(found);
}

TEST(SvgFaults, FacetsReachingBehindTheEyeAreLeftOut) {
    // w = -z, the eye at the origin looking down -z. A corner at z = 0 lies in
    // the eye's plane (no screen point); one at z = 1 behind the eye would
    // land mirrored on the screen.
    SvgCamera cam = identity_camera(200, 200);
    // The matrix is stored by columns, so these two entries belong to its bottom row: clearing 15
    // removes the constant 1 from w, and -1 at 11 makes w = -z.
    cam.projection[15] = 0;
    cam.projection[11] = -1;
    // Positions are repeated so that the three facets share no vertices. The first has a corner
    // with w = 0, the second one with w = -1, and the third has w = 2 throughout.
    auto m = quiet_model({{0, 0, 0}, {1, 0, -1}, {0, 1, -1},
                          {0, 0, 1}, {1, 0, -1}, {0, 1, -1},
                          {-1, 0, -2}, {-2, 0, -2}, {-1, -1, -2}},
                         {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
    test::MessageCapture console;
    const std::string text = svg_document(*m, cam, constant_grey(0.9));
    test::expect_svg_numbers_finite(text);
    const test::ParsedSvg parsed(text);
    const auto polygons = parsed.all("polygon");
    ASSERT_EQ(polygons.size(), 1u);
    // The facet at z = -2: (-1, 0), (-2, 0), (-1, -1) over w = 2.
    const std::string points = polygons[0]->Attribute("points");
    // Corners are looked up one by one, so the test does not fix where the loop starts. (-1, -1)
    // over 2 is (-0.5, -0.5), which lands at (50, 150) in the 200 by 200 viewport.
    for (const char* corner : {"50.000000,100.000000 ", "0.000000,100.000000 ", "50.000000,150.000000 "})
        EXPECT_NE(points.find(corner), std::string::npos) << points;
    EXPECT_NE(console.text().find("2 facets not drawn"), std::string::npos) << console.text();
}

// The process id keeps test runs going on at the same time from writing to the same file. The
// caller has to remove the file.
std::string temp_path(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("plm_svg_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

TEST(SvgWrite, WritesTheDocument) {
    auto m = quiet_folded_square(1.0);
    const std::string path = temp_path("square.svg");
    const SvgCamera cam = identity_camera(640, 480);
    test::MessageCapture console;
    ASSERT_TRUE(write_svg(*m, path, cam, constant_grey(0.9)));
    // Binary mode keeps line endings as written, so the comparison is byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    // The document is produced a second time for this, so the check also needs the export to give
    // the same text for the same model, camera and style.
    EXPECT_EQ(s.str(), svg_document(*m, cam, constant_grey(0.9)));
    std::filesystem::remove(path);
}

TEST(SvgWrite, FailureIsReportedWithThePath) {
    auto m = quiet_folded_square(1.0);
    // The two paths fail at different stages: a missing folder stops the file from being opened,
    // while /dev/full on Linux opens normally and refuses the data with a no-space error. The
    // second is caught only if the result of writing is checked as well.
    for (const std::string& path : {std::string("/nonexistent-folder-of-plm/x.svg"), std::string("/dev/full")}) {
        // The device does not exist on every platform, and without it the path would no longer
        // test a failed write.
        if (path == "/dev/full" && !std::filesystem::exists(path)) continue;
        SCOPED_TRACE(path);
        test::MessageCapture console;
        EXPECT_FALSE(write_svg(*m, path, identity_camera(100, 100), constant_grey(0.9)));
        // Only the text up to the colon is compared, as the reason after it differs between the
        // two failures.
        EXPECT_NE(console.text().find("could not write file " + path + ": "), std::string::npos)
            << console.text();
    }
}

}  // namespace
