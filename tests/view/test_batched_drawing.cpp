// The image drawn from arrays against the same diagram drawn element by
// element, as picking draws it (the canvas's reference drawing), read back
// from the back buffer. Lines of one width come out pixel for pixel the same;
// where lines of different widths meet at a vertex the arrays draw the wider
// first, so there the two images may differ and the comparison leaves a few
// pixels around every line end out.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "model/geometry.h"
#include "model/parts.h"
#include "tests/support/model_fixtures.h"
#include "tests/view/gl_test_harness.h"
#include "view/diagram_styles.h"

using namespace plm;
using plm::test::fresh_canvas;
using plm::test::TestHost;
using plm::test::Vec3;
using plm::test::vert_at;

namespace {

using Opt = ConstraintOptions;

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

Image draw(pliGLCanvas& c, bool element_by_element) {
    c.immediate_drawing = element_by_element;
    c.draw_frame();
    c.immediate_drawing = false;
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    Image im{vp[2], vp[3], std::vector<unsigned char>(static_cast<std::size_t>(3 * vp[2] * vp[3]))};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, vp[2], vp[3], GL_RGB, GL_UNSIGNED_BYTE, im.rgb.data());
    return im;
}

// Pixels (x, y down) that differ, leaving out those within `margin` of a point.
std::vector<std::array<int, 2>> differing(const Image& a, const Image& b, const std::vector<std::array<int, 2>>& ends,
                                          int margin, int shade_levels = 0) {
    std::vector<std::array<int, 2>> out;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const std::size_t k = 3 * static_cast<std::size_t>((a.height - 1 - y) * a.width + x);
            const bool same = std::equal(&a.rgb[k], &a.rgb[k] + 3, &b.rgb[k], [&](auto p, auto q) {
                return std::abs(int(p) - int(q)) <= shade_levels;
            });
            if (same) continue;
            const bool near_end = std::any_of(ends.begin(), ends.end(), [&](const std::array<int, 2>& p) {
                return std::abs(p[0] - x) <= margin && std::abs(p[1] - y) <= margin;
            });
            if (!near_end) out.push_back({x, y});
        }
    }
    return out;
}

int drawn_pixels(const Image& im) {
    int n = 0;
    for (std::size_t k = 0; k < im.rgb.size(); k += 3) n += !(im.rgb[k] == 255 && im.rgb[k + 1] == 255 && im.rgb[k + 2] == 255);
    return n;
}

// Where the lines of the diagram end, in window pixels.
std::vector<std::array<int, 2>> line_ends(pliGLCanvas& c, const Model& m) {
    std::vector<Vec3> points;
    switch (c.mode) {
        case DiagramMode::folded_form:
            for (const Vert& v : m.vertlist) points.push_back(v.pos);
            break;
        case DiagramMode::crease_pattern:
            for (const Edge& h : m.edgelist) points.push_back({h.p2d.x, h.p2d.y, 0});
            break;
        case DiagramMode::flat_layout:
            for (const Edge& h : m.edgelist) points.push_back({h.p2d_flat.x, h.p2d_flat.y, 0});
            break;
        case DiagramMode::uv_view:
            for (const Vert& v : m.vertlist) points.push_back({v.uv.x, v.uv.y, 0});
            break;
        case DiagramMode::force_diagram:
            for (const Edge& h : m.edgelist)
                if (const auto ends = force_edge_ends(h)) points.insert(points.end(), {ends->p1, ends->p2});
            break;
    }
    std::vector<std::array<int, 2>> out;
    for (const Vec3& p : points) out.push_back(plm::test::window_point(c, p));
    return out;
}

// A folded Miura-ori sheet with one of each mark: a selected crease, facet
// and vertex, a rigid crease, and its diagonals flat.
std::unique_ptr<Model> marked_sheet() {
    auto m = plm::test::miura_ori(3, 2, 0.7);
    Model& s = *m;
    std::vector<Edge*> creases;
    for (Edge& h : s.edgelist)
        if (h.type != edge_flat && !h.boundary && h.pair && !h.pair->boundary) creases.push_back(&h);
    EXPECT_GE(creases.size(), 10u);
    creases[0]->selected = creases[0]->pair->selected = 1;
    creases[6]->rigid = creases[6]->pair->rigid = true;
    s.facelist.front().selected = 1;
    vert_at(s, 4)->selected = 1;
    return m;
}

struct Case {
    std::string what;
    DiagramMode mode;
    std::function<void(TestHost&)> setup;
    // Whether every pixel must agree (one line width, or the flat layout's
    // multiplied layers, which come out the same in any order).
    bool exact;
};

