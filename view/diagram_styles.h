// Lines, points and positions of the 2D diagrams (crease pattern, flat-folded
// layout, UV view) and of the force diagram, without GL.
#pragma once

#include <optional>

#include "linalg/vector2d.h"
#include "linalg/vector3d.h"
#include "model/model.h"
#include "view/folded_styles.h"
#include "view/shading.h"

namespace plm {

// Line of a half-edge in the 2D diagrams, first match; none for a flat crease
// while flat edges are hidden (neither drawn nor picked). Unassigned and flat
// creases are white in the flat layout, where white multiplies to nothing.
std::optional<LineStyle> pattern_edge_style(const Edge& h, bool show_flat_edges, bool flat_layout);

// Point of a vertex in the 2D diagrams.
PointStyle pattern_vertex_style(const Vert& v);

// Line of a force-diagram edge; none for flat creases.
std::optional<LineStyle> force_edge_style(const Edge& h);

// A vertex's place in the crease pattern (or, with `flat`, the flat layout):
// the corner of the half-edge ending at it before its first outgoing one.
// None for a vertex without outgoing half-edges.
std::optional<vector2dT> diagram_vertex_position(const Vert& v, bool flat);

// Ends of a force-diagram edge: P1 at the pair's facet point, P2 at h's. A
// missing facet's end is put along the crease, force density times its
// length away from the other. None unless h has a pair, both end vertices and
// a facet on at least one side.
struct ForceEdgeEnds {
    vector3dT<double> p1, p2;
};
std::optional<ForceEdgeEnds> force_edge_ends(const Edge& h);

// Corner colour of the UV view: the position within the model's box, scaled
// by the box diagonal.
Rgb uv_corner_color(const vector3dT<double>& pos, const BoundingBox& box);

// A window point (pixels, y down) in normalised device coordinates at z = 1,
// for a viewport of w by h pixels.
vector3dT<double> window_to_ndc(const vector2dT& p, double w, double h);

}  // namespace plm
