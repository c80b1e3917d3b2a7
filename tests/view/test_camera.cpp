// Camera maths against closed forms: the projection frames 0.6 of the extent
// at the look-at depth, near and far map to the ends of the depth range, the
// alignment snaps to the standard views, centring and the published rotation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <limits>

#include "core/constants.h"
#include "tests/support/model_fixtures.h"
#include "view/canvas_state.h"
#include "view/mat4.h"
#include "view/view_matrices.h"

using namespace plm;
using plm::test::Vec3;

namespace {

// Starts from the empty box and grows it by both corners. Passing the same point twice gives a box
// of zero size.
BoundingBox box_of(Vec3 lo, Vec3 hi) {
    BoundingBox b;
    expand_bbox(b, lo);
    expand_bbox(b, hi);
    return b;
}

// Normalised device coordinates, after the division by w: the visible frame runs from -1 to 1 in x
// and y, and depth from -1 at the near plane to 1 at the far plane.
Vec3 ndc(const ViewMatrices& vm, const Vec3& p) {
    return transform_point(vm.projection * vm.modelview, p);
}

// Checks each entry, since an infinity or NaN anywhere in the matrix would spoil the points it
// transforms.
bool finite(const Mat4& m) {
    for (double x : m.m)
        if (!std::isfinite(x)) return false;
    return true;
}

// For extent 2 the half height is 0.6 * 2 = 1.2. The eye distance 4.47846 is 1.2 / tan 15 degrees,
// which means a vertical field of 30 degrees. The near plane lies at a fifth of that distance,
// 0.895692, and the far plane 8, or four extents, beyond it. setup_view_matrices writes the
// distance back into the view, so v.eye.z is read after the call.
TEST(ViewMatrices, PerspectiveFramesTheExtentBetweenNearAndFar) {
    ViewState v;
    const ViewMatrices vm = setup_view_matrices(v, DiagramMode::folded_form, 2.0, 400, 400);
    EXPECT_NEAR(v.eye.z, 4.47846, 1e-5);
    EXPECT_NEAR(vm.z_near, 0.895692, 1e-6);
    EXPECT_NEAR(vm.z_far, 12.47846, 1e-5);
    // At the look-at depth the half height of the frame is 0.6 * extent.
    EXPECT_NEAR(ndc(vm, {0, 1.2, 0}).y, 1.0, 1e-12);
    EXPECT_NEAR(ndc(vm, {1.2, 0, 0}).x, 1.0, 1e-12);
    // The camera looks down -z, so a point at depth d in front of it has z = eye.z - d.
    EXPECT_NEAR(ndc(vm, {0, 0, v.eye.z - vm.z_near}).z, -1.0, 1e-12);
    EXPECT_NEAR(ndc(vm, {0, 0, v.eye.z - vm.z_far}).z, 1.0, 1e-9);
}

// At zoom 2 the half height is 1.2 / 2 = 0.6, and the 2:1 viewport makes the half width 1.2, so
// the point (1.2, 0.6) lies in the corner of the frame.
TEST(ViewMatrices, AspectZoomAndOrthographic) {
    ViewState v;
    v.zoom = 2;
    const ViewMatrices wide = setup_view_matrices(v, DiagramMode::folded_form, 2.0, 800, 400);
    // Twice as wide: x spans twice the height; zoom 2 halves both.
    EXPECT_NEAR(ndc(wide, {1.2, 0.6, 0}).x, 1.0, 1e-12);
    EXPECT_NEAR(ndc(wide, {1.2, 0.6, 0}).y, 1.0, 1e-12);

    ViewState o;
    o.perspective = false;
    o.orthographic = true;
    const ViewMatrices ortho = setup_view_matrices(o, DiagramMode::folded_form, 2.0, 800, 400);
    // Without perspective, depth must not change where a point lands. At zoom 1 the corner is
    // (2.4, 1.2) for each of the three z values.
    for (double z : {-1.0, 0.0, 1.0}) {
        const Vec3 p = ndc(ortho, {2.4, 1.2, z});
        EXPECT_NEAR(p.x, 1.0, 1e-12);
        EXPECT_NEAR(p.y, 1.0, 1e-12);
    }

    // With both projection flags off, the projection is left as the identity.
    ViewState neither;
    neither.perspective = false;
    const ViewMatrices plain = setup_view_matrices(neither, DiagramMode::folded_form, 2.0, 800, 400);
    EXPECT_EQ(plain.projection.m, Mat4::identity().m);
}

// Both views share azimuth 30, so the tilt is the only difference between the matrices. They must
// be exactly equal in the 2D modes and differ in the 3D ones.
TEST(ViewMatrices, TiltTurnsOnlyTheThreeDimensionalModes) {
    for (DiagramMode mode : {DiagramMode::crease_pattern, DiagramMode::flat_layout, DiagramMode::uv_view,
                             DiagramMode::folded_form, DiagramMode::force_diagram}) {
        ViewState flat, tilted;
        flat.azimuth = tilted.azimuth = 30;
        tilted.tilt = 60;
        const Mat4 a = setup_view_matrices(flat, mode, 2, 100, 100).modelview;
        const Mat4 b = setup_view_matrices(tilted, mode, 2, 100, 100).modelview;
        EXPECT_EQ(a.m == b.m, !is_3d_mode(mode)) << static_cast<int>(mode);
    }
}

// Fixes the sign and axis of both angles. Directions are used instead of points so that the
// camera's translation does not enter the result.
TEST(ViewMatrices, RotationsTurnTheModelAsSeen) {
    ViewState v;
    v.azimuth = 90;
    const ViewMatrices vm = setup_view_matrices(v, DiagramMode::folded_form, 2, 100, 100);
    // Azimuth 90 turns the model's x axis onto the screen's y axis.
    const Vec3 x_axis = transform_direction(vm.modelview, {1, 0, 0});
    EXPECT_NEAR(x_axis.x, 0, 1e-12);
    EXPECT_NEAR(x_axis.y, 1, 1e-12);

    ViewState t;
    t.tilt = 90;
    const ViewMatrices tm = setup_view_matrices(t, DiagramMode::folded_form, 2, 100, 100);
    // Tilt about -x by 90 turns the model's y axis away from the viewer.
    const Vec3 y_axis = transform_direction(tm.modelview, {0, 1, 0});
    EXPECT_NEAR(y_axis.z, -1, 1e-12);
}

// The two views are otherwise equal and not turned, so a shift of 1 along x appears unchanged as
// the difference between the images of the origin.
TEST(ViewMatrices, ExtraMatrixOnlyInTheFoldedForm) {
    const Mat4 shift = translation_matrix({1, 0, 0});
    for (DiagramMode mode : {DiagramMode::folded_form, DiagramMode::force_diagram, DiagramMode::crease_pattern}) {
        ViewState a, b;
        const Mat4 plain = setup_view_matrices(a, mode, 2, 100, 100).modelview;
        const Mat4 moved = setup_view_matrices(b, mode, 2, 100, 100, &shift).modelview;
        const double dx = transform_point(moved, {0, 0, 0}).x - transform_point(plain, {0, 0, 0}).x;
        EXPECT_NEAR(dx, mode == DiagramMode::folded_form ? 1 : 0, 1e-12);
    }
}

// Each box has an unusable size: the empty one overflows below zero, the point has size 0, the
// broken one gives NaN and the huge one overflows to infinity. All of them must yield extent 1,
// because the extent sets the eye distance and the depth range.
TEST(ViewMatrices, DegenerateBoxesFallBackToAUnitExtent) {
    const double big = std::numeric_limits<double>::max();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const BoundingBox empty;  // no points: +-largest double
    const BoundingBox point = box_of({1, 2, 3}, {1, 2, 3});
    BoundingBox broken;
    broken.min = {0, 0, 0};
    broken.max = {nan, nan, nan};
    const BoundingBox huge = box_of({-big, 0, 0}, {big, 0, 0});
    // The cast gives all four pointers one type. The braced list could not be deduced otherwise,
    // as broken is the only box that is not const.
    for (const BoundingBox* b : {&empty, &point, static_cast<const BoundingBox*>(&broken), &huge}) {
        EXPECT_EQ(view_extent(*b), 1.0);
        ViewState v;
        // The 0 by 0 viewport also checks that the aspect ratio does not become 0 / 0.
        const ViewMatrices vm = setup_view_matrices(v, DiagramMode::folded_form, view_extent(*b), 0, 0);
        EXPECT_TRUE(std::isfinite(v.eye.z));
        EXPECT_LT(vm.z_near, vm.z_far);
        EXPECT_TRUE(finite(vm.projection));
        EXPECT_TRUE(finite(vm.modelview));
    }
    // For a usable box the extent is its longest side, here 3 of 1, 3 and 2.
    EXPECT_EQ(view_extent(box_of({0, 0, 0}, {1, 3, 2})), 3.0);
}

// Each box has a different length, from 1 to 5, so a mode that picks the wrong box shows up as a
// wrong extent.
TEST(ViewMatrices, ModeSelectsItsBox) {
    Model m;
    m.bbox = box_of({0, 0, 0}, {1, 0, 0});
    m.bbox_cp = box_of({0, 0, 0}, {2, 0, 0});
    m.bbox_flat = box_of({0, 0, 0}, {3, 0, 0});
    m.bbox_uv = box_of({0, 0, 0}, {4, 0, 0});
    m.bbox_face = box_of({0, 0, 0}, {5, 0, 0});
    const std::pair<DiagramMode, double> table[] = {
        {DiagramMode::folded_form, 1}, {DiagramMode::crease_pattern, 2}, {DiagramMode::flat_layout, 3},
        {DiagramMode::uv_view, 4},     {DiagramMode::force_diagram, 5}};
    for (const auto& [mode, extent] : table) EXPECT_EQ(view_extent(mode_box(m, mode)), extent);
}

// Azimuth goes to the nearest multiple of 45, with halves rounded up: 22.4 gives 0, and 22.5 gives
// 45. Tilt then goes to the nearest candidate for that azimuth: at azimuth 0 a tilt of 70 is 25
// from 45 but 20 from 90, so it becomes 90. A tilt of 200 ends at 180.
TEST(AlignView, SnapsAzimuthAndTilt) {
    const double any = 17;
    struct Case {
        double azimuth, tilt, want_azimuth, want_tilt;
    };
    // About 35.2644 degrees, the angle between the diagonal of a cube and its base. At the
    // diagonal azimuths, tilts of 90 - b and 90 + b therefore look along such a diagonal.
    const double b = std::atan2(1.0, std::sqrt(2.0)) * 180 / pi;
    const Case cases[] = {
        {22.4, any, 0, 0},
        {22.5, any, 45, 0},
        {-30, any, -45, 0},       // floor, not truncation
        {45, 60, 45, 90 - b},     // 54.7356
        {0, 22.5, 0, 0},          // a tie keeps the earlier candidate
        {0, 70, 0, 90},
        {-45, 130, -45, 90 + b},  // odd k below zero is diagonal too
        {90, 200, 90, 180},
    };
    for (const Case& c : cases) {
        CanvasState s;
        s.view().azimuth = c.azimuth;
        s.view().tilt = c.tilt;
        s.align_view();
        // Aligning pushes one new view onto the history, which starts with a single entry, so the
        // earlier view is kept.
        EXPECT_EQ(s.history.size(), 2u);
        EXPECT_DOUBLE_EQ(s.view().azimuth, c.want_azimuth) << c.azimuth;
        EXPECT_NEAR(s.view().tilt, c.want_tilt, 1e-12) << c.azimuth << " " << c.tilt;
        // The bases must follow the snapped angles and not stay at those from before.
        EXPECT_EQ(s.view().azimuth_base, s.view().azimuth);
        EXPECT_EQ(s.view().tilt_base, s.view().tilt);
    }
    EXPECT_NEAR(90 - b, 54.7356, 1e-4);
}

// With blend 0 not even a history entry is added, unlike a call with blend 1 and no model.
TEST(CenterView, BlendZeroDoesNothing) {
    auto model = plm::test::flat_square_with_diagonal();
    CanvasState s;
    s.center_view(model.get(), 0);
    EXPECT_EQ(s.history.size(), 1u);
    EXPECT_EQ(s.view().center, Vec3(0, 0, 0));
}

// The box runs from (2, 4) to (4, 6), so its middle is (3, 5). The eye moves to the same x and y
// and keeps its z of 3.
TEST(CenterView, TwoDimensionalCanvasMovesCenterAndEye) {
    auto model = plm::test::build_model({{2, 4, 0}, {4, 4, 0}, {4, 6, 0}}, {{0, 1, 2}});
    CanvasState s;
    s.mode = DiagramMode::uv_view;  // uv starts at the positions
    s.view().eye = {7, 7, 3};
    s.center_view(model.get(), 1);
    EXPECT_EQ(s.history.size(), 2u);
    EXPECT_EQ(s.view().center, Vec3(3, 5, 0));
    EXPECT_EQ(s.view().eye, Vec3(3, 5, 3));
}

// The eye keeps its offset of 3 above the centre: the centre rises to z = 1, so the eye ends at z
// = 4.
TEST(CenterView, FoldedCanvasMovesTheCameraWithTheCentre) {
    auto model = plm::test::build_model({{2, 4, 1}, {4, 4, 1}, {4, 6, 1}}, {{0, 1, 2}});
    CanvasState s;
    s.center_view(model.get(), 1);
    EXPECT_EQ(s.view().center, Vec3(3, 5, 1));
    // Straight above the centre, as it was above the old one: not turned.
    EXPECT_EQ(s.view().eye, Vec3(3, 5, 4));

    // Blend 0.5 goes half of the way from the old centre (0, 0, 0) to (3, 5, 1), and the eye moves
    // by the same amount.
    CanvasState half;
    half.center_view(model.get(), 0.5);
    EXPECT_EQ(half.view().center, Vec3(1.5, 2.5, 0.5));
    EXPECT_EQ(half.view().eye, Vec3(1.5, 2.5, 3.5));
}

// Turned by a drag, the model's box centre still lands in the middle of the
// frame: the centre is taken where the turn puts it.
TEST(CenterView, TurnedFoldedCanvasCentresTheTurnedBox) {
    // The box runs from (2, 4, 1) to (4, 6, 3), with its middle at (3, 5, 2). The points differ in
    // z so that the tilt has a depth to act on.
    auto model = plm::test::build_model({{2, 4, 1}, {4, 4, 3}, {4, 6, 1}}, {{0, 1, 2}});
    for (DiagramMode mode : {DiagramMode::folded_form, DiagramMode::force_diagram}) {
        CanvasState s;
        s.mode = mode;
        s.view().azimuth = 30;
        s.view().tilt = 60;
        s.center_view(model.get(), 1);
        const BoundingBox& box = mode_box(*model, mode);
        const ViewMatrices vm = s.view_matrices(*model, 400, 300);
        const Vec3 p = ndc(vm, (box.min + box.max) * 0.5);
        EXPECT_NEAR(p.x, 0, 1e-12) << static_cast<int>(mode);
        EXPECT_NEAR(p.y, 0, 1e-12) << static_cast<int>(mode);
    }
}

// A null model leaves the camera where it is, but the call still counts as a step in the history.
TEST(CenterView, WithoutModelStillPushes) {
    CanvasState s;
    s.center_view(nullptr, 1);
    EXPECT_EQ(s.history.size(), 2u);
    EXPECT_EQ(s.view().center, Vec3(0, 0, 0));
}

// The box of a model without points holds the largest doubles with swapped signs, so careless
// arithmetic on it could easily give an infinity or NaN.
TEST(CenterView, EmptyModelKeepsTheCameraFinite) {
    Model empty;
    for (DiagramMode mode : {DiagramMode::folded_form, DiagramMode::crease_pattern}) {
        CanvasState s;
        s.mode = mode;
        s.center_view(&empty, 1);
        const Vec3 c = s.view().center, e = s.view().eye;
        EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
        EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z));
    }
}