TEST(BatchedDrawing, ArraysDrawWhatTheElementByElementDrawingDraws) {
    const std::vector<Case> cases = {
        {"folded, creases of one width", DiagramMode::folded_form,
         [](TestHost& h) {
             h.switches.show_flat_edges = false;
             h.switches.draw_rigid = false;
         },
         true},
        {"folded without facets: white strips under the creases", DiagramMode::folded_form,
         [](TestHost& h) {
             h.switches.show_flat_edges = false;
             h.switches.draw_rigid = false;
             h.switches.draw_facets = false;
         },
         true},
        {"folded, flat creases, rigid marks and selection", DiagramMode::folded_form,
         [](TestHost& h) { h.switches.tool = ToolId::select; }, false},
        {"folded, face signs", DiagramMode::folded_form,
         [](TestHost& h) {
             h.switches.draw_face_sign = true;
             h.switches.show_flat_edges = false;
         },
         false},
        {"crease pattern, shaded", DiagramMode::crease_pattern,
         [](TestHost& h) {
             h.conditions[Opt::develop] = true;
             h.switches.shade_cp = true;
         },
         false},
        {"flat layout", DiagramMode::flat_layout, [](TestHost& h) { h.conditions[Opt::flat] = true; }, true},
        {"force diagram", DiagramMode::force_diagram,
         [](TestHost& h) {
             h.conditions[Opt::shaky] = true;
             // Facet points at the centres, creases pulling a little.
             for (Face& f : h.model->facelist) f.dual_point = f.get_center(true);
             for (Edge& e : h.model->edgelist) e.force_density = 0.1;
         },
         false},
        {"uv view", DiagramMode::uv_view,
         [](TestHost& h) {
             for (Vert& v : h.model->vertlist) v.uv = Vec3(v.pos.x, v.pos.y, 0);
         },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestHost host;
        host.model = marked_sheet();
        k.setup(host);
        Model& m = *host.model;
        unfold_parts(m);
        update_bounding_boxes(m);
        pliGLCanvas& c = fresh_canvas(host);
        c.mode = k.mode;
        c.center_view(1);
        const Image arrays = draw(c, false);
        const Image reference = draw(c, true);
        EXPECT_GT(drawn_pixels(reference), 1000) << "the diagram is on the screen";
        // The arrays hold corner colours as floats: a shaded pixel may round one level apart.
        const auto diff = k.exact ? differing(arrays, reference, {}, 3)
                                  : differing(arrays, reference, line_ends(c, m), 3, 1);
        EXPECT_TRUE(diff.empty()) << diff.size() << " pixels differ, the first at " << diff.front()[0] << ", "
                                  << diff.front()[1];
    }
}

TEST(BatchedDrawing, RepeatCopiesShareTheArraysOfTheFrame) {
    TestHost host;
    host.model = plm::test::miura_ori(1, 1, 0.5);
    Model& m = *host.model;
    Model::Orient& o = m.orientlist.emplace_back();
    for (int i : {0, 1, 2}) o.verts.push_back(vert_at(m, i));
    for (int i : {0, 1, 2}) {
        const Vec3 p = vert_at(m, i)->pos + Vec3(0.5, 0.2, 0);
        o.verts.push_back(&m.refvertlist.emplace_back(p, p));
    }
    host.switches.show_flat_edges = false;
    host.switches.draw_aux = false;
    update_bounding_boxes(m);
    pliGLCanvas& c = fresh_canvas(host);
    c.view().zoom = 0.3;
    const Image arrays = draw(c, false);
    const Image reference = draw(c, true);
    EXPECT_GT(drawn_pixels(reference), 1000);
    EXPECT_TRUE(differing(arrays, reference, {}, 0).empty());
}

// The canvas keeps the arrays' storage from one frame to the next: what it
// draws must follow the model, whatever it drew before.
TEST(BatchedDrawing, EachFrameShowsTheModelAsItIsNow) {
    TestHost host;
    host.model = plm::test::miura_ori(4, 4, 0.6);
    host.switches.show_flat_edges = false;
    update_bounding_boxes(*host.model);
    pliGLCanvas& c = fresh_canvas(host);
    c.center_view(1);
    const Image large = draw(c, false);

    // A smaller sheet, moved and marked, in the same storage.
    host.model = plm::test::miura_ori(2, 1, 0.9);
    Model& m = *host.model;
    vert_at(m, 3)->pos += Vec3(0.1, -0.2, 0.3);
    update_all(m);
    m.facelist.back().selected = 1;
    update_bounding_boxes(m);
    const Image arrays = draw(c, false);
    const Image reference = draw(c, true);
    EXPECT_TRUE(differing(arrays, reference, {}, 0).empty());
    EXPECT_FALSE(differing(large, arrays, {}, 0).empty());
}

}  // namespace
