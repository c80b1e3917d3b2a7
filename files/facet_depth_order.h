// The painter's order of the facets for one view: farther facets first, so
// that drawing the list from front to back paints over what lies behind.
//
// The facets are sorted by the depth of their projected centroids, then the
// order is repaired pairwise with the depth-sort overlap tests: depth ranges,
// screen boxes, the two half-space tests and a true outline overlap test.
// Every facet carries a weight that shrinks its outline toward its centroid
// for the tests; a facet moved in front of another shrinks by 0.99, which
// breaks cycles of facets overlapping one another.
//
// The repair always ends. Two facets in one plane (the layers of a flat-folded
// stack) leave each other in place; and after `pair_move_cap` moves of one
// facet before the same other one the pair is left as it stands.
//
// Console: "flip a/b\t" per move, "x" for outlines found crossing, "[]" for an
// outline found inside another, and " N facets reordered\n" at the end.
#pragma once

#include <list>

#include "files/projection.h"
#include "model/model.h"

namespace plm {

struct DepthOrderOptions {
    // Moves of facet b before facet a, per ordered pair, after which b stays.
    // Facets piercing each other settle by shrinking within some hundreds.
    int pair_move_cap = 1000;
    // Plane-test values (normalised device units) down to -tolerance count as
    // lying in the plane: a pair failing both plane tests only by so little is
    // coplanar and keeps its order.
    double coplanar_tolerance = 1e-12;
    // Finds the facets whose screen boxes meet through a grid; false looks at
    // every later facet. Both give the same order.
    bool screen_grid = true;
};

// Reorders `orderingfacelist` into painter's order for the view given by the
// projection and modelview matrices; the facets' loops name the vertices
// projected. Facets whose loop does not close keep the place the depth sort
// gives them. Returns the number of moves.
int order_facets(std::list<const Face*>& orderingfacelist, const ColumnMajor4& projection,
                 const ColumnMajor4& modelview, const DepthOrderOptions& options = {});

}  // namespace plm
