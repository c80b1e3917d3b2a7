// Tensegritize: a surface prepared for the tensegrity mode. Every vertex with
// creases is truncated (replaced by one new vertex per sector, turned by 45
// degrees about the middle of an edge of that sector), and edges are
// collected into equal-tension groups by one of four rules.
#pragma once

#include "model/model.h"
#include "pattern/vertex_sectors.h"

namespace plm {

// The grouping rules, by the letters the dialog's buttons stand for.
enum class EqualTensionMode : char {
    none = 'n',        // "&None": truncation only
    edge_based = 'e',  // "&Edge Based": the four other sides of the two triangles at each valley
    face_based = 'f',  // "&Face Based": the sides of every polygon whose sides are all mountains
    star_loop = 's',   // "&Star Loop": the edges leading into such a polygon's corners
};

// Truncates every vertex with creases (vertex_sectors.h): each sector's new
// vertex is the vertex turned by -45 degrees about the normal of the first
// edge of the sector that is not flat, through that edge's midpoint. Per
// crease end one triangle (valley toward the far end, mountains beside), and
// at a closed vertex of three creases or more a mountain polygon through its
// sector vertices. Then the groups of `mode` are appended to eqten_groups
// (those there stay; "%zd eqten groups" names their count unless the mode is
// none). Ends triangulated and numbered, with rest lengths, targets from the
// crease types, the crease forces reset and the conditions rebuilt.
VertexReplacement set_equal_tension(Model& m, EqualTensionMode mode);

}  // namespace plm
