// Corner data of the folded facets: colour, texture coordinate, normal and
// position of every corner, and the triangle arrays drawn in one call.
#pragma once

#include <vector>

#include "linalg/vector2d.h"
#include "model/model.h"
#include "view/shading.h"

namespace plm {

// Fold angles of the first creases on both sides of the corner at h's head:
// fold_b walking forward from h.next, fold_a walking backward from h.pair.
// Flat half-edges are passed over; 0 where a side has no crease.
struct CornerFolds {
    double fold_a = 0, fold_b = 0;
};
CornerFolds corner_folds(const Edge& h);

// 1 / the largest extent of the crease-pattern box; 1 for a box without a
// finite positive extent.
double crease_texture_scale(const Model& model);

// Texture coordinate of a corner from its crease-pattern position, rotated as
// the crease-pattern view shows it and centred on 0.5 of a tile.
vector2dT corner_tex_coord(const vector2dT& p2d, const Model::Rotation& cp_rotation, double s,
                           const vector2dT& tex_scale);

struct CornerContext {
    ShadeColors colors;
    vector3dT<double> light_dir;
    vector2dT tex_scale{1, 1};
    double s = 1;                         // crease_texture_scale
    Model::Rotation cp_rotation{1, 0};
    bool draw_face_sign = false;
};

struct FoldedCorner {
    Rgb color;
    vector2dT tex;
    vector3dT<double> normal;
    vector3dT<double> pos;
};

// The corners of one side of the facet: the front walks the loop by next with
// the facet normal, the back by prev with the normal negated. Empty when the
// loop is broken.
std::vector<FoldedCorner> facet_side_corners(const Face& f, bool front, const CornerContext& ctx);

// Render-mode arrays: every triangle's corners, front and back, in facet order.
// Loops of other lengths are not put in: those of more than three corners are
// listed for drawing as single polygons, those of fewer have no area. Floats,
// as GL takes them.
struct CornerArrays {
    std::vector<float> colors;     // 3 per corner
    std::vector<float> tex;        // 2 per corner
    std::vector<float> normals;    // 3 per corner
    std::vector<float> positions;  // 3 per corner
    std::vector<const Face*> polygons;
    std::size_t corner_count() const { return positions.size() / 3; }
};
CornerArrays build_corner_arrays(const Model& model, const CornerContext& ctx);
// The same into `out`, whose storage is reused from one frame to the next.
void fill_corner_arrays(const Model& model, const CornerContext& ctx, CornerArrays& out);

}  // namespace plm
