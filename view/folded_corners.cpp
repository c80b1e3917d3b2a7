#include "view/folded_corners.h"

#include <algorithm>
#include <cmath>

#include "model/halfedge_walk.h"
#include "model/model.h"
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

void put(CornerArrays& out, std::size_t k, const Rgb& c, const vector2dT& t, const vector3dT<double>& n,
         const vector3dT<double>& p) {
    float* col = out.colors.data() + 3 * k;
    float* tex = out.tex.data() + 2 * k;
    float* nor = out.normals.data() + 3 * k;
    float* pos = out.positions.data() + 3 * k;
    col[0] = static_cast<float>(c.r), col[1] = static_cast<float>(c.g), col[2] = static_cast<float>(c.b);
    tex[0] = static_cast<float>(t.x), tex[1] = static_cast<float>(t.y);
    nor[0] = static_cast<float>(n.x), nor[1] = static_cast<float>(n.y), nor[2] = static_cast<float>(n.z);
    pos[0] = static_cast<float>(p.x), pos[1] = static_cast<float>(p.y), pos[2] = static_cast<float>(p.z);
}

void resize(CornerArrays& out, std::size_t corners) {
    out.colors.resize(3 * corners);
    out.tex.resize(2 * corners);
    out.normals.resize(3 * corners);
    out.positions.resize(3 * corners);
}

// The six corners of a whole triangle from corner k on: the front, then the
// back. The folds and texture coordinates of a corner serve both sides.
void put_triangle(CornerArrays& out, std::size_t k, const Face& f, const CornerContext& ctx) {
    Edge* e = f.edge;
    const Edge* h[3] = {e, e->next, e->prev};
    CornerFolds folds[3];
    vector2dT tex[3];
    for (int i = 0; i < 3; ++i) {
        folds[i] = corner_folds(*h[i]);
        tex[i] = corner_tex_coord(h[i]->p2d, ctx.cp_rotation, ctx.s, ctx.tex_scale);
    }
    for (int i : {0, 1, 2}) put(out, k++, corner_color(f, *h[i], true, folds[i], ctx), tex[i], f.normal, h[i]->vert->pos);
    for (int i : {0, 2, 1})
        put(out, k++, corner_color(f, *h[i], false, folds[i], ctx), tex[i], -f.normal, h[i]->vert->pos);
}

// Facets at which a walk over the list starts the threads: below it the
// team costs more than it saves.
constexpr std::ptrdiff_t threaded_facets = 2048;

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
    // Whole triangles take six corners each, at their place in the list; the
    // corners are far apart in memory, so the walks to them go on threads.
    // The solver's arrays hold the facets in list order while they describe
    // the model; a walk of the list waits on memory at every node.
    std::vector<const Face*> faces;
    if (const ElementArrays* a = model.solver.current_elements(model)) {
        faces.assign(a->faces.begin(), a->faces.end());
    } else {
        faces.reserve(model.facelist.size());
        for (const Face& f : model.facelist) faces.push_back(&f);
    }
    const auto n = static_cast<std::ptrdiff_t>(faces.size());
    std::vector<unsigned char> whole(faces.size());
    resize(out, 6 * faces.size());
#pragma omp parallel for schedule(static) if (n >= threaded_facets)
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const Face& f = *faces[static_cast<std::size_t>(i)];
        if (!f.edge || !is_whole_triangle(f.edge)) continue;
        whole[static_cast<std::size_t>(i)] = 1;
        put_triangle(out, 6 * static_cast<std::size_t>(i), f, ctx);
    }
    if (std::all_of(whole.begin(), whole.end(), [](unsigned char w) { return w != 0; })) return;

    // Some facets are not whole triangles: the arrays again, in list order.
    CornerArrays all;
    std::size_t k = 0;
    auto room = [&](std::size_t corners) {
        if (3 * (k + corners) > all.positions.size()) resize(all, std::max(2 * k, k + corners));
    };
    auto copy = [&](const CornerArrays& from, std::size_t at, std::size_t corners) {
        room(corners);
        std::copy_n(from.colors.begin() + 3 * at, 3 * corners, all.colors.begin() + 3 * k);
        std::copy_n(from.tex.begin() + 2 * at, 2 * corners, all.tex.begin() + 2 * k);
        std::copy_n(from.normals.begin() + 3 * at, 3 * corners, all.normals.begin() + 3 * k);
        std::copy_n(from.positions.begin() + 3 * at, 3 * corners, all.positions.begin() + 3 * k);
        k += corners;
    };
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const Face& f = *faces[i];
        if (whole[i]) {
            copy(out, 6 * i, 6);
            continue;
        }
        if (!f.edge) continue;
        if (!walk::is_triangle(f.edge)) {
            const auto loop = walk::loop_of(f.edge, 64);
            if (loop.size() > 3 && loop.back()->next == f.edge) out.polygons.push_back(&f);
            continue;
        }
        // A triangle whose back links or corners are broken: each side as it walks.
        for (bool front : {true, false}) {
            const std::vector<FoldedCorner> corners = facet_side_corners(f, front, ctx);
            room(corners.size());
            for (const FoldedCorner& c : corners) put(all, k++, c.color, c.tex, c.normal, c.pos);
        }
    }
    resize(all, k);
    std::swap(out.colors, all.colors);
    std::swap(out.tex, all.tex);
    std::swap(out.normals, all.normals);
    std::swap(out.positions, all.positions);
}

CornerArrays build_corner_arrays(const Model& model, const CornerContext& ctx) {
    CornerArrays out;
    fill_corner_arrays(model, ctx, out);
    return out;
}

}  // namespace plm
