// Triangulation of one polygon facet from its corner positions alone, as the
// list of splits that cut it into triangles; the model applies them to its
// half-edges (triangulate_face).
#pragma once

#include <vector>

#include "linalg/vector3d.h"

namespace plm {

// A facet loop: corner i is the head of side i, side 0 is the loop's first
// half-edge. `vertex` names the vertex at each corner (one vertex may stand at
// several corners); empty means every corner has its own. `normal` is the
// facet's stored normal, used only where the corners span no plane.
struct PolygonLoop {
    std::vector<vector3dT<double>> corners;
    std::vector<int> vertex;
    vector3dT<double> normal;
};

// One split of a facet by a new edge between the heads of two of its
// half-edges, as split_face does it. Half-edges are numbered: the loop's sides
// 0 .. n-1, then split k adds n + 2k (ending at the head of e1, left in e0's
// facet) and n + 2k + 1 (ending at the head of e0, bounding the new facet).
struct PolygonSplit {
    int e0 = -1;
    int e1 = -1;
    bool operator==(const PolygonSplit&) const = default;
};

// The n - 3 splits, in the order they are to be made, that cut a loop of
// n corners into triangles; none for fewer than four corners.
//
// In a loop that is simple in its own plane each cut removes a triangle over a
// side, chosen as the facet loop's triangulation always chose it (see the
// source). A loop that crosses or touches itself in that plane, or spans no
// plane at all, has no inside to go by: it is halved by a diagonal from the
// head of side 0 to the corner half way round (split 0: sides 0 and n / 2),
// and each half likewise from the side after the new edge, the half with
// side 0 first.
std::vector<PolygonSplit> triangulate_polygon(const PolygonLoop& loop);

}  // namespace plm
