// The planar arrangement of a drawing: split segments become the corners and
// sides of polygons, every closed region one polygon, the outside border.
#pragma once

#include <cstddef>
#include <vector>

#include "files/dxf_reader.h"
#include "linalg/vector2d.h"

namespace plm {

struct PlanarArrangement {
    // Corners of the polygons, in the order the segments made them.
    std::vector<vector2dT> points;
    // Weld tolerance each corner ended with (see arrange_segments).
    std::vector<double> weld_radius;
    // Polygons as corner-index loops into points, counter-clockwise (area >= 0).
    std::vector<std::vector<size_t>> facets;
    // Crease type (EdgeType) of each side: side_types[f][k] belongs to the side
    // from corner k to corner k + 1 (the last back to the first).
    std::vector<std::vector<int>> side_types;
    // Closed parts lying inside a region of another part: they are not cut out
    // of it, so their polygons overlap that region.
    size_t nested_parts = 0;
    // Regions whose outline touches itself (around a hole joined to it, at a
    // shape meeting it in one corner) are cut into polygons that pass each
    // corner once, by flat sides; these are the ones where no cut was found:
    // their polygons still pass a corner twice.
    size_t uncut_regions = 0;
};

// The crease type of a segment letter: M mountain, V valley, T flat, and C
// and B unassigned (a border is wherever a region has no neighbour).
int edge_type_from_letter(char letter);

// The end points of segments joined into corners, the first stage of the
// arrangement: an end point joins the first corner made so far that lies
// within min(r0, that corner's tolerance), r0 = 0.01 * the segment's length,
// and the corner's tolerance becomes that limit; otherwise it makes a new
// corner with tolerance r0. Segments are taken in order, start before end;
// zero-length segments are left out.
struct WeldedEnds {
    std::vector<vector2dT> corners;  // in the order they were made
    std::vector<double> weld_radius;
    std::vector<size_t> segment;     // the input index of each welded segment
    std::vector<size_t> start, end;  // its corners
};
WeldedEnds weld_segment_ends(const std::vector<DxfSegment>& segments);

// Builds the arrangement of (already split) segments:
//  - the ends are welded as above;
//  - The same two corners joined twice keep the first segment (and letter).
//  - Open chains and loose segments go, and so does a side that bounds no
//    region on either side (a bridge between two cycles).
//  - Around every corner the sides are ordered by angle (ties keep segment
//    order); every loop of positive or zero area is a polygon, every loop of
//    negative area the outer border of its part.
//  - A polygon that passes a corner twice is cut into simple ones
//    (files/planar_arrangement_cuts.h).
PlanarArrangement arrange_segments(const std::vector<DxfSegment>& segments);

}  // namespace plm
