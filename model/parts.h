// Connected parts, layer parity, and the unfolding into the crease-pattern,
// flat-folded and force-diagram layouts.
#pragma once

#include <vector>

#include "model/model.h"

namespace plm {

// Completes `roots` (one facet half-edge per connected part, boundary parts
// first) and prints the part count. Roots that lost their facet or share a
// part with an earlier root are dropped.
void count_parts(Model& m);
// The same over an array of m's facets in list order.
void count_parts(Model& m, const std::vector<Face*>& faces);

// Whether a step brings the geometry up to date first (or after), or the
// caller already has (or will).
enum class Geometry { refresh, current };

// Facet parities flooded from each root (parity_mv flips across mountain
// and valley creases, parity_supp across supplementary ones), then vertex
// parities (0 when mixed), then update_all (the vertices' angle sums read
// the parities) unless the caller updates next. Roots that do not match the
// parts are counted again first; afterwards they match.
void assign_layer_parity(Model& m, Geometry after = Geometry::refresh);
// The same over arrays of m's vertices and facets in list order.
void assign_layer_parity(Model& m, const std::vector<Vert*>& verts, const std::vector<Face*>& faces,
                         Geometry after = Geometry::refresh);

// Whether the layouts check that `roots` still names one facet in every part
// (and count the parts again when not), or the caller knows it does: the
// check floods the whole model.
enum class Roots { check, current };

// Whether update_2d unfolds the parts with the switches as they are (not with
// develop_robust, whose layout copies `xy`).
bool update_2d_unfolds(const Model& m);

// 2D layouts as the switches ask: copies of `xy` with develop_robust, else
// an unfolding followed by `xy` := mean of each vertex's corners.
void update_2d(Model& m, Geometry before = Geometry::refresh, Roots roots = Roots::check);
// The same over arrays of m's vertices and facets in list order.
void update_2d(Model& m, const std::vector<Vert*>& verts, const std::vector<Face*>& faces, Geometry before,
               Roots roots);

// Crease-pattern (p2d) and flat-folded (p2d_flat) layouts and the force
// diagram (dual_point) of every part, never crossing the cut path.
void unfold_parts(Model& m, Geometry before = Geometry::refresh, Roots roots = Roots::check);
// The same with m's facets given as an array.
void unfold_parts(Model& m, const std::vector<Face*>& faces, Geometry before, Roots roots);

}  // namespace plm
