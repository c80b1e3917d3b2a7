// Plicatize: a surface turned into a fold pattern. Every edge between two
// facets becomes a crease, and every vertex with creases is replaced by a
// small motif: the facets around it shrink toward their centres and creased
// tucks fill the gaps between them.
#pragma once

#include "model/model.h"
#include "pattern/vertex_sectors.h"

namespace plm {

// The motifs, by the letters the dialog's buttons stand for.
enum class VertexPatternKind : char {
    star = 'v',        // "&Star": per crease end two tucks meeting at a centre below the vertex
    curly_star = 'c',  // "&Curly Star": the star with a turned inner vertex per crease
    twist = 't',       // "T&wist": a twisted inner polygon, no centre
    truncated = 's',   // "&Truncated": an inner polygon of every sector
};

// Replaces every vertex with creases (vertex_sectors.h) by the motif `kind`
// at the scale x in (0, 1]: each sector's new vertex lies at (1 - x) times
// its facet's centre plus x times the vertex. With `stitch`, neighbouring
// sector vertices are stitched (a closed vertex of n creases gets n - 1
// stitches, an open one one per crease). The result is triangulated and
// numbered, with rest lengths, targets, layer parities and angle-sum targets
// from its new shape; every crease is a mountain or a valley. An x outside
// (0, 1] is refused (reported, no change).
VertexReplacement generate_vertex_pattern(Model& m, VertexPatternKind kind, double x, bool stitch);

}  // namespace plm
