// Mouse gestures as arithmetic: wheel zoom, pan scale, rotation drags, the
// tilt limits and the shared Shift flag.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/model_fixtures.h"
#include "view/camera_gestures.h"
#include "view/mat4.h"

using namespace plm;
using plm::test::Vec3;

namespace {

// Builds synthetic MouseInput events and checks the camera numbers they leave in a CanvasState.
// Events pass through classify_gestures, which tells presses, drags and releases apart, and in
// most tests apply_camera_gestures then writes the result into the current view. Zooms and pans
// are also recorded in the view history, so several tests count its entries. The previous Shift
// state lives outside the canvas and is reset before each test. The window is a fixed 400 by 300,
// which turns pixel drags into round angles and distances.
constexpr double W = 400, H = 300;

class Gesture : public ::testing::Test {
protected:
    // The flag outlives any one canvas. Left true by an earlier test, it would make the first
    // event here look like a change of Shift.
    void SetUp() override { previous_shift() = false; }

    void send(const MouseInput& in) { apply_camera_gestures(canvas, in, classify_gestures(in), W, H); }

    // Rotation is counted against delta: 120 over 120 is one notch, 60 over 120 half a notch.
    void wheel(int rotation, int delta = 120) {
        MouseInput in;
        in.wheel_rotation = rotation;
        in.wheel_delta = delta;
        send(in);
    }

    // Right button: press at from, drag to to, release at to.
    void right_drag(vector2dT from, vector2dT to, bool shift = false) {
        MouseInput down;
        down.point = from;
        // A press sets both the one-time down flag and the held state; the later move carries only
        // the held state, and the release only the up flag.
        down.right_down = down.right_held = true;
        down.shift = shift;
        send(down);
        MouseInput move;
        move.point = to;
        move.right_held = move.dragging = true;
        move.shift = shift;
        send(move);
        MouseInput up;
        up.point = to;
        up.right_up = true;
        up.shift = shift;
        send(up);
    }

