/*
 * Turns the state of an edge or vertex, together with the current tool, into a line or point style
 * and decides which of two paired halves stands for the edge. Nothing is stored and no GL call is
 * made, so callers can ask in any order.
 */
#include "view/folded_styles.h"

namespace plm {

namespace {
bool both_ids(const Edge& h) {
    return h.vert && h.pair && h.pair->vert && h.vert->id >= 0 && h.pair->vert->id >= 0;
}
}  // namespace

// With head ids 3 and 7, the half with 3 is drawn and its pair is not. A border half without a
// pair passes, since its id test cannot hold.
bool is_drawn_half(const Edge& h) {
    return !(both_ids(h) && h.vert->id >= h.pair->vert->id);
}

bool is_primary_half(const Edge& h) {
    return both_ids(h) && h.vert->id < h.pair->vert->id;
}

std::optional<LineStyle> folded_edge_style(const Edge& h, bool show_flat_edges, bool selection_mode) {
    const Edge* p = h.pair;
    if (h.selected || (p && p->selected)) return LineStyle{2, {1, 0.8, 0.8}};
    if (h.boundary || (p && p->boundary)) return LineStyle{2, {0, 0, 0}};
    switch (h.type) {
        case edge_mountain: return LineStyle{2, {0.75, 0.25, 0.25}};
        case edge_valley: return LineStyle{2, {0.25, 0.25, 0.75}};
        case edge_supp_mountain: return LineStyle{2, {1, 0.5, 0.5}};
        case edge_supp_valley: return LineStyle{2, {0.5, 0.5, 1}};
        case edge_flat:
            // In selection mode a hidden flat crease still gets a style, so it stays pickable.
            if (!show_flat_edges && !selection_mode) return std::nullopt;
            return LineStyle{0.5, {0.8, 0.8, 0.8}};
        case edge_unassigned: return LineStyle{2, {0.5, 0.5, 0.5}};
        default: return LineStyle{1, {0, 0, 0.5}};
    }
}

bool shows_rigid_mark(const Edge& h, bool draw_rigid, ToolId tool) {
    return (draw_rigid || tool == ToolId::rigidize_edge) && h.rigid;
}

PointStyle folded_vertex_style(const Vert& v, ToolId tool) {
    PointStyle s{1, {0.9, 0.9, 0.9}};
    if (v.selected) {
        s = {6, {1, 0.8, 0.8}};
    } else if (v.grounded && tool == ToolId::stitch_to_ground) {
        s = {6, {0, 0, 1.4}};
    }
    // Flags add to the base: a selected support vertex goes from size 6 to 11.
    if (v.support && tool == ToolId::set_as_support) {
        s.size += 5;
        s.color = s.color + Rgb{1, -0.9, -0.9};
    }
    if (v.non_dev && tool == ToolId::non_dev) {
        s.size += 5;
        s.color = s.color + Rgb{-0.9, 0.5, 0.5};
    }
    if (v.non_flat && tool == ToolId::non_flat) {
        s.size += 5;
        s.color = s.color + Rgb{-0.5, 0.5, -0.9};
    }
    return s;
}

PointStyle reference_vertex_style(const Vert& v) {
    return v.selected ? PointStyle{6, {0.8, 0.8, 0}} : PointStyle{4, {0, 0.8, 0}};
}

}  // namespace plm
