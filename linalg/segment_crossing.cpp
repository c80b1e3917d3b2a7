/*
 * Rejects segments by bounding box and by angle, then solves for where their lines meet and
 * classifies the contact from the two parameters.
 */
#include "linalg/segment_crossing.h"

#include <algorithm>
#include <cmath>

namespace plm {

SegmentMeeting meet_segments(const vector2dT& a0, const vector2dT& a1, const vector2dT& b0,
                             const vector2dT& b1, double tol) {
    SegmentMeeting m;
    const double eps = 0.001 * tol;
    for (int i = 0; i < 2; ++i) {
        const double a_lo = std::min(a0[i], a1[i]), a_hi = std::max(a0[i], a1[i]);
        const double b_lo = std::min(b0[i], b1[i]), b_hi = std::max(b0[i], b1[i]);
        if (a_lo > b_hi + eps || a_hi < b_lo - eps) return m;
    }
    const vector2dT a = a1 - a0, b = b1 - b0;
    const double axb = a.cross(b);
    // Also false for a zero-length segment, and for NaN input.
    if (!(std::fabs(axb) >= 0.01 * a.abs() * b.abs())) return m;
    const vector2dT d = b0 - a0;
    // Crossing a0 + ta a = b0 + tb b with b removes tb, and with a removes ta.
    m.ta = d.cross(b) / axb;
    m.tb = d.cross(a) / axb;
    const bool inside_a = m.ta > 0.01 && 1 - m.ta > 0.01;
    const bool inside_b = m.tb > 0.01 && 1 - m.tb > 0.01;
    // Meeting at ta = 0.5, tb = 0.005 gives touch_a; with 0.005 on both, neither is inside and the
    // contact stays none.
    if (inside_a && inside_b)
        m.contact = SegmentContact::cross;
    else if (inside_a && m.tb > -0.01 && m.tb < 1.01)
        m.contact = SegmentContact::touch_a;
    else if (inside_b && m.ta > -0.01 && m.ta < 1.01)
        m.contact = SegmentContact::touch_b;
    // Here ta and tb are set even when the contact is none.
    return m;
}

bool segments_cross(const vector2dT& a0, const vector2dT& a1, const vector2dT& b0, const vector2dT& b1,
                    double tol) {
    return meet_segments(a0, a1, b0, b1, tol).contact == SegmentContact::cross;
}

}  // namespace plm