    CanvasState canvas;
};

TEST_F(Gesture, WheelZoomsByPowersOfOnePointOne) {
    struct Case {
        int rotation;
        double zoom;
    };
    // The factor is 1.1 to the power rotation / 120: half a notch gives the square root of 1.1,
    // about 1.04881, and two notches give 1.21.
    const Case cases[] = {{120, 1.1}, {-120, 1 / 1.1}, {60, 1.04881}, {240, 1.21}};
    for (const Case& c : cases) {
        CanvasState fresh;
        // Each case needs a new canvas, since zoom multiplies and history grows from event to
        // event.
        canvas = fresh;
        wheel(c.rotation);
        EXPECT_NEAR(canvas.view().zoom, c.zoom, 1e-5) << c.rotation;
        EXPECT_EQ(canvas.history.size(), 2u);
    }
}

TEST_F(Gesture, EveryWheelEventAddsOneRecordAndZoomFollowsTheTotal) {
    wheel(120);
    wheel(120);
    wheel(-120);
    EXPECT_EQ(canvas.history.size(), 4u);
    // 120 + 120 - 120 leaves one notch, so the zoom is 1.1, while the history holds the starting
    // record plus three.
    EXPECT_EQ(canvas.wheel_total, 120);
    EXPECT_NEAR(canvas.view().zoom, 1.1, 1e-12);
}

// The wheel zooms from the record in use: after Undo View (or a model
// framed afresh) the running sum belongs to other records.
TEST_F(Gesture, WheelZoomsFromTheRecordInUse) {
    wheel(120);
    wheel(120);
    // The zoom goes 1, 1.1, 1.21 and back to 1.1, so the next notch must give 1.21. Three notches
    // taken from the running total would give 1.331.
    canvas.undo_view();
    wheel(120);
    EXPECT_NEAR(canvas.view().zoom, 1.21, 1e-12);
    // A zoom written directly into the record is the new starting point: one notch back gives 0.5
    // / 1.1, about 0.4545.
    canvas.view().zoom = 0.5;
    wheel(-120);
    EXPECT_NEAR(canvas.view().zoom, 0.5 / 1.1, 1e-12);
}

TEST_F(Gesture, WheelWithoutNotchSizeIsIgnored) {
    // Zero cannot serve as a divisor and a negative size would reverse the direction, so neither
    // may touch the zoom, the total or the history.
    for (int delta : {0, -120}) {
        wheel(120, delta);
        EXPECT_EQ(canvas.view().zoom, 1);
        EXPECT_EQ(canvas.wheel_total, 0);
        EXPECT_EQ(canvas.history.size(), 1u);
    }
}

TEST_F(Gesture, PanMovesEyeAndCentreByTheViewHeightAtTheCentre) {
    canvas.view().eye.z = 4.47846;
    // The visible height at the look-at depth is 2 * 4.47846 * tan(15 degrees) = 2.4 model units.
    // The shifts expected below are fractions of it.
    EXPECT_NEAR(pan_scale(canvas.view()), 2.4, 1e-5);
    MouseInput down;
    down.point = {100, 100};
    down.middle_down = down.middle_held = true;
    send(down);
    // The press itself adds the record, so the whole drag can be undone as one view change.
    EXPECT_EQ(canvas.history.size(), 2u);
    MouseInput move;
    // Half the window height, 150 pixels, is half of 2.4, so eye and centre both move 1.2 to the
    // left and the viewing direction stays the same.
    move.point = {100 + H / 2, 100};
    move.middle_held = move.dragging = true;
    send(move);
    EXPECT_NEAR(canvas.view().eye.x, -1.2, 1e-5);
    EXPECT_NEAR(canvas.view().center.x, -1.2, 1e-5);
    // Downward on screen moves the eye up: the picture follows the pointer.
    move.point = {100, 100 + H / 4};
    send(move);
    // The pointer is back in its starting column, so the sideways shift must vanish entirely; 75
    // pixels down is a quarter of 2.4, or 0.6.
    EXPECT_NEAR(canvas.view().eye.x, 0, 1e-12);
    EXPECT_NEAR(canvas.view().eye.y, 0.6, 1e-5);
}

// The model point under the pointer when the middle button goes down stays
// under it from the first drag on, on a model far from the origin that was
// framed or re-centred first.
TEST_F(Gesture, PanKeepsThePointUnderThePointer) {
    auto model = plm::test::build_model({{10, 20, 0}, {14, 20, 0}, {14, 23, 1}}, {{0, 1, 2}});
    const Vec3 p(13, 21, 0.5);
    // Projects the model point with the current matrices and maps the -1 to 1 range to window
    // pixels. The y axis is flipped because window rows count downward.
    auto pixel = [&] {
        const ViewMatrices vm = canvas.view_matrices(*model, W, H);
        const Vec3 q = transform_point(vm.projection * vm.modelview, p);
        return vector2dT((q.x + 1) / 2 * W, (1 - q.y) / 2 * H);
    };
    for (bool framed : {true, false}) {
        canvas = CanvasState();
        if (framed)
            canvas.frame_model(model.get(), W / H);
        else
            canvas.center_view(model.get(), 1);
        // Taken after the camera is set up and before the press, since every later position is
        // compared with it.
        const vector2dT start = pixel();
        MouseInput down;
        down.point = start;
        down.middle_down = down.middle_held = true;
        send(down);
        // The offsets are all measured from the press point, not from one another, so the last one
        // also checks a drag that turns back past its start.
        for (vector2dT drag : {vector2dT(150, 0), vector2dT(150, 60), vector2dT(-40, -90)}) {
            MouseInput move;
            move.point = start + drag;
            move.middle_held = move.dragging = true;
            send(move);
            const vector2dT now = pixel();
            EXPECT_NEAR(now.x, start.x + drag.x, 1e-6) << framed;
            EXPECT_NEAR(now.y, start.y + drag.y, 1e-6) << framed;
        }
    }
}

TEST_F(Gesture, PanWithABrokenCameraWritesNoNonFiniteValues) {
    // An infinite eye distance makes the pan scale useless. The drag must then leave the other
    // coordinates finite instead of spreading infinity or NaN.
    canvas.view().eye.z = std::numeric_limits<double>::infinity();
    MouseInput down;
    down.middle_down = down.middle_held = true;
    send(down);
    MouseInput move;
    move.point = {50, 50};
    move.middle_held = move.dragging = true;
    send(move);
    EXPECT_TRUE(std::isfinite(canvas.view().eye.x));
    EXPECT_TRUE(std::isfinite(canvas.view().center.y));
}

TEST_F(Gesture, RotationBaseIsUpdatedWhenADragEnds) {
    right_drag({0, 0}, {W / 4, 0});
    EXPECT_NEAR(canvas.view().azimuth, 30, 1e-12);
    // The full window width stands for 120 degrees, so 100 of 400 pixels is 30. The second drag
    // starts at the same pixel and reaches 60 only if the first release stored its angle as the
    // new base.
    right_drag({0, 0}, {W / 4, 0});
    EXPECT_NEAR(canvas.view().azimuth, 60, 1e-12);
    EXPECT_NEAR(canvas.view().azimuth_base, 60, 1e-12);
}

TEST_F(Gesture, TiltStopsAtItsLimits) {
    struct Case {
        double target, expected;
    };
    // Each target lies beyond a limit: 250 needs a drag of 625 pixels upward and stops at 200, and
    // -60 stops at -40.
    for (const Case& c : {Case{250, 200}, Case{-60, -40}}) {
        CanvasState fresh;
        canvas = fresh;
        // Tilt goes up as the pointer goes up: dt = dy / H * 120.
        right_drag({0, 0}, {0, -c.target / 120 * H});
        EXPECT_NEAR(canvas.view().tilt, c.expected, 1e-9);
        // The base must hold the limited value too, otherwise the next drag would start from the
        // overshoot.
        EXPECT_NEAR(canvas.view().tilt_base, c.expected, 1e-9);
    }
}

TEST_F(Gesture, TwoDimensionalRotationTurnsAboutTheShownCentre) {
    canvas.mode = DiagramMode::crease_pattern;
    canvas.view().eye = {1, 0, 3};
    canvas.view().center = {1, 0, 0};
    MouseInput down;
    down.right_down = down.right_held = true;
    send(down);
    MouseInput move;
    move.point = {W * 0.75, 0};  // 90 degrees
    move.right_held = move.dragging = true;
    send(move);
    // 300 of 400 pixels is 90 degrees. The eye goes from (1, 0) to (0, 1) and the centre's y
    // follows it, so the eye stays straight above the point it looks at.
    EXPECT_NEAR(canvas.view().eye.x, 0, 1e-12);
    EXPECT_NEAR(canvas.view().eye.y, 1, 1e-12);
    EXPECT_NEAR(canvas.view().center.y, 1, 1e-12);
    EXPECT_NEAR(canvas.view().azimuth, 90, 1e-12);
}

TEST_F(Gesture, ShiftPressedBeforeARightPressLeavesTheRotationBase) {
    right_drag({0, 0}, {W / 4, 0});
    ASSERT_NEAR(canvas.view().azimuth_base, 30, 1e-12);
    // Shift went down with no mouse event; the pan press is far from the old rotation start.
    right_drag({W, H}, {W, H}, true);
    EXPECT_NEAR(canvas.view().azimuth_base, 30, 1e-12);
    EXPECT_NEAR(canvas.view().tilt_base, 0, 1e-12);
}

TEST_F(Gesture, ShiftSwitchesARightDragBetweenRotationAndPan) {
    struct Step {
        MouseInput in;
        bool pan_begins, panning, pan_ends, rotation_begins, rotating, rotation_ends;
    };
    auto ev = [](bool right_down, bool right_up, bool held, bool shift, bool middle_down = false) {
        MouseInput in;
        in.right_down = right_down;
        in.right_up = right_up;
        in.right_held = held;
        in.shift = shift;
        in.middle_down = in.middle_held = middle_down;
        return in;
    };
    // The order of the rows matters, because each is judged against the Shift state left by the
    // one before. Rows two and three have the same input, yet only the first of them begins a pan.
    const Step steps[] = {
        {ev(true, false, true, false), false, false, false, true, true, false},   // right press
        {ev(false, false, true, true), true, true, false, false, false, true},    // Shift goes down
        {ev(false, false, true, true), false, true, false, false, false, false},  // still panning
        {ev(false, false, true, false), false, false, true, true, true, false},   // Shift goes up
        {ev(false, true, false, false), false, false, false, false, false, true}, // release ends it
        {ev(true, false, true, true), true, true, false, false, false, false},    // Shift+right press
        {ev(false, true, false, true), false, false, true, false, false, false},  // release with Shift
        {ev(false, false, false, false, true), true, true, false, false, false, false},  // middle
    };
    int k = 0;
    for (const Step& s : steps) {
        // Called exactly once per step: a second call with the same input would no longer see the
        // change of Shift.
        const Gestures g = classify_gestures(s.in);
        EXPECT_EQ(g.pan_begins, s.pan_begins) << k;
        EXPECT_EQ(g.panning, s.panning) << k;
        EXPECT_EQ(g.pan_ends, s.pan_ends) << k;
        EXPECT_EQ(g.rotation_begins, s.rotation_begins) << k;
        EXPECT_EQ(g.rotating, s.rotating) << k;
        EXPECT_EQ(g.rotation_ends, s.rotation_ends) << k;
        ++k;
    }
}

}  // namespace
