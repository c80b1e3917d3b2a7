// The folded form drawn on the virtual screen: pixels read back from the back
// buffer, primitives through GL feedback, and the name stack through GL
// selection.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/constants.h"
#include "model/geometry.h"
#include "model/numbering.h"
#include "tests/support/model_fixtures.h"
#include "tests/view/gl_test_harness.h"
#include "view/folded_corners.h"
#include "view/folded_form.h"

using namespace plm;
using plm::test::back_pixel;
using plm::test::fresh_canvas;
using plm::test::half_edge;
using plm::test::TestHost;
using plm::test::Vec3;
using plm::test::window_point;

namespace {

constexpr int tol = 3;  // of 255

// Expected colours may lie outside 0 to 1 once the specular term or a tint is added, so they are
// clamped as the frame buffer does. For example 0.25 becomes 64 and 0.75 becomes 191.
void expect_pixel(const std::array<int, 3>& got, const Rgb& want, const char* what) {
    auto channel = [](double c) { return static_cast<int>(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
    EXPECT_NEAR(got[0], channel(want.r), tol) << what;
    EXPECT_NEAR(got[1], channel(want.g), tol) << what;
    EXPECT_NEAR(got[2], channel(want.b), tol) << what;
}

// The flat-sheet corner colours of the front of f, averaged, as the image
// shows them at the centroid: the facet lighting adds a specular term of
// -0.2 (n.h)^0.2 with the light and the half vector along the view axis.
Rgb lit_centroid_colour(pliGLCanvas& canvas, const Face& f) {
    // Colours and light are taken from the canvas so that the prediction uses the same settings as
    // the drawing. The texture fields keep their defaults, as only the corner colours are read.
    CornerContext ctx;
    ctx.colors = canvas.shade_colors();
    ctx.light_dir = canvas.light_dir;
    const auto corners = facet_side_corners(f, true, ctx);
    Rgb mean;
    // Equal weights are right for a triangle, where interpolation at the centroid gives each
    // corner one third. For other polygons this mean need not match the drawn pixel.
    for (const auto& c : corners) mean = mean + c.color * (1.0 / static_cast<double>(corners.size()));
    // The viewport is that of the current GL context, so this function has to be called while the
    // canvas in question is the current one.
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    // The matrices are computed on a copy so that the canvas keeps its own view state.
    CanvasState copy = canvas;
    const Vec3 n = transform_direction(copy.view_matrices(*canvas.current_model(), vp[2], vp[3]).modelview, f.normal)
                       .normalized();
    // The guard also keeps a negative n.z away from pow, which gives no number for a negative base
    // with a fractional exponent. A facet seen square on has n.z = 1 and gets the full -0.2.
    const double specular = n.z > 0 ? -0.2 * std::pow(n.z, 0.2) : 0;
    return mean + Rgb{1, 1, 1} * specular;
}

Vec3 centroid(const Face& f) { return f.get_center(true); }

// A line 2 pixels wide may cover the rows on either side of its exact
// position: the pixel nearest in colour within 2 pixels of the point.
std::array<int, 3> closest_nearby(const std::array<int, 2>& at, const Rgb& want) {
    // The start value is far from any real colour, so the first pixel examined replaces it.
    std::array<int, 3> best{-1000, -1000, -1000};
    auto dist = [&](const std::array<int, 3>& p) {
        return std::abs(p[0] - want.r * 255) + std::abs(p[1] - want.g * 255) + std::abs(p[2] - want.b * 255);
    };
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy) {
            // The search covers 25 pixels. Callers still compare the winner with the wanted colour
            // within tol, so a wrong line colour is not hidden by the search.
            const auto p = back_pixel(at[0] + dx, at[1] + dy);
            if (dist(p) < dist(best)) best = p;
        }
    return best;
}

TEST(FoldedImage, FlatTriangleIsShadedAndTheRestIsBackground) {
    TestHost host;
    host.model = plm::test::build_model({{-0.5, -0.4, 0}, {0.5, -0.4, 0}, {0, 0.5, 0}}, {{0, 1, 2}});
    update_bounding_boxes(*host.model);
    pliGLCanvas& canvas = fresh_canvas(host);
    canvas.draw_frame();
    const Face& f = host.model->facelist.front();
    const auto c = window_point(canvas, centroid(f));
    const auto px = back_pixel(c[0], c[1]);
    // A white pixel would mean that nothing was drawn at the centroid, so this is checked before
    // the exact shade.
    EXPECT_NE(px, (std::array<int, 3>{255, 255, 255}));
    expect_pixel(px, lit_centroid_colour(canvas, f), "centroid");
    EXPECT_EQ(back_pixel(2, 2), (std::array<int, 3>{255, 255, 255}));
}

TEST(FoldedImage, FacetTurnedToTheLightIsLighter) {
    // A triangle about the origin in the plane normal to the light direction.
    TestHost host;
    // The canvas is made before the model because the triangle's plane is derived from the
    // canvas's light direction.
    pliGLCanvas& canvas = fresh_canvas(host);
    const Vec3 n = canvas.light_dir;
    // The cross product with the x axis gives a direction in the plane, provided the light does
    // not run along x. Then u, w and n form a right-handed frame, so corners at 0, 120 and 240
    // degrees run counter-clockwise about n and the facet's front faces the light.
    const Vec3 u = n.cross({1, 0, 0}).normalized();
    const Vec3 w = n.cross(u);
    const double r = 0.5;
    host.model = plm::test::build_model(
        {u * r, (u * -0.5 + w * 0.866) * r, (u * -0.5 - w * 0.866) * r}, {{0, 1, 2}});
    update_bounding_boxes(*host.model);
    const Face& f = host.model->facelist.front();
    // If the winding were reversed, the normal would point away from the light and the comparison
    // below would say nothing about a lit front.
    ASSERT_NEAR((f.normal - n).abs(), 0, 1e-12);
    canvas.draw_frame();
    const auto c = window_point(canvas, centroid(f));
    const Rgb want = lit_centroid_colour(canvas, f);
    expect_pixel(back_pixel(c[0], c[1]), want, "lit facet");

    TestHost flat_host;
    flat_host.model = plm::test::build_model({{-0.5, -0.4, 0}, {0.5, -0.4, 0}, {0, 0.5, 0}}, {{0, 1, 2}});
    update_bounding_boxes(*flat_host.model);
    pliGLCanvas& flat = fresh_canvas(flat_host);
    flat.draw_frame();
    const Face& g = flat_host.model->facelist.front();
    // The sums compare predicted colours; the lit facet's prediction was matched against its pixel
    // above. It was computed before the second canvas was made, while its own viewport was
    // current.
    EXPECT_GT(want.r + want.g + want.b, lit_centroid_colour(flat, g).r + lit_centroid_colour(flat, g).g +
                                            lit_centroid_colour(flat, g).b);
}

// The square is centred on the origin, so the diagonal passes through (0, 0, 0), the point at
// which the crease test samples it.
std::unique_ptr<Model> centred_square(int diagonal_type) {
    return plm::test::build_model({{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}},
                                  {{0, 1, 2}, {0, 2, 3}}, {{{0, 2}, diagonal_type}});
}

TEST(FoldedImage, CreasesShowTheirColours) {
    TestHost host;
    host.model = centred_square(edge_valley);
    update_bounding_boxes(*host.model);
    pliGLCanvas& canvas = fresh_canvas(host);
    canvas.draw_frame();
    const auto diag = window_point(canvas, {0, 0, 0});
    expect_pixel(closest_nearby(diag, {0.25, 0.25, 0.75}), {0.25, 0.25, 0.75}, "valley");
    // The point lies a little above the middle of the right side, away from the corners and from
    // the diagonal.
    const auto side = window_point(canvas, {0.5, 0.1, 0});
    expect_pixel(closest_nearby(side, {0, 0, 0}), {0, 0, 0}, "boundary");

    // Only one half of the pair is marked, and that is enough for the crease to show as selected.
    // The view has not changed, so the window point found earlier still holds.
    half_edge(*host.model, 0, 2)->selected = 1;
    canvas.draw_frame();
    expect_pixel(closest_nearby(diag, {1, 0.8, 0.8}), {1, 0.8, 0.8}, "selected");
}

TEST(FoldedImage, NearerFacetWinsWhateverTheOrder) {
    // Two parallel triangles over the origin; the far one is selected (tinted).
    const std::vector<Vec3> pos{{-0.5, -0.4, 0.3}, {0.5, -0.4, 0.3}, {0, 0.5, 0.3},
                                {-0.5, -0.4, 0}, {0.5, -0.4, 0}, {0, 0.5, 0}};
    // Both list orders are tried because with only one of them the near facet could win by being
    // drawn last, without any depth comparison.
    for (bool near_first : {true, false}) {
        TestHost host;
        host.model = plm::test::build_model(pos, near_first ? std::vector<std::vector<int>>{{0, 1, 2}, {3, 4, 5}}
                                                            : std::vector<std::vector<int>>{{3, 4, 5}, {0, 1, 2}});
        update_bounding_boxes(*host.model);
        // Without edges, no crease line can cover the sampled pixel, which is the centroid of the
        // near triangle: y = (-0.4 - 0.4 + 0.5) / 3 = -0.1.
        host.switches.draw_edges = false;
        for (Face& f : host.model->facelist)
            if (f.edge->vert->pos.z == 0) f.selected = 1;
        pliGLCanvas& canvas = fresh_canvas(host);
        canvas.draw_frame();
        const auto c = window_point(canvas, {0, -0.1, 0.3});
        const auto px = back_pixel(c[0], c[1]);
        // An untinted facet has equal red and green, while the selection tint pulls them apart.
        // Equal channels therefore show that the near, unselected facet is in front.
        EXPECT_NEAR(px[0], px[1], tol) << "near first " << near_first;  // untinted
    }
}

// Line segments of a GL_3D_COLOR feedback buffer: colour of the first vertex.
std::vector<Rgb> feedback_lines(const std::vector<float>& buffer, int size, int* points) {
    std::vector<Rgb> lines;
    // In this format a vertex takes seven floats: x, y, z and then red, green, blue, alpha.
    const int vertex = 7;
    for (int i = 0; i < size;) {
        const auto token = static_cast<GLenum>(buffer[static_cast<std::size_t>(i++)]);
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            // The index already stands past the token, on the first vertex, so its colour begins
            // three floats further on.
            lines.push_back({buffer[static_cast<std::size_t>(i + 3)], buffer[static_cast<std::size_t>(i + 4)],
                             buffer[static_cast<std::size_t>(i + 5)]});
            i += 2 * vertex;
        } else if (token == GL_POINT_TOKEN) {
            ++*points;
            i += vertex;
        } else if (token == GL_POLYGON_TOKEN) {
            // A polygon gives its vertex count first. A triangle therefore takes 1 + 3 * 7 = 22
            // floats after its token.
            i += 1 + static_cast<int>(buffer[static_cast<std::size_t>(i)]) * vertex;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 1;
        } else {
            // The length of an unknown record is not known either, so the rest of the buffer
            // cannot be read in step and the loop ends.
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
    }
    return lines;
}

TEST(FoldedPrimitives, WithoutFacetsEachCreaseHasAWhiteStripUnderIt) {
    TestHost host;
    host.model = plm::test::build_model({{-0.5, -0.4, 0}, {0.5, -0.4, 0}, {0, 0.5, 0}}, {{0, 1, 2}});
    update_bounding_boxes(*host.model);
    host.switches.draw_facets = false;
    pliGLCanvas& canvas = fresh_canvas(host);
    std::vector<float> buffer(4096);
    // GL requires the feedback buffer to be set before the mode is entered.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    // No frame has been drawn on this canvas, so the projection is reset here to give the diagram
    // a known matrix to start from.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    canvas.draw_diagram(host.model.get());
    // Leaving feedback mode returns the number of floats written, or a negative value if the
    // buffer was too small. The check for more than zero covers both an overflow and an empty
    // drawing.
    const int size = glRenderMode(GL_RENDER);
    ASSERT_GT(size, 0);
    int points = 0;
    const auto lines = feedback_lines(buffer, size, &points);
    ASSERT_EQ(lines.size(), 6u);
    // All white strips come before any of the creases. Three boundary edges therefore give three
    // white lines followed by three black ones, and an interleaved order would fail.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(lines[k], (Rgb{1, 1, 1})) << k;
    for (int k = 3; k < 6; ++k) EXPECT_EQ(lines[k], (Rgb{0, 0, 0})) << k;
    EXPECT_EQ(points, 0);  // plain vertices are not drawn in the image
}

struct Hit {
    std::vector<GLuint> names;
};

std::vector<Hit> select_all(pliGLCanvas& canvas) {
    std::vector<GLuint> buffer(4096);
    glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    canvas.draw_diagram(canvas.current_model());
    // The count is negative if the hit records overflow the buffer. The expectation then fails and
    // the loop below does not run.
    const int count = glRenderMode(GL_RENDER);
    EXPECT_GE(count, 0);
    std::vector<Hit> hits;
    std::size_t i = 0;
    for (int k = 0; k < count; ++k) {
        // A hit record holds the number of names, the nearest and farthest depth and then the
        // names, so the names start at i + 3. With two names a record takes five entries.
        const GLuint n = buffer[i];
        Hit h;
        h.names.assign(buffer.begin() + static_cast<std::ptrdiff_t>(i + 3),
                       buffer.begin() + static_cast<std::ptrdiff_t>(i + 3 + n));
        hits.push_back(h);
        i += 3 + n;
    }
    return hits;
}

// The whole name stack has to match, so a hit with an extra or a missing name is not counted.
int count_hits(const std::vector<Hit>& hits, std::vector<GLuint> names) {
    return static_cast<int>(std::count_if(hits.begin(), hits.end(), [&](const Hit& h) { return h.names == names; }));
}

// The first name gives the kind, 1 for vertices, 2 for edges, 3 for facets and 4 for overlays, and
// the second tells which one. An exact count of 1 catches both items left out and items named
// twice.
TEST(FoldedPicking, NamesOfFacetsEdgesVerticesAndTheCutPath) {
    TestHost host;
    host.model = centred_square(edge_flat);
    update_bounding_boxes(*host.model);
    // Hiding flat edges affects only the image: the flat diagonal must still turn up among the
    // hits.
    host.switches.show_flat_edges = false;
    Edge* diag = half_edge(*host.model, 0, 2);
    // The path holds both halves of the diagonal, yet it is expected as a single hit with the
    // placeholder as its second name.
    host.model->cutpath = {diag, diag->pair};
    pliGLCanvas& canvas = fresh_canvas(host);
    const auto hits = select_all(canvas);
    for (const Hit& h : hits) EXPECT_EQ(h.names.size(), 2u);

    EXPECT_EQ(count_hits(hits, {2, static_cast<GLuint>(diag->id)}), 1) << "flat crease is named for picking";
    for (const Face& f : host.model->facelist) EXPECT_EQ(count_hits(hits, {3, static_cast<GLuint>(f.id)}), 1);
    for (const Vert& v : host.model->vertlist) EXPECT_EQ(count_hits(hits, {1, static_cast<GLuint>(v.id)}), 1);
    EXPECT_EQ(count_hits(hits, {4, pick_placeholder}), 1);
    int edge_hits = 0;
    for (const Hit& h : hits) edge_hits += h.names[0] == 2;
    EXPECT_EQ(edge_hits, 5);  // four sides and the diagonal, one half each
}

// The glyph and the strip beneath it must share one name. If the strip were drawn under another
// name, a second overlay hit would appear or its id would differ from the group's.
TEST(FoldedPicking, EdgeGroupStripIsNamedByItsGroup) {
    TestHost host;
    host.model = centred_square(edge_valley);
    update_bounding_boxes(*host.model);
    Model::Edgegroup& g = host.model->equal_angle_groups.emplace_back();
    g.edges = {half_edge(*host.model, 0, 1), half_edge(*host.model, 2, 3)};
    // The ids are assigned after the group is added, since the group's id is what the hit is
    // compared with.
    assign_ids(*host.model);
    host.switches.draw_facets = false;  // the glyph gets a white strip
    pliGLCanvas& canvas = fresh_canvas(host);
    int overlay_hits = 0;
    for (const Hit& h : select_all(canvas)) {
        if (h.names[0] != 4) continue;
        ++overlay_hits;
        EXPECT_EQ(h.names[1], static_cast<GLuint>(g.id));
    }
    EXPECT_EQ(overlay_hits, 1);
}

// Drawing with a null model must return without touching model data, and it leaves the depth test
// disabled.
TEST(FoldedForm, WithoutModelOnlyTheStateIsSet) {
    TestHost host;
    pliGLCanvas& canvas = fresh_canvas(host);
    draw_folded_form(canvas, nullptr);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(FoldedForm, OverlaysAndTubesDrawWithoutErrors) {
    TestHost host;
    host.model = plm::test::miura_ori(2, 2, 0.6);
    Model& m = *host.model;
    update_bounding_boxes(m);
    m.stitchlist.emplace_back(plm::test::vert_at(m, 0), plm::test::vert_at(m, 8));
    Model::Edgegroup& g = m.equal_length_groups.emplace_back();
    g.edges = {half_edge(m, 0, 1), half_edge(m, 1, 2)};
    // A zero-length crease must not stop the tubes.
    half_edge(m, 3, 4)->vert->pos = half_edge(m, 3, 4)->pair->vert->pos;
    // The stitch and the group are both in place before the ids are given out. Both kinds of
    // overlay are named 4, so only distinct ids tell them apart in the counts below.
    assign_ids(m);
    host.conditions[ConstraintOptions::bending] = true;
    // The same model is drawn with thin creases and with tubes, each time on a new canvas, and the
    // overlays must be pickable in both.
    for (bool tubes : {false, true}) {
        host.switches.draw_tensegrity = tubes;
        pliGLCanvas& canvas = fresh_canvas(host);
        canvas.draw_frame();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const auto hits = select_all(canvas);
        EXPECT_EQ(count_hits(hits, {4, static_cast<GLuint>(g.id)}), 1);
        EXPECT_EQ(count_hits(hits, {4, static_cast<GLuint>(m.stitchlist.front().id)}), 1);
    }
}

}  // namespace
