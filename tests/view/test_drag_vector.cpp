// The drag of the Move tools: pointer increments in model units through the
// inverse of the view, axis locks and the falloff radius.
#include <gtest/gtest.h>

#include <cmath>

#include "core/constants.h"
#include "view/camera_gestures.h"
#include "view/drag_vector.h"
#include "view/view_matrices.h"

using namespace plm;
using V3 = vector3dT<double>;

namespace {

// The modelview of a canvas showing a box of extent 1, as setup_view builds it.
Mat4 modelview(ViewState& view, DiagramMode mode) {
    return setup_view_matrices(view, mode, 1.0, 500, 500).modelview;
}

void expect_near(const V3& a, const V3& b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(DragVector, ScreenIncrementInModelUnitsAlongTheViewAxes) {
    ViewState view;
    const Mat4 mv = modelview(view, DiagramMode::folded_form);
    const double d = view.eye.z - view.center.z;
    const double unit = 2 * std::tan(15 * pi / 180) * d / 500;  // model units per pixel
    expect_near(drag_vector(mv, view, 500, 10, 0, {}).v, {10 * unit, 0, 0}, 1e-12);
    // Window y runs down, model y up.
    expect_near(drag_vector(mv, view, 500, 0, 10, {}).v, {0, -10 * unit, 0}, 1e-12);

    ViewState turned;
    turned.azimuth = 90;
    const Mat4 mt = modelview(turned, DiagramMode::folded_form);
    expect_near(drag_vector(mt, turned, 500, 10, 0, {}).v, {0, -10 * unit, 0}, 1e-12);

    // Zoomed in, the same pixels are a shorter way.
    ViewState zoomed;
    zoomed.zoom = 2;
    const Mat4 mz = modelview(zoomed, DiagramMode::folded_form);
    expect_near(drag_vector(mz, zoomed, 500, 10, 0, {}).v, {5 * unit, 0, 0}, 1e-12);
}

TEST(DragVector, TiltedViewAndAxisLocks) {
    // Tilted by 90 degrees the screen's up is the model's z.
    ViewState view;
    view.tilt = 90;
    const Mat4 mv = modelview(view, DiagramMode::folded_form);
    const V3 free = drag_vector(mv, view, 500, 10, -10, {}).v;
    EXPECT_GT(free.z, 0);
    EXPECT_NEAR(free.y, 0, 1e-12);
    expect_near(drag_vector(mv, view, 500, 10, -10, {true, false, false}).v, {0, 0, free.z}, 1e-15);
    expect_near(drag_vector(mv, view, 500, 10, -10, {false, true, false}).v, {free.x, 0, 0}, 1e-15);

    const V3 v(1, 2, 3);
    struct Case {
        AxisKeys keys;
        V3 want;
    };
    const Case cases[] = {
        {{false, false, false}, {1, 2, 3}}, {{true, false, false}, {0, 0, 3}}, {{false, true, false}, {1, 0, 0}},
        {{false, false, true}, {0, 2, 0}},  {{true, true, false}, {0, 0, 3}},  {{false, true, true}, {1, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(lock_axis(v, c.keys), c.want);
}

TEST(DragVector, ZLockInAFlatDiagramLeavesNothingToDrag) {
    // A 2D diagram turns only about z: no screen motion has a z component.
    ViewState view;
    view.azimuth = 30;
    const Mat4 mv = modelview(view, DiagramMode::crease_pattern);
    EXPECT_NEAR(drag_vector(mv, view, 500, 7, 3, {true, false, false}).v.abs(), 0, 1e-15);
}

TEST(DragVector, SingularViewDragsByTheScreenValues) {
    ViewState view;
    Mat4 flat = Mat4::identity();
    flat(2, 2) = 0;
    flat(0, 0) = 0;
    const DragVector d = drag_vector(flat, view, 500, 10, 0, {});
    EXPECT_TRUE(d.singular);
    EXPECT_NEAR(d.v.x, 10 * pan_scale(view) / 500, 1e-15);
}

TEST(DragRadius, ByToolAndFollowingTheZoom) {
    const V3 v(3, 4, 0);
    EXPECT_EQ(drag_radius(ToolId::move, v, 2), 0);
    EXPECT_DOUBLE_EQ(drag_radius(ToolId::magnet_move, v, 2), 0.4);
    EXPECT_DOUBLE_EQ(drag_radius(ToolId::finger, v, 2), 1.0);
    ViewState one, notch;
    notch.zoom = 1.1;
    EXPECT_NEAR(drag_radius(ToolId::magnet_move, v, pan_scale(notch)),
                drag_radius(ToolId::magnet_move, v, pan_scale(one)) / 1.1, 1e-15);
}

}  // namespace
