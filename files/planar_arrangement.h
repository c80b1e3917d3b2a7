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
    // Closed parts lying inside a region of another part are cut out of it:
    // the region's outline runs round them (joined by flat sides, then cut
    // like a region touching itself). These are the ones that could not be
    // joined: their polygons overlap that region.
    size_t nested_parts = 0;
    size_t holes = 0;  // parts cut out of a region of another part
    // Regions whose outline touches itself (around a hole joined to it, at a
    // shape meeting it in one corner) are cut into polygons that pass each
    // corner once, by flat sides; these are the ones where no cut was found:
    // their polygons still pass a corner twice.
    size_t uncut_regions = 0;

    // Drawn lines (DxfSegment::line) that do not become edges as drawn:
    size_t lines_of_no_length = 0;  // no longer than the tolerance
    size_t lines_merged = 0;        // along an edge drawn before them (its letter wins)
    size_t lines_left_out = 0;      // closing no region anywhere (loose ends, open chains)
    size_t lines_partly_left_out = 0;  // with pieces beyond the regions
};

// Added to the crease type of a side drawn in the border colour: the sheet is
// cut along it (it has no neighbour across, even where regions lie on both
// sides).
inline constexpr int border_side_mark = 1 << 8;

// The crease type of a segment letter: M mountain, V valley, T flat, and C
// and B unassigned (a B side also carries border_side_mark in the
// arrangement).
int edge_type_from_letter(char letter);

// The end points of segments joined into corners, the first stage of the
// arrangement: an end point joins the first corner made so far that lies
// within `tolerance` of it; otherwise it makes a new corner. Segments are
// taken in order, start before end; segments no longer than the tolerance are
// left out.
struct WeldedEnds {
    std::vector<vector2dT> corners;  // in the order they were made
    std::vector<double> weld_radius;
    std::vector<size_t> segment;     // the input index of each welded segment
    std::vector<size_t> start, end;  // its corners
};
WeldedEnds weld_segment_ends(const std::vector<DxfSegment>& segments, double tolerance);

// Builds the arrangement of (already split) segments:
//  - the ends are welded as above;
//  - The same two corners joined twice keep the first segment (and letter).
//  - Open chains and loose segments go, and so does a side that bounds no
//    region on either side (a bridge between two cycles).
//  - Around every corner the sides are ordered by angle (ties keep segment
//    order); every loop of positive or zero area is a region, every loop of
//    negative area the outer border of its part.
//  - A part inside a region of another part is a hole in the smallest such
//    region: joined into its outline (files/planar_arrangement_cuts.h).
//  - A region that passes a corner twice is cut into simple polygons
//    (files/planar_arrangement_cuts.h).
// What the drawn lines lost on the way is counted.
PlanarArrangement arrange_segments(const std::vector<DxfSegment>& segments, double tolerance);

}  // namespace plm
