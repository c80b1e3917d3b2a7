#include "view/folded_corners.h"

#include <algorithm>
#include <cmath>

#include "model/halfedge_walk.h"
#include "view/view_matrices.h"

namespace plm {

namespace {

double crease_fold(Edge* start, bool forward) {
    if (!start) return 0;
    const Edge* e = Edge::skip_aux_edges(start, forward);
    return e ? e->fold_angle : 0;
}

// The loop of f in walking order, or empty when it does not close.
std::vector<Edge*> side_loop(const Face& f, bool front, std::size_t limit) {
    std::vector<Edge*> loop;
    Edge* h = f.edge;
    while (h && loop.size() <= limit) {
        loop.push_back(h);
        h = front ? h->next : h->prev;
        if (h == f.edge) return loop;
    }
    return {};
}

void append(std::vector<double>& to, std::initializer_list<double> values) {
    to.insert(to.end(), values);
}

}  // namespace

CornerFolds corner_folds(const Edge& h) {
    return {crease_fold(h.pair, false), crease_fold(h.next, true)};
}

double crease_texture_scale(const Model& model) {
    return 1 / view_extent(model.bbox_cp);
}

vector2dT corner_tex_coord(const vector2dT& p2d, const Model::Rotation& cp_rotation, double s,
                           const vector2dT& tex_scale) {
    const double c = cp_rotation.first, d = cp_rotation.second;
    return {((c * p2d.x - d * p2d.y) * s + 0.5) * tex_scale.x,
            ((d * p2d.x + c * p2d.y) * s + 0.5) * tex_scale.y};
}

std::vector<FoldedCorner> facet_side_corners(const Face& f, bool front, const CornerContext& ctx) {
    std::vector<FoldedCorner> corners;
    const vector3dT<double> normal = front ? f.normal : -f.normal;
    for (Edge* h : side_loop(f, front, 64)) {
        if (!h->vert) return {};
        const CornerFolds folds = corner_folds(*h);
        Rgb c = shade_color(ctx.colors, front, h->vert->fold_sum, folds.fold_a, folds.fold_b, f.normal,
                            ctx.light_dir);
        if (f.selected) c = selected_tint(c);
        if (ctx.draw_face_sign) c = face_sign_tint(c, f.parity_mv, f.parity_supp);
        corners.push_back({c, corner_tex_coord(h->p2d, ctx.cp_rotation, ctx.s, ctx.tex_scale), normal,
                           h->vert->pos});
    }
    return corners;
}

CornerArrays build_corner_arrays(const Model& model, const CornerContext& ctx) {
    CornerArrays out;
    const std::size_t n = model.facelist.size() * 6;
    out.colors.reserve(3 * n);
    out.tex.reserve(2 * n);
    out.normals.reserve(3 * n);
    out.positions.reserve(3 * n);
    for (const Face& f : model.facelist) {
        if (!f.edge) continue;
        if (!walk::is_triangle(f.edge)) {
            const auto loop = walk::loop_of(f.edge, 64);
            if (loop.size() > 3 && loop.back()->next == f.edge) out.polygons.push_back(&f);
            continue;
        }
        for (bool front : {true, false}) {
            for (const FoldedCorner& k : facet_side_corners(f, front, ctx)) {
                append(out.colors, {k.color.r, k.color.g, k.color.b});
                append(out.tex, {k.tex.x, k.tex.y});
                append(out.normals, {k.normal.x, k.normal.y, k.normal.z});
                append(out.positions, {k.pos.x, k.pos.y, k.pos.z});
            }
        }
    }
    return out;
}

}  // namespace plm
