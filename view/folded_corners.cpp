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

namespace {

Rgb corner_color(const Face& f, const Edge& h, bool front, const CornerFolds& folds, const CornerContext& ctx) {
    Rgb c = shade_color(ctx.colors, front, h.vert->fold_sum, folds.fold_a, folds.fold_b, f.normal, ctx.light_dir);
    if (f.selected) c = selected_tint(c);
    if (ctx.draw_face_sign) c = face_sign_tint(c, f.parity_mv, f.parity_supp);
    return c;
}

// A triangle whose loop closes in three steps both ways and has its corners:
// its two sides are the same three half-edges in opposite orders.
bool is_whole_triangle(const Edge* e) {
    return walk::is_triangle(e) && e->prev->prev == e->next && e->next->prev == e && e->vert && e->next->vert &&
           e->prev->vert;
}

class CornerWriter {
public:
    explicit CornerWriter(CornerArrays& out) : out_(out) {}

    void put(const Rgb& c, const vector2dT& t, const vector3dT<double>& n, const vector3dT<double>& p) {
        float* col = out_.colors.data() + 3 * k_;
        float* tex = out_.tex.data() + 2 * k_;
        float* nor = out_.normals.data() + 3 * k_;
        float* pos = out_.positions.data() + 3 * k_;
        col[0] = static_cast<float>(c.r), col[1] = static_cast<float>(c.g), col[2] = static_cast<float>(c.b);
        tex[0] = static_cast<float>(t.x), tex[1] = static_cast<float>(t.y);
        nor[0] = static_cast<float>(n.x), nor[1] = static_cast<float>(n.y), nor[2] = static_cast<float>(n.z);
        pos[0] = static_cast<float>(p.x), pos[1] = static_cast<float>(p.y), pos[2] = static_cast<float>(p.z);
        ++k_;
    }
    // Room for `corners` more.
    void reserve(std::size_t corners) {
        if (3 * (k_ + corners) <= out_.positions.size()) return;
        const std::size_t n = std::max(2 * out_.positions.size() / 3, k_ + corners);
        resize(n);
    }
    void finish() { resize(k_); }

private:
    void resize(std::size_t corners) {
        out_.colors.resize(3 * corners);
        out_.tex.resize(2 * corners);
        out_.normals.resize(3 * corners);
        out_.positions.resize(3 * corners);
    }
    CornerArrays& out_;
    std::size_t k_ = 0;
};

}  // namespace

std::vector<FoldedCorner> facet_side_corners(const Face& f, bool front, const CornerContext& ctx) {
    std::vector<FoldedCorner> corners;
    const vector3dT<double> normal = front ? f.normal : -f.normal;
    for (Edge* h : side_loop(f, front, 64)) {
        if (!h->vert) return {};
        corners.push_back({corner_color(f, *h, front, corner_folds(*h), ctx),
                           corner_tex_coord(h->p2d, ctx.cp_rotation, ctx.s, ctx.tex_scale), normal, h->vert->pos});
    }
    return corners;
}

void fill_corner_arrays(const Model& model, const CornerContext& ctx, CornerArrays& out) {
    out.polygons.clear();
    CornerWriter w(out);
    w.reserve(6 * model.facelist.size());
    for (const Face& f : model.facelist) {
        Edge* e = f.edge;
        if (!e) continue;
        if (is_whole_triangle(e)) {
            // The folds and texture coordinates of a corner serve both sides.
            const Edge* h[3] = {e, e->next, e->prev};
            CornerFolds folds[3];
            vector2dT tex[3];
            for (int k = 0; k < 3; ++k) {
                folds[k] = corner_folds(*h[k]);
                tex[k] = corner_tex_coord(h[k]->p2d, ctx.cp_rotation, ctx.s, ctx.tex_scale);
            }
            for (int k : {0, 1, 2}) w.put(corner_color(f, *h[k], true, folds[k], ctx), tex[k], f.normal, h[k]->vert->pos);
            for (int k : {0, 2, 1})
                w.put(corner_color(f, *h[k], false, folds[k], ctx), tex[k], -f.normal, h[k]->vert->pos);
            continue;
        }
        if (!walk::is_triangle(e)) {
            const auto loop = walk::loop_of(e, 64);
            if (loop.size() > 3 && loop.back()->next == e) out.polygons.push_back(&f);
            continue;
        }
        // A triangle whose back links or corners are broken: each side as it walks.
        for (bool front : {true, false}) {
            const std::vector<FoldedCorner> corners = facet_side_corners(f, front, ctx);
            w.reserve(corners.size());
            for (const FoldedCorner& k : corners) w.put(k.color, k.tex, k.normal, k.pos);
        }
    }
    w.finish();
}

CornerArrays build_corner_arrays(const Model& model, const CornerContext& ctx) {
    CornerArrays out;
    fill_corner_arrays(model, ctx, out);
    return out;
}

}  // namespace plm
