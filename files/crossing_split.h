// Splitting drawn segments where they cross or where one ends on another.
#pragma once

#include <cstddef>
#include <vector>

#include "files/dxf_reader.h"

namespace plm {

// The most split points (two per crossing) a split takes on: a drawing
// with more would not fit in memory as a model.
inline constexpr size_t split_max_points = size_t{1} << 25;

struct SplitCounts {
    size_t lines_split = 0;  // segments cut into pieces
    size_t pieces = 0;       // the pieces they were cut into
    bool too_many = false;   // more than split_max_points: nothing was split
};

// Splits every segment at each point where another crosses it and where an
// end of another lies on its inside, `tolerance` being the distance below
// which points and lines count as touching (a small multiple of the drawing's
// size times the machine precision):
//  - an end of B within the tolerance of A, and farther than it from A's
//    ends, splits A at that end itself, whatever the angle between them
//    (segments along one line split each other where the other ends);
//  - segments whose ends all lie farther than the tolerance from the other's
//    line on both sides cross: both are split at the one crossing point.
// A crossing point is computed once and shared by both pieces, so that the
// pieces meet exactly. Split points closer than the tolerance to each other
// or to an end of the segment are taken once. The pieces of a segment take
// its place in the list, in order from its start to its end, with its letter
// and its drawn line; segments no longer than the tolerance take no part.
// Past `max_points` split points the split stops and leaves the list as it
// was.
//
// Pairs are found through a grid whose cells are about a fifth of the mean
// segment length: each segment meets only those that share one of the cells
// along it.
SplitCounts split_at_crossings(std::vector<DxfSegment>& segments, double tolerance,
                               size_t max_points = split_max_points);

}  // namespace plm
