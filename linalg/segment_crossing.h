// How two 2D segments meet: the test behind the splitting of drawn line
// segments at their crossings and behind the facet depth order.
#pragma once

#include "linalg/vector2d.h"

namespace plm {

// The ways segment A (a0 -> a1) and segment B (b0 -> b1) can meet.
enum class SegmentContact {
    none,     // boxes apart, nearly parallel, or meeting only near the ends
    cross,    // a proper crossing inside both: 0.01 < tA, tB < 0.99
    touch_a,  // an end of B touches the inside of A: 0.01 < tA < 0.99, -0.01 < tB < 1.01
    touch_b,  // an end of A touches the inside of B: 0.01 < tB < 0.99, -0.01 < tA < 1.01
};

struct SegmentMeeting {
    SegmentContact contact = SegmentContact::none;
    double ta = 0;  // where the lines meet, along A (0 at a0, 1 at a1)
    double tb = 0;  // and along B
};

// Boxes more than 0.001 * tol apart and segments within about half a degree of
// parallel (|a x b| < 0.01 |a| |b|) never meet; tol is the drawing's size.
SegmentMeeting meet_segments(const vector2dT& a0, const vector2dT& a1, const vector2dT& b0,
                             const vector2dT& b1, double tol);

// True exactly when the segments cross properly.
bool segments_cross(const vector2dT& a0, const vector2dT& a1, const vector2dT& b0, const vector2dT& b1,
                    double tol);

}  // namespace plm
