/*
 * Averages the members' unit normals and midpoints, then moves the centre along the mean normal
 * toward the viewer by a fifth of the midpoints' spread.
 */
#include "view/edge_group_glyph.h"

#include <cmath>

#include "view/mat4.h"

namespace plm {

namespace {
// A unit vector, or zero for a zero or broken sum (normalize would assert).
vector3dT<double> unit_or_zero(const vector3dT<double>& v) {
    const double len = v.abs();
    return len > 0 && std::isfinite(len) ? v / len : vector3dT<double>{0, 0, 0};
}
}  // namespace

vector3dT<double> view_direction(const ViewState& view) {
    // A rotation's transpose is its inverse, so this product undoes the tilt and the azimuth
    // without a solve.
    const Mat4 back = rotation_matrix(view.azimuth, {0, 0, 1}).transposed() *
                      rotation_matrix(view.tilt, {-1, 0, 0}).transposed();
    return transform_direction(back, view.eye - view.center);
}

GroupGlyph edge_group_glyph(const Model::Edgegroup& group, const ViewState& view) {
    GroupGlyph glyph;
    vector3dT<double> n{0, 0, 0}, c{0, 0, 0};
    for (const Edge* e : group.edges) {
        if (!PLM_ASSERT_MSG(e != nullptr, "edge != nullptr")) continue;
        if (!PLM_ASSERT_MSG(e->pair != nullptr && e->vert != nullptr && e->pair->vert != nullptr,
                            "get_pair() != nullptr && get_vert() != nullptr && "
                            "get_pair()->get_vert() != nullptr"))
            continue;
        vector3dT<double> sum{0, 0, 0};
        if (e->face) sum += e->face->normal;
        if (e->pair->face) sum += e->pair->face->normal;
        n += unit_or_zero(sum);
        const vector3dT<double> mid = (e->vert->pos + e->pair->vert->pos) * 0.5;
        glyph.midpoints.push_back(mid);
        c += mid;
    }
    // Returning here keeps the divisions by count below away from zero.
    if (glyph.midpoints.empty()) return glyph;
    const double count = static_cast<double>(glyph.midpoints.size());
    n /= count;
    c /= count;
    double sq = 0;
    for (const auto& m : glyph.midpoints) sq += (m - c).abs2();
    const double rms = std::sqrt(sq / count);
    const double side = n.dot(view_direction(view)) > 0 ? 1 : -1;
    // n is not normalised again, so disagreeing normals pull the point toward the centre.
    // Midpoints at x = 0 and 2 give c.x = 1 and rms = 1, hence an offset of 0.2 for a unit n.
    glyph.point = c + n * (side * 0.2 * rms);
    return glyph;
}

}  // namespace plm
