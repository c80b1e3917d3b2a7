// Line and point styles of the folded form, by element state and tool.
#pragma once

#include <optional>

#include "model/model.h"
#include "view/shading.h"
#include "view/view_switches.h"

namespace plm {

struct LineStyle {
    double width = 1;
    Rgb color;
};

struct PointStyle {
    double size = 1;
    Rgb color;
};

// One half per edge: false for the half whose head id is not smaller than its
// pair's head id when both ids are present; halves with missing ids are drawn.
bool is_drawn_half(const Edge& h);
// The stricter test of the tubes and underlays: both ids present, head id smaller.
bool is_primary_half(const Edge& h);

// Colour and width of a crease line, first match; none when the crease is
// not drawn (a flat crease in the image while flat edges are hidden).
std::optional<LineStyle> folded_edge_style(const Edge& h, bool show_flat_edges, bool selection_mode);

// Whether a green line marks the edge as rigid under the crease line.
bool shows_rigid_mark(const Edge& h, bool draw_rigid, ToolId tool);
inline constexpr LineStyle rigid_mark_style{3, {0, 1, 0}};
// The paper strip under each crease while facets are hidden.
inline constexpr LineStyle underlay_style{8, {1, 1, 1}};

// Point of a mesh vertex: selected, or flagged for the current tool, makes it
// larger and coloured. Plain vertices keep size 1.
PointStyle folded_vertex_style(const Vert& v, ToolId tool);
// Plain points are drawn only for picking.
inline bool vertex_point_drawn(const PointStyle& s, bool selection_mode) {
    return selection_mode || s.size != 1;
}
PointStyle reference_vertex_style(const Vert& v);

}  // namespace plm
