/*
 * Derives styles and positions for the 2D and force diagrams from the arguments alone, keeping no
 * state. Edge styles go by selection, then boundary, then crease type, and an empty optional tells
 * the caller there is nothing to draw.
 */
#include "view/diagram_styles.h"

#include <cmath>

namespace plm {

std::optional<LineStyle> pattern_edge_style(const Edge& h, bool show_flat_edges, bool flat_layout) {
    // Tested before the type, so a selected flat crease keeps its line even while flat edges are
    // hidden.
    if (h.selected || (h.pair && h.pair->selected)) return LineStyle{4, {1, 0.8, 0.8}};
    if (h.boundary) return LineStyle{3, {0, 0.1, 0}};
    switch (h.type) {
        case edge_mountain: return LineStyle{2, {0.5, 0, 0}};
        case edge_valley: return LineStyle{2, {0, 0, 0.5}};
        case edge_supp_mountain: return LineStyle{2, {1, 0.5, 0}};
        case edge_supp_valley: return LineStyle{2, {0, 0.5, 1}};
        case edge_flat:
            if (!show_flat_edges) return std::nullopt;
            return LineStyle{1, flat_layout ? Rgb{1, 1, 1} : Rgb{0.8, 0.8, 0.8}};
        case edge_unassigned: return LineStyle{1, flat_layout ? Rgb{1, 1, 1} : Rgb{0.5, 0.5, 0.5}};
        default: return LineStyle{1, {0, 0, 0.5}};
    }
}

PointStyle pattern_vertex_style(const Vert& v) {
    return v.selected ? PointStyle{6, {1, 0.8, 0.8}} : PointStyle{1, {0, 0, 0}};
}

std::optional<LineStyle> force_edge_style(const Edge& h) {
    const Edge* p = h.pair;
    if (h.selected || (p && p->selected)) return LineStyle{4, {1, 0.8, 0.8}};
    if (h.boundary || (p && p->boundary)) return LineStyle{2, {0, 0, 0}};
    switch (h.type) {
        case edge_mountain: return LineStyle{2, {0.75, 0.25, 0.25}};
        case edge_valley: return LineStyle{2, {0.25, 0.25, 0.75}};
        case edge_supp_mountain: return LineStyle{2, {1, 0.5, 0.5}};
        case edge_supp_valley: return LineStyle{2, {0.5, 0.5, 1}};
        case edge_flat: return std::nullopt;
        case edge_unassigned: return LineStyle{1, {0.5, 0.5, 0.5}};
        default: return LineStyle{1, {0, 0, 0.5}};
    }
}

std::optional<vector2dT> diagram_vertex_position(const Vert& v, bool flat) {
    if (v.edge.empty() || !v.edge.front() || !v.edge.front()->prev) return std::nullopt;
    // The corner coordinates sit on the half-edge that ends at the vertex, hence prev and not the
    // outgoing edge.
    const Edge* corner = v.edge.front()->prev;
    return flat ? corner->p2d_flat : corner->p2d;
}

std::optional<ForceEdgeEnds> force_edge_ends(const Edge& h) {
    const Edge* p = h.pair;
    if (!p || !h.vert || !p->vert) return std::nullopt;
    if (!h.face && !p->face) return std::nullopt;
    // With h's vertex at (2, 0, 0), the pair's at (0, 0, 0) and density 0.5, crease is (1, 0, 0).
    // If the pair has no facet and h's facet point is (1, 0, 0), P1 falls at (0, 0, 0).
    const vector3dT<double> crease = (h.vert->pos - p->vert->pos) * h.force_density;
    ForceEdgeEnds ends;
    ends.p1 = p->face ? p->face->dual_point : h.face->dual_point - crease;
    ends.p2 = h.face ? h.face->dual_point : p->face->dual_point + crease;
    return ends;
}

Rgb uv_corner_color(const vector3dT<double>& pos, const BoundingBox& box) {
    const double d = (box.max - box.min).abs();
    // The negated test also catches NaN.
    if (!(d > 0) || !std::isfinite(d)) return {0, 0, 0};
    // A 3 by 4 by 0 box has d = 5, so its far corner becomes (0.6, 0.8, 0).
    const vector3dT<double> q = (pos - box.min) / d;
    return {q.x, q.y, q.z};
}

vector3dT<double> window_to_ndc(const vector2dT& p, double w, double h) {
    if (!(w > 0)) w = 1;
    if (!(h > 0)) h = 1;
    // In an 800 by 600 window, (200, 150) becomes (-0.5, 0.5).
    return {2 * p.x / w - 1, 1 - 2 * p.y / h, 1};
}

}  // namespace plm
