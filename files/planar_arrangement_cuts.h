// Regions of the planar arrangement whose outline touches itself (a hole
// joined to the outline by a slit, a shape meeting it at one corner) cut into
// polygons a mesh can hold, and holes joined into the outline of the region
// around them.
#pragma once

#include <cstddef>
#include <vector>

#include "linalg/vector2d.h"

namespace plm {

// A polygon over corner indices into the arrangement's points, counter-
// clockwise; side k runs from corners[k] to corners[k + 1] (the last back to
// the first) and has crease type side_types[k].
struct RegionOutline {
    std::vector<size_t> corners;
    std::vector<int> side_types;
};

struct RegionCuts {
    std::vector<RegionOutline> pieces;
    bool complete = true;  // false: a piece still passes a corner twice
};

// Cuts a region outline that passes a corner more than once into pieces that
// pass each corner once, adding flat sides (edge_flat) between corners of the
// outline through the region's inside. A region is an open disc however its
// outline touches itself, so such a cut always exists; each cut separates two
// passes of one corner. An outline without repeated corners comes back as it
// is. Cuts are sought shortest first and stop when `work` (side tests, shared
// by the calls that pass the same counter) runs out or no cut is found, e.g.
// for an outline that is no disc's (rounding, overlapping lines); what is left
// uncut then comes back as it is, with complete false.
RegionCuts cut_touching_region(const std::vector<vector2dT>& points, const RegionOutline& region, size_t& work);

// Joins holes into a region's outline: each hole is a loop of corners with the
// region on its left (clockwise), with the types of its sides, lying inside
// the region and apart from its outline and the other holes. Holes are taken
// from the leftmost on; each is joined from its leftmost corner to the
// nearest corner of the outline in sight of it, by two flat sides (edge_flat)
// running there and back, so that the outline passes both corners twice and
// cut_touching_region can cut it. Returns how many holes were not joined (no
// corner in sight was found before `work`, shared as there, ran out): they
// are left out of the outline.
size_t join_holes(const std::vector<vector2dT>& points, RegionOutline& region, std::vector<RegionOutline> holes,
                  size_t& work);

}  // namespace plm
