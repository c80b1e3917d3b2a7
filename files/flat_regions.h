// Facets joined across flat edges: the polygons the user sees. A writer that
// leaves the triangulation out writes each such region once, as its outline.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/model.h"

namespace plm {

// The closed loop of half-edges from e along next, e first; empty when the
// loop is broken (a null link, or no return within `limit` steps).
std::vector<const Edge*> closed_loop(const Edge* e, size_t limit);

// A flat edge with a facet on both sides that no file drew (a diagonal of
// the triangulation, or of an edit): the facets on its sides are one polygon.
inline bool inside_flat_region(const Edge* e) {
    return e->type == edge_flat && e->face && e->pair && e->pair->face && !e->drawn && !e->pair->drawn;
}

struct FlatRegion {
    // Gathered across flat edges from its first facet in facelist order.
    std::vector<const Face*> faces;
    // The outline in loop order, starting at the first side of the region's
    // facets (in the order above) that does not lie inside it, so never at a
    // flat spoke around an inner vertex. Empty when the region has no single
    // simple outline of three or more sides (every edge flat as on a closed
    // surface, a hole, an outline through one vertex twice, a broken loop):
    // such a region is written as its facets.
    std::vector<const Edge*> outline;
};

// A vertex with a closed fan of edges that all lie inside flat regions is
// on no outline of the region around that fan. Merged over, it is written in
// no face of it (and read back as a loose point, or without the facets of
// that fan where it has others); kept, its flat edges stay sides, so that it
// is a corner of the polygons around it.
enum class InnerVertices { merged, kept };

class FlatRegions {
public:
    explicit FlatRegions(const Model& m, InnerVertices inner = InnerVertices::merged);

    // Whether e lies inside its region: a flat edge with a facet on both
    // sides, not ending at a kept inner vertex.
    bool joins(const Edge* e) const;

    // Every facet in exactly one region; regions in the order of their first facet.
    const std::vector<FlatRegion>& regions() const { return regions_; }

    // Whether the region of f is written facet by facet, with its flat edges.
    bool written_as_facets(const Face* f) const;

    // The loops to write in place of the facets: each region's outline, or
    // the loops of its facets when it has none.
    std::vector<std::vector<const Edge*>> loops() const;

private:
    void gather(const Model& m);
    std::vector<std::vector<const Edge*>> outline_loops(const FlatRegion& region) const;

    size_t limit_;
    std::unordered_set<const Vert*> kept_;  // inner vertices that stay corners
    std::vector<FlatRegion> regions_;
    std::unordered_map<const Face*, size_t> region_of_;
};

}  // namespace plm
