// The corner list of a facet as a file gives it, made into loops a half-edge
// mesh can hold. A side from a corner to itself has no length and goes. A
// list that comes back to a corner it passed before (a polygon touching
// itself there) is split there into loops that each pass every corner once.
// A loop of fewer than three corners (a slit, a point) encloses nothing and
// goes too.
//
// Given the corners' positions as well, a list that walks an outline and
// holes inside it (each hole joined to the outline or to another hole by a
// bridge walked once each way, or touching it at a corner) is one facet with
// holes: it is cut into triangles that cover the outline but not the holes.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "linalg/vector3d.h"

namespace plm {

struct CornerLoop {
    std::vector<std::size_t> corners;  // vertex indices, each once
    // sides[k]: the position in the given list of the side from corners[k]
    // to corners[k + 1] (the last back to the first), for its side data;
    // `inside` for a side that lies inside the facet (a cut between two of
    // its triangles, or a bridge to a hole).
    std::vector<std::size_t> sides;
    static constexpr std::size_t inside = std::numeric_limits<std::size_t>::max();
};

struct CornerLoops {
    std::vector<CornerLoop> loops;  // in the order the list closes them
    std::size_t zero_sides = 0;     // sides from a corner to itself
    std::size_t slits = 0;          // loops of one or two corners, left out
    bool split = false;             // the list came back to a corner it had passed
    std::size_t holes = 0;          // holes of a facet taken whole (its loops are then triangles)
};

CornerLoops corner_loops(const std::vector<std::size_t>& corners);

// The same with positions[k] the position of corners[k], which finds facets
// with holes. Lists of more than `max_corners_with_holes` corners are not
// searched for holes: cutting one into ears may cost the square of its corners
// for each, and a file may hold many.
CornerLoops corner_loops(const std::vector<std::size_t>& corners,
                         const std::vector<vector3dT<double>>& positions);
inline constexpr std::size_t max_corners_with_holes = 1024;

}  // namespace plm
