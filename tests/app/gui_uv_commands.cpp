// The UV commands through the main frame's withdrawn items under X
// (xvfb-run): their dialogs answered by wxTEST_DIALOG, the history and the
// switches they leave, a refusal on the status line, and the UV view drawing
// the flattened map.
#include <gtest/gtest.h>

#include <wx/modalhook.h>
#include <wx/statusbr.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/command_handlers.h"
#include "app/main_frame.h"
#include "app/workspace.h"
#include "tests/app/gui_dialog_harness.h"
#include "tests/app/gui_harness.h"
#include "tests/support/model_fixtures.h"
#include "view/gl_canvas.h"

using namespace plm;
using plm::test::AnswerSliders;
using plm::test::frame;
using plm::test::model;
using plm::test::run;
using plm::test::ws;
using plm::test::Seen;
using Opt = ConstraintOptions;

namespace {

// A flat 5 by 5 grid of unit spacing, two counter-clockwise triangles per cell.
plm::test::Sheet grid_sheet() {
    plm::test::Sheet s;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) s.pos.push_back({double(i), double(j), 0});
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            // Vertices are numbered row by row, so cell (i, j) has its lower left corner at j * 5
            // + i. For cell (1, 2) that is 11, and its triangles are 11, 12, 17 and 11, 17, 16,
            // which share the rising diagonal 11 to 17.
            const int a = j * 5 + i;
            s.faces.push_back({a, a + 1, a + 6});
            s.faces.push_back({a, a + 6, a + 5});
        }
    return s;
}

// Each test starts with one snapshot of the grid, so the polyhedra counts below start from 1. A
// test that needs another surface calls use() again, which replaces the history instead of adding
// to it.
class UvFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        plm::test::refuse_unanswered_dialogs();
        frame().menu_commands = std::make_unique<FrameCommands>(frame());
        use(*plm::test::build_model(grid_sheet()));
    }

    static void use(const Model& m) {
        Workspace& w = ws();
        w.polyhedra.clear();
        w.polyhedra.emplace_back(m);
        // clear() has invalidated the old poly_current, so it must point at the new snapshot
        // before apply_constraints runs. The menus are synced last, so their check marks show the
        // reset switches and not those of the test before.
        w.poly_current = std::prev(w.polyhedra.end());
        w.constraint = default_condition_switches();
        w.apply_constraints();
        frame().sync_menus();
    }
};

TEST_F(UvFrameTest, ParameterizeOptimizeAndAGeneratorRunThroughTheirItems) {
    Seen seen;
    wxTEST_DIALOG(run("&Parameterize\tCtrl-D"), AnswerSliders(seen, {5}, wxID_OK));
    EXPECT_EQ(seen.title, "Parameterize");
    // The slider is recorded as the dialog opened, at 0, before the answer 5 is set. That 5 comes
    // back as a blend of 0.5 below.
    EXPECT_EQ(seen.sliders, std::vector<int>{0});
    EXPECT_EQ(ws().polyhedra.size(), 2u);
    EXPECT_EQ(model().uv.mode, boundary_original);
    EXPECT_EQ(model().uv.blend, 0.5);

    run("&Optimize_UV\tCtrl-O");
    EXPECT_EQ(model().uv.mode, boundary_keep_uv);
    // Optimizing changes the mode of the current snapshot without adding one, so the count stays
    // at 2.
    EXPECT_EQ(ws().polyhedra.size(), 2u);

    // Cancel does nothing.
    wxTEST_DIALOG(run("Gen &Ron Resch"), AnswerSliders(seen, {}, wxID_CANCEL));
    EXPECT_EQ(seen.title, "Generate Ron Resch Pattern");
    EXPECT_EQ(ws().polyhedra.size(), 2u);

    wxTEST_DIALOG(run("Gen &Miura-Ori\tCtrl-G"), AnswerSliders(seen, {}, wxID_OK));
    EXPECT_EQ(seen.title, "Generate Miura-Ori");
    EXPECT_EQ(seen.sliders, std::vector<int>{141});
    EXPECT_EQ(ws().polyhedra.size(), 3u);
    // The grid has only 32 facets, so more than 100 proves that the current model is the generated
    // pattern.
    EXPECT_GT(model().facelist.size(), 100u);
    EXPECT_TRUE(ws().constraint[Opt::develop]);
    EXPECT_TRUE(ws().constraint[Opt::flat]);
    EXPECT_TRUE(frame().menus.is_checked("&Developable"));
    EXPECT_TRUE(frame().menus.is_checked("&Flat-Foldable"));

    run("&Undo\tCtrl-Z");
    // The generator had turned this switch on. Undo must bring back the switches as well as the
    // shape, and the menu marks must follow without a sync_menus call from the test.
    EXPECT_FALSE(ws().constraint[Opt::develop]);
    EXPECT_TRUE(frame().menus.is_checked("NonDev"));
}

TEST_F(UvFrameTest, ARefusalIsShownOnTheStatusLine) {
    // A tetrahedron is closed, so it has no boundary to flatten from. The refusal comes only after
    // the dialog is answered with OK, and it must leave no snapshot behind.
    use(*plm::test::tetrahedron());
    Seen seen;
    wxTEST_DIALOG(run("Gen Voss Surf"), AnswerSliders(seen, {}, wxID_OK));
    EXPECT_EQ(seen.title, "Generate Voss Corrugation");
    EXPECT_EQ(ws().polyhedra.size(), 1u);
    EXPECT_EQ(frame().GetStatusBar()->GetStatusText(0).utf8_string(),
              "UV map: the surface has no boundary; cut it open first.");
}

TEST_F(UvFrameTest, TheUvViewDrawsTheFlattenedMap) {
    Seen seen;
    wxTEST_DIALOG(run("&Parameterize\tCtrl-D"), AnswerSliders(seen, {5}, wxID_OK));
    // The map is the grid about the origin: the corner vertex 0 at (-2, -2).
    EXPECT_NEAR(model().vertlist.front().uv.x, -2, 1e-9);

    pliGLCanvas& canvas = *frame().canvas_uv;
    canvas.SetSize(0, 0, 200, 200);
    canvas.Show();
    plm::test::settle();
    ASSERT_TRUE(canvas.IsShownOnScreen());
    canvas.center_view(1);
    ASSERT_TRUE(canvas.make_current());
    // OpenGL counts in physical pixels and wxWidgets in logical units. At a content scale of 2 the
    // 200 wide canvas is 400 pixels wide.
    const wxSize size = canvas.GetClientSize() * canvas.GetContentScaleFactor();
    glViewport(0, 0, size.x, size.y);
    canvas.draw_frame();
    const auto pixel = [&](int x, int y) {
        std::array<unsigned char, 3> rgb{};
        // The frame is read where it was drawn, so draw_frame must leave the picture in the back
        // buffer; after a swap its content would be undefined.
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    };
    // The middle of the map is a grid vertex. The unequal offsets 3 and 7 move the sample off that
    // vertex, off the grid lines through it and off the diagonal, on which x equals y.
    const auto corner = pixel(1, 1), centre = pixel(size.x / 2 + 3, size.y / 2 + 7);
    canvas.Hide();
    // Around the map the background; inside it a facet's colour.
    EXPECT_NE(centre, corner);
}

}  // namespace
