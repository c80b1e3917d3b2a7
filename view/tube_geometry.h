// Geometry of the tube drawing of edges: radii by crease kind and force, the
// frame that places a unit cylinder along an edge, and the cylinder itself.
#pragma once

#include <optional>
#include <vector>

#include "model/model.h"
#include "view/mat4.h"

namespace plm {

// Radius before scaling by the mean edge length; 0 for no tube.
double tube_radius(const Edge& h);

// Maps the unit cylinder (radius 1, z from -1 to 1) onto the segment tail-head
// with radius r, stretched 0.6 r past each end. None for a zero-length segment,
// which has no direction.
std::optional<Mat4> tube_frame(const vector3dT<double>& tail, const vector3dT<double>& head, double r);

// Unit cylinder: a quad strip of 64 vertices with radial normals, then two
// triangle fans of 33 vertices (bottom, top) with axial normals.
struct CylinderMesh {
    static constexpr int segments = 32;
    std::vector<double> side_positions, side_normals;  // 3 per vertex
    std::vector<double> bottom_positions, top_positions;
};
const CylinderMesh& unit_cylinder();

}  // namespace plm