// A model newly opened is shown whole and straight on, whatever the views
// showed before: far from the origin, deeper than wide, in a tall or wide
// frame, in either projection.
TEST(FrameModel, ShowsTheWholeBoxStraightOn) {
    struct Case {
        const char* what;
        std::vector<Vec3> corners;  // a tetrahedron spanning the box, or a flat triangle
        DiagramMode mode;
        double aspect;
        bool orthographic;
    };
    const std::vector<Vec3> flat_far = {{100, 200, 0}, {104, 200, 0}, {104, 203, 0}};
    const std::vector<Vec3> deep = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const std::vector<Vec3> high = {{-1, -1, 40}, {1, -1, 40}, {1, 1, 40}, {0, 0, 41}};
    const Case cases[] = {
        {"flat sheet far from the origin", flat_far, DiagramMode::folded_form, 2.0, false},
        {"box as deep as wide", deep, DiagramMode::folded_form, 1.0, false},
        {"box as deep as wide, tall frame", deep, DiagramMode::folded_form, 0.5, false},
        {"high above z = 0", high, DiagramMode::folded_form, 1.6, false},
        {"orthographic", deep, DiagramMode::folded_form, 0.8, true},
        {"2D diagram", flat_far, DiagramMode::uv_view, 0.7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<int>> facets = {{0, 1, 2}};
        // Four corners form a closed tetrahedron with four facets; three corners keep the single
        // triangle.
        if (c.corners.size() == 4) facets = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
        auto model = plm::test::build_model(c.corners, facets);
        CanvasState s;
        s.mode = c.mode;
        s.view().perspective = !c.orthographic;
        s.view().orthographic = c.orthographic;
        // What the views showed before: turned, zoomed in, moved, with history.
        s.view().zoom = 3;
        s.view().azimuth = s.view().azimuth_base = 40;
        s.view().tilt = s.view().tilt_base = 70;
        s.view().center = {-5, 7, 2};
        // Leaves more than one history entry, so the size check below proves that framing starts
        // the history afresh.
        s.push_view();
        s.wheel_total = 360;

        s.frame_model(model.get(), c.aspect);
        // Asserted before the view is read. The reference is taken after frame_model because that
        // call replaces the history.
        ASSERT_EQ(s.history.size(), 1u);
        const ViewState& v = s.view();
        EXPECT_EQ(v.azimuth, 0);
        EXPECT_EQ(v.tilt, 0);
        // The projection is the user's choice and survives framing, while the angles, the zoom and
        // the wheel total are reset.
        EXPECT_EQ(v.perspective, !c.orthographic);
        EXPECT_EQ(v.orthographic, c.orthographic);
        // Framing may only zoom out from 1. The unit box in the frame of aspect 0.5 needs that: at
        // zoom 1 the half height is 0.6 and the half width 0.3, less than the box's own 0.5, so
        // the zoom must fall to 0.6 or lower.
        EXPECT_LE(v.zoom, 1);
        EXPECT_EQ(s.wheel_total, 0);
        const BoundingBox& box = mode_box(*model, c.mode);
        const ViewMatrices vm = s.view_matrices(*model, 300 * c.aspect, 300);
        EXPECT_EQ(v.eye.x, v.center.x);
        EXPECT_EQ(v.eye.y, v.center.y);
        // The largest distance of a corner from the middle of the frame, where 1 is the border. It
        // catches a model shown whole but far too small.
        double reach = 0;
        // The three bits of k choose the minimum or maximum of x, y and z: k = 5 takes the largest
        // x, the smallest y and the largest z.
        for (int k = 0; k < 8; ++k) {
            const Vec3 corner((k & 1 ? box.max : box.min).x, (k & 2 ? box.max : box.min).y,
                              (k & 4 ? box.max : box.min).z);
            const Vec3 p = ndc(vm, corner);
            EXPECT_LE(std::abs(p.x), 1.0) << k;
            EXPECT_LE(std::abs(p.y), 1.0) << k;
            reach = std::max({reach, std::abs(p.x), std::abs(p.y)});
        }
        // Whole, and not lost in the middle either.
        EXPECT_GT(reach, 0.6);
    }
}

// Framing without a model still drops the pushed view and puts the zoom back to 1.
TEST(FrameModel, WithoutModelStartsAnEmptyHistory) {
    CanvasState s;
    s.push_view();
    s.view().zoom = 2;
    s.frame_model(nullptr, 1.0);
    EXPECT_EQ(s.history.size(), 1u);
    EXPECT_EQ(s.view().zoom, 1);
}

// The rotation is stored as the pair (cos, sin) of the azimuth, so 90 degrees gives (0, 1), while
// an untouched member keeps (1, 0). All three members are checked each time, to show that a mode
// writes its own and leaves the others alone.
TEST(PublishRotation, WritesTheRotationOfTheTwoDimensionalKind) {
    struct Case {
        DiagramMode mode;
        Model::Rotation Model::*target;  // null: nothing written
    };
    const Case cases[] = {{DiagramMode::crease_pattern, &Model::cp_rotation},
                          {DiagramMode::flat_layout, &Model::flat_rotation},
                          {DiagramMode::uv_view, &Model::uv_rotation},
                          {DiagramMode::folded_form, nullptr},
                          {DiagramMode::force_diagram, nullptr}};
    for (const Case& c : cases) {
        Model m;
        CanvasState s;
        s.mode = c.mode;
        s.view().azimuth = 90;
        s.publish_rotation(m);
        for (auto member : {&Model::cp_rotation, &Model::flat_rotation, &Model::uv_rotation}) {
            const Model::Rotation r = m.*member;
            if (member == c.target) {
                EXPECT_NEAR(r.first, 0, 1e-15);
                EXPECT_NEAR(r.second, 1, 1e-15);
            } else {
                EXPECT_EQ(r, Model::Rotation(1, 0));
            }
        }
    }
}

// The view matrix must take the eye to the origin and the centre onto the negative z axis at their
// true distance, here sqrt(27), about 5.196.
TEST(Mat4, LookAtAndRotationAgreeWithTheirDefinitions) {
    const Vec3 eye{1, 2, 3}, center{4, -1, 0};
    const Mat4 v = look_at_matrix(eye, center, {0, 1, 0});
    const Vec3 e = transform_point(v, eye);
    EXPECT_NEAR(e.abs(), 0, 1e-12);
    const Vec3 c = transform_point(v, center);
    EXPECT_NEAR(c.x, 0, 1e-12);
    EXPECT_NEAR(c.y, 0, 1e-12);
    EXPECT_NEAR(c.z, -(center - eye).abs(), 1e-12);

    // The axis has length 3 on purpose: the matrix must normalise it, or lengths would change and
    // r times its transpose would not be the identity.
    const Vec3 axis{1, 2, 2};
    const Mat4 r = rotation_matrix(40, axis);
    const Vec3 p{0.3, -2, 5};
    EXPECT_NEAR(transform_direction(r, p).abs(), p.abs(), 1e-12);
    const Vec3 on_axis = transform_direction(r, axis);
    EXPECT_NEAR((on_axis - axis).abs(), 0, 1e-12);
    const Mat4 rt = r * r.transposed();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(rt(i, j), i == j ? 1 : 0, 1e-12);
    // A coincident eye and centre leave zeros, not NaN, as GLU does.
    const Mat4 same = look_at_matrix(eye, eye, {0, 1, 0});
    EXPECT_TRUE(finite(same));
    // A zero axis has no direction to turn about, so the result is the identity whatever the
    // angle.
    EXPECT_EQ(rotation_matrix(30, {0, 0, 0}).m, Mat4::identity().m);
}

}  // namespace
