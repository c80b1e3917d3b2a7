// The corner list of a facet as a file gives it, made into loops a half-edge
// mesh can hold. A side from a corner to itself has no length and goes. A
// list that comes back to a corner it passed before (a polygon touching
// itself there) is split there into loops that each pass every corner once.
// A loop of fewer than three corners (a slit, a point) encloses nothing and
// goes too.
#pragma once

#include <cstddef>
#include <vector>

namespace plm {

struct CornerLoop {
    std::vector<std::size_t> corners;  // vertex indices, each once
    // sides[k]: the position in the given list of the side from corners[k]
    // to corners[k + 1] (the last back to the first), for its side data.
    std::vector<std::size_t> sides;
};

struct CornerLoops {
    std::vector<CornerLoop> loops;  // in the order the list closes them
    std::size_t zero_sides = 0;     // sides from a corner to itself
    std::size_t slits = 0;          // loops of one or two corners, left out
    bool split = false;             // the list came back to a corner it had passed
};

CornerLoops corner_loops(const std::vector<std::size_t>& corners);

}  // namespace plm
