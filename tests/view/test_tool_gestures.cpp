// The mouse conventions of the tools: clicks against rectangles, cursors and
// the Finger tool's loan of the left button to the camera.
#include <gtest/gtest.h>

#include "tests/support/model_fixtures.h"
#include "view/tool_gestures.h"

using namespace plm;

namespace {

TEST(ClassifyRelease, ClickEnclosedOrCrossing) {
    struct Case {
        vector2dT up;
        bool select_tool;
        Release want;
    };
    // Only x decides between the rectangles: a release to the right of x = 10 encloses, and one to
    // the left or straight below, as at (10, 30), crosses. The select tool also takes (11, 10) as
    // a click, but one pixel in both directions, (11, 11), is already a rectangle.
    const vector2dT press(10, 10);
    const Case cases[] = {
        {{10, 10}, false, Release::click},   {{20, 5}, false, Release::enclosed},
        {{5, 20}, false, Release::crossing}, {{10, 30}, false, Release::crossing},
        {{11, 10}, false, Release::enclosed}, {{11, 10}, true, Release::click},
        {{11, 11}, true, Release::enclosed},  {{9, 11}, true, Release::crossing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.up.x << "," << c.up.y << " select " << c.select_tool);
        EXPECT_EQ(classify_release(press, c.up, c.select_tool), c.want);
    }
}

TEST(ToolCursor, FirstMatch) {
    struct Case {
        bool camera;
        ToolId tool;
        bool left;
        CursorKind want;
    };
    // The camera comes first: assign_mv shows the sizing cursor while the camera moves and the
    // pencil otherwise. The left button matters to magnet_move, which shows the hand only while it
    // is held.
    const Case cases[] = {
        {true, ToolId::assign_mv, false, CursorKind::sizing},
        {false, ToolId::assign_mv, false, CursorKind::pencil},
        {false, ToolId::eq_angle, false, CursorKind::pencil},
        {false, ToolId::stitch_vertices, false, CursorKind::cross},
        {false, ToolId::orient, true, CursorKind::cross},
        {false, ToolId::magnet_move, true, CursorKind::hand},
        {false, ToolId::magnet_move, false, CursorKind::standard},
        {false, ToolId::fix_fold_angle, true, CursorKind::standard},
        {false, ToolId::select, true, CursorKind::standard},
    };
    for (const Case& c : cases) EXPECT_EQ(tool_cursor(c.camera, c.tool, c.left), c.want) << static_cast<int>(c.tool);
}

TEST(LeftPress, ButtonDownOrEnteringWithTheButtonHeld) {
    MouseInput in;
    EXPECT_FALSE(is_left_press(in));
    in.left_down = true;
    EXPECT_TRUE(is_left_press(in));
    in = {};
    // Entering alone is no press; it becomes one when the button is already held, so a drag that
    // comes in from outside still starts.
    in.entering = true;
    EXPECT_FALSE(is_left_press(in));
    in.left_held = true;
    EXPECT_TRUE(is_left_press(in));
}

TEST(FingerCamera, OnlyWithNothingSelected) {
    auto m = plm::test::flat_square_with_diagonal();
    EXPECT_TRUE(finger_moves_camera(ToolId::finger, m.get()));
    EXPECT_FALSE(finger_moves_camera(ToolId::move, m.get()));
    EXPECT_FALSE(finger_moves_camera(ToolId::finger, nullptr));
    // Only the list is filled here, not the vertex's own flag, so a non-empty list is enough to
    // keep the camera from taking the button.
    m->selected_verts.push_back(&m->vertlist.front());
    EXPECT_FALSE(finger_moves_camera(ToolId::finger, m.get()));

    MouseInput press;
    press.left_down = press.left_held = true;
    // Starts from empty gestures, so each flag checked below was set by the left button.
    Gestures g = with_left_button_camera({}, press);
    EXPECT_TRUE(g.rotation_begins && g.rotating);
    EXPECT_FALSE(g.pan_begins);
    // Shift turns the same press into a pan, and the rotation must then stay off.
    press.shift = true;
    g = with_left_button_camera({}, press);
    EXPECT_TRUE(g.pan_begins && g.panning);
    EXPECT_FALSE(g.rotating);
    MouseInput up;
    // At the release the button is no longer held, so the end has to be read from the left_up
    // event alone.
    up.left_up = true;
    EXPECT_TRUE(with_left_button_camera({}, up).rotation_ends);
}

}  // namespace
