// Splitting drawn segments where they cross or where one ends on another.
#pragma once

#include <string>
#include <vector>

#include "files/dxf_reader.h"

namespace plm {

// Works through the ordered pairs (A, B) of `segments` in list order, A first,
// with the meeting test of linalg/segment_crossing.h (tolerance base `size`):
//  - a crossing splits A and B at the crossing point, appends the pieces
//    A.start-P, P-A.end, B.start-P, P-B.end, removes A and B and starts over
//    from the first pair;
//  - an end of B on the inside of A splits A alone and starts over;
//  - an end of A on the inside of B splits B alone and goes on with the same
//    A from the first B.
// It stops when a whole pass finds nothing. Pieces keep their segment's
// letter; zero-length segments take no part. A split point that rounds onto an
// end of the segment it would split leaves that segment whole (its pieces
// would be itself again); should rounding still keep the splits going past
// 4 n^2 + 1024 for n segments, they stop there with a line saying so. Returns
// what was done as console text, "X " / "Ta" / "Tb" per split in order.
//
// Starting over is not repeated work here: the test of a pair depends only on
// the two segments, which never change, so every A remembers how far down the
// list it got, and a uniform grid offers A only the segments that can meet it.
// The splits and the final list are those of the plain restarting loop.
std::string split_at_crossings(std::vector<DxfSegment>& segments, double size);

}  // namespace plm
