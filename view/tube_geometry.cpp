/*
 * Supplies what drawing an edge as a tube needs: a radius, a matrix placing a unit cylinder on the
 * segment, and the shared cylinder mesh.
 */
#include "view/tube_geometry.h"

#include <algorithm>
#include <cmath>

#include "core/constants.h"

namespace plm {

double tube_radius(const Edge& h) {
    switch (h.type) {
        case edge_valley:
        case edge_supp_mountain: return 0.025;
        case edge_flat: return 0;
        case edge_mountain:
        case edge_supp_valley: return 0.005;
        default: break;
    }
    // Edge types without a case above are sized by the sign of their force.
    const double f = h.force_density * h.length;
    if (f > 0) return 0.005;   // tension
    if (f < 0) return 0.025;   // compression
    return 0.001;
}

std::optional<Mat4> tube_frame(const vector3dT<double>& tail, const vector3dT<double>& head, double r) {
    const vector3dT<double> m = (tail + head) * 0.5;
    const vector3dT<double> a = head - m;
    const double len = a.abs();
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(len > 0) || !std::isfinite(len)) return std::nullopt;
    // The helper axis is never parallel to a segment of non-zero length, so the cross product
    // below can be normalized.
    const vector3dT<double> k = std::abs(a.y) > std::abs(a.x) ? vector3dT<double>{1, 0, 0}
                                                               : vector3dT<double>{0, 1, 0};
    const vector3dT<double> u = a.cross(k).normalized();
    const vector3dT<double> w = a.cross(u).normalized();
    Mat4 frame = Mat4::identity();
    for (int i = 0; i < 3; ++i) {
        frame(i, 0) = r * u(i);
        frame(i, 1) = r * w(i);
        // The half vector is left unnormalized, so z = 1 lands on the head and z = -1 on the tail.
        frame(i, 2) = a(i);
        frame(i, 3) = m(i);
    }
    // With half length 1 and r = 0.1 the factor is 1.06, adding 0.06 at each end. The 0.001 floor
    // bounds the factor for very short segments.
    return frame * scale_matrix(1, 1, 1 + 0.6 * r / std::max(len, 0.001));
}

const CylinderMesh& unit_cylinder() {
    // Built on the first call and shared by later ones.
    static const CylinderMesh mesh = [] {
        CylinderMesh c;
        const int n = CylinderMesh::segments;
        // Each fan starts with its centre, so 32 ring points make 33 vertices.
        c.bottom_positions = {0, 0, -1};
        c.top_positions = {0, 0, 1};
        for (int k = 0; k < n; ++k) {
            // The last angle equals the first: the ring closes on itself.
            const double t = k * two_pi / (n - 1);
            const double x = std::cos(t), y = std::sin(t);
            c.side_positions.insert(c.side_positions.end(), {x, y, -1, x, y, 1});
            c.side_normals.insert(c.side_normals.end(), {x, y, 0, x, y, 0});
            c.bottom_positions.insert(c.bottom_positions.end(), {x, y, -1});
            c.top_positions.insert(c.top_positions.end(), {x, y, 1});
        }
        return c;
    }();
    return mesh;
}

}  // namespace plm
