// The view history of a canvas: pushes append at the end, undo and redo only
// move the cursor, copies keep the cursor's position in their own list.
#include <gtest/gtest.h>

#include <iterator>

#include "view/canvas_state.h"

using namespace plm;

namespace {

TEST(ViewHistory, NewCanvasHasOneRecordThatUndoAndRedoKeep) {
    CanvasState c;
    ASSERT_EQ(c.history.size(), 1u);
    c.undo_view();
    // The cursor must always rest on a real record, since view() reads through it; at either end a
    // step therefore does nothing.
    EXPECT_EQ(c.current_view, c.history.begin());
    c.redo_view();
    EXPECT_EQ(c.current_view, c.history.begin());
    EXPECT_EQ(c.history.size(), 1u);
}

TEST(ViewHistory, PushAfterUndoAppendsAtTheEnd) {
    CanvasState c;
    for (int k = 1; k <= 3; ++k) {
        c.push_view();
        c.view().zoom = k + 1;  // records 1, 2, 3, 4 by zoom
    }
    c.undo_view();
    c.undo_view();
    ASSERT_EQ(c.view().zoom, 2);
    // The push copies the current record to the end and drops nothing, so the zooms now read 1, 2,
    // 3, 4, 2. The records that redo could have reached are still there, as the last check
    // confirms.
    c.push_view();
    EXPECT_EQ(c.history.size(), 5u);
    EXPECT_EQ(std::next(c.current_view), c.history.end());
    EXPECT_EQ(c.view().zoom, 2);  // a copy of the record that was current
    EXPECT_EQ(c.history.back().zoom, 2);
    EXPECT_EQ(std::prev(c.history.end(), 2)->zoom, 4);
}

TEST(ViewHistory, RedoStopsAtTheLastRecordAndUndoAtTheFirst) {
    CanvasState c;
    c.push_view();
    c.push_view();
    c.undo_view();
    c.undo_view();
    // Three steps with only two to take: the third must stop at the edge, here and in the redo
    // below.
    c.undo_view();
    EXPECT_EQ(c.current_index(), 0u);
    c.redo_view();
    c.redo_view();
    c.redo_view();
    EXPECT_EQ(c.current_index(), 2u);
}

TEST(ViewHistory, CopyKeepsTheIndexAndOwnsItsRecords) {
    CanvasState source;
    for (int k = 0; k < 4; ++k) {
        source.push_view();
        source.view().azimuth = 10.0 * k;
    }
    source.undo_view();  // index 3, azimuth 20
    CanvasState copy;
    // The cursor is an iterator, and a memberwise copy would leave it pointing into the source's
    // list. The assignment has to find the same index in the new list instead.
    copy = source;
    ASSERT_EQ(copy.current_index(), source.current_index());
    EXPECT_EQ(copy.view().azimuth, 20);
    copy.view().azimuth = 99;
    copy.push_view();
    EXPECT_EQ(source.view().azimuth, 20);
    EXPECT_EQ(source.history.size(), 5u);
    // The cursor walks the copy's own list.
    bool in_copy = false;
    for (auto it = copy.history.begin(); it != copy.history.end(); ++it) in_copy |= it == copy.current_view;
    EXPECT_TRUE(in_copy);

    const CanvasState constructed(source);
    EXPECT_EQ(constructed.current_index(), 3u);
}

TEST(ViewHistory, GrowthIsCappedAndTheCurrentRecordStaysValid) {
    CanvasState c;
    for (std::size_t k = 0; k < CanvasState::max_history + 10; ++k) {
        c.push_view();
        c.view().zoom = static_cast<double>(k);
    }
    // One initial record and max_history + 10 pushes exceed the cap by 11, so the oldest records
    // go from the front while the newest stay. The undo checks that the neighbour of the current
    // record is intact.
    EXPECT_EQ(c.history.size(), CanvasState::max_history);
    EXPECT_EQ(std::next(c.current_view), c.history.end());
    EXPECT_EQ(c.view().zoom, static_cast<double>(CanvasState::max_history + 9));
    c.undo_view();
    EXPECT_EQ(c.view().zoom, static_cast<double>(CanvasState::max_history + 8));
}

}  // namespace
