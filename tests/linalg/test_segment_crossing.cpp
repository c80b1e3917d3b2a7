/*
 * Checks how two plane segments meet, using meet_segments for the kind of contact and its line
 * parameters and segments_cross for the plain yes or no. A table of small drawings fixes the
 * kinds; the later tests pin down the parameters and the tolerance. Contact at an end of one
 * segment is a touch named after the segment whose inside is hit, while a shared end point counts
 * as none.
 */
#include <gtest/gtest.h>

#include "linalg/segment_crossing.h"

using namespace plm;

namespace {

struct Case {
    const char* what;
    vector2dT a0, a1, b0, b1;
    SegmentContact contact;
};

// Unit-size drawings; the crossing point of the two lines decides the kind.
const Case cases[] = {
    {"proper X", {0, 0}, {1, 1}, {0, 1}, {1, 0}, SegmentContact::cross},
    {"B ends on the inside of A", {0, 0}, {2, 0}, {1, 0}, {1, 1}, SegmentContact::touch_a},
    {"A ends on the inside of B", {1, 0}, {1, 1}, {0, 0}, {2, 0}, SegmentContact::touch_b},
    {"shared end point", {0, 0}, {1, 0}, {1, 0}, {1, 1}, SegmentContact::none},
    {"lines cross beyond B", {0, 0}, {2, 0}, {1, 0.5}, {1, 1}, SegmentContact::none},
    {"boxes apart", {0, 0}, {1, 0}, {5, 5}, {6, 6}, SegmentContact::none},
    {"parallel", {0, 0}, {1, 0}, {0, 0.0001}, {1, 0.0001}, SegmentContact::none},
    {"nearly parallel (0.3 degrees)", {0, 0}, {1, 0}, {-1, -0.005}, {2, 0.0102}, SegmentContact::none},
    {"collinear overlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, SegmentContact::none},
    {"zero-length B", {0, 0}, {2, 0}, {1, 0}, {1, 0}, SegmentContact::none},
};

TEST(SegmentCrossing, ClassifiesHowTwoSegmentsMeet) {
    for (const Case& c : cases) {
        const SegmentMeeting m = meet_segments(c.a0, c.a1, c.b0, c.b1, 1.0);
        EXPECT_EQ(m.contact, c.contact) << c.what;
        // The plain answer is true for a proper crossing alone, so both kinds of touch must give
        // false here.
        EXPECT_EQ(segments_cross(c.a0, c.a1, c.b0, c.b1, 1.0), c.contact == SegmentContact::cross) << c.what;
    }
}

TEST(SegmentCrossing, ParametersLocateTheMeetingPointOnBothLines) {
    const vector2dT a0{0, 0}, a1{4, 0}, b0{1, -1}, b1{1, 3};
    const SegmentMeeting m = meet_segments(a0, a1, b0, b1, 1.0);
    ASSERT_EQ(m.contact, SegmentContact::cross);
    // Each parameter is a fraction of its segment: A gives x = 0 + 4 * 0.25 = 1, and B gives y =
    // -1 + 4 * 0.25 = 0.
    const vector2dT on_a = a0 + (a1 - a0) * m.ta, on_b = b0 + (b1 - b0) * m.tb;
    EXPECT_DOUBLE_EQ(on_a.x, 1);
    EXPECT_DOUBLE_EQ(on_a.y, 0);
    EXPECT_NEAR((on_a - on_b).abs(), 0, 1e-15);
    EXPECT_DOUBLE_EQ(m.ta, 0.25);
    EXPECT_DOUBLE_EQ(m.tb, 0.25);
}

TEST(SegmentCrossing, ToleranceWidensTheBoxTest) {
    // B starts just beyond A's box; its line still meets A's line inside A.
    const vector2dT a0{0, 0}, a1{1, 0}, b0{0.5, 0.001}, b1{0.5, 1};
    // The gap is 0.001 in y, which puts the meeting point at about -0.001 on B. Only the last
    // argument differs between the two calls.
    EXPECT_EQ(meet_segments(a0, a1, b0, b1, 0.1).contact, SegmentContact::none);
    EXPECT_EQ(meet_segments(a0, a1, b0, b1, 10.0).contact, SegmentContact::touch_a);
}

}  // namespace
