// A model's UV map read back: the facet under a point of the plane, and the
// point of the surface (with an offset along its normal) that lies there.
// The pattern generators lay their lattices over the map with these.
#pragma once

#include <optional>

#include "linalg/vector3d.h"
#include "model/model.h"

namespace plm {

// The facet whose UV triangle holds (u, v), found by walking from `start`
// (the first facet when null) across the side the point lies beyond. A walk
// that leaves the surface goes on from the facet beside the boundary side
// nearest to the point, and returns that facet when it leaves again. A walk
// that goes round (a map that folds over itself) stops after as many steps
// as there are facets; then every facet is tried, and without a hit the
// facet beside the nearest boundary side is taken. Null without facets.
const Face* locate_uv_face(const Model& m, double u, double v, const Face* start = nullptr);

// locate_uv_face, kept only when (u, v) lies inside it or beyond none of its
// sides by more than 1 % of that side's length; null otherwise.
const Face* find_uv_face(const Model& m, double u, double v, const Face* start = nullptr);

// The surface point over (u, v) on the triangle located from `hint`, moved
// by h times the facet's UV-to-surface scale along the normal interpolated
// there. Nothing when the facet is no triangle, its UV triangle has no area
// or is turned over, or the point is not finite.
std::optional<vector3dT<double>> uv_to_3d(const Model& m, double u, double v, double h, const Face* hint);

}  // namespace plm
