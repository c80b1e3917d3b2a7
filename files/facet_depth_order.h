// The painter's order of the facets for one view: farther facets first, so
// that drawing the list from front to back paints over what lies behind.
//
// The facets are sorted by the depth of their projected centroids. Then every
// pair of facets whose outlines overlap on screen is looked at where they
// overlap: the part of the screen both cover, cut out exactly, and the mean
// depth of each facet's plane over it say which lies behind there. The facet
// behind must be drawn first; the order keeps every such constraint and,
// where none decides, the depth sort. Facets that only touch (a shared side
// or corner) do not overlap; facets at one depth where they overlap (the
// layers of a flat-folded stack) keep their sorted order. Facets that overlap
// in a cycle, which no order can draw right, are drawn so that the area drawn
// wrong is small: the facet whose farther neighbours cover least of it first.
//
// Console: "flip a/b\t" for each facet b drawn before a facet a that the
// depth sort put first, preceded by "[]" when one of the two lies wholly
// inside the other on screen and "x" otherwise, and " N facets reordered\n"
// at the end with the number of such pairs.
#pragma once

#include <list>

#include "files/projection.h"
#include "model/model.h"

namespace plm {

struct DepthOrderOptions {
    // Mean depth differences (normalised device units) down to this count as
    // one depth: the pair keeps its sorted order.
    double coplanar_tolerance = 1e-12;
    // Finds the facets whose screen boxes meet through a grid; false looks at
    // every later facet. Both give the same order.
    bool screen_grid = true;
};

// Reorders `orderingfacelist` into painter's order for the view given by the
// projection and modelview matrices; the facets' loops name the vertices
// projected. Facets whose loop does not close, or with a corner behind the
// eye, keep the place the depth sort gives them. Returns the number of pairs
// drawn against the depth sort.
int order_facets(std::list<const Face*>& orderingfacelist, const ColumnMajor4& projection,
                 const ColumnMajor4& modelview, const DepthOrderOptions& options = {});

}  // namespace plm
