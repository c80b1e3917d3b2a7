// Tube drawing of edges: radius by crease kind and force, the frame that puts
// the unit cylinder on an edge, and the cylinder mesh.
#include <gtest/gtest.h>

#include <cmath>

#include "view/tube_geometry.h"

using namespace plm;
using V = vector3dT<double>;

namespace {

TEST(TubeRadius, ByKindAndAxialForce) {
    struct Case {
        int type;
        double force_density;
        double radius;
    };
    // Valley and supp_mountain edges are thick, mountain and supp_valley thin, and a flat edge
    // gets 0 whatever its force. For an unassigned edge the sign decides: positive is thin,
    // negative thick, and zero gives the thinnest tube, 0.001.
    const Case cases[] = {{edge_valley, 0, 0.025},     {edge_supp_mountain, 0, 0.025},
                          {edge_mountain, 0, 0.005},   {edge_supp_valley, 0, 0.005},
                          {edge_flat, 1, 0},           {edge_unassigned, 2, 0.005},
                          {edge_unassigned, -2, 0.025}, {edge_unassigned, 0, 0.001}};
    for (const Case& c : cases) {
        Edge e;
        e.type = c.type;
        e.force_density = c.force_density;
        e.length = 3;
        EXPECT_EQ(tube_radius(e), c.radius) << c.type << " " << c.force_density;
    }
}

TEST(TubeFrame, PutsTheCylinderOnTheSegment) {
    const V tail{1, 2, 3}, head{4, 6, 3};  // length 5
    const double r = 0.5;
    const auto frame = tube_frame(tail, head, r);
    ASSERT_TRUE(frame.has_value());
    const V dir = (head - tail) / 5;
    // With r = 0.5 the tube reaches 0.3 past each end, so the cylinder's z from -1 to 1 covers a
    // length of 5.6 on an edge of length 5.
    const double past = 0.6 * r;  // beyond each end
    EXPECT_NEAR((transform_point(*frame, {0, 0, 1}) - (head + dir * past)).abs(), 0, 1e-12);
    EXPECT_NEAR((transform_point(*frame, {0, 0, -1}) - (tail - dir * past)).abs(), 0, 1e-12);
    for (double t : {0.0, 1.0, 2.5}) {
        // Points of the unit circle at z = 0 must land around the edge's midpoint, at distance r
        // and at right angles to the edge. This shows that the frame keeps the section round
        // although it stretches the length.
        const V rim = transform_point(*frame, {std::cos(t), std::sin(t), 0}) - (tail + head) * 0.5;
        EXPECT_NEAR(rim.abs(), r, 1e-12);
        EXPECT_NEAR(rim.dot(dir), 0, 1e-12);
    }
}

// An edge without length has no direction to build a frame from, so the result is empty and must
// be checked before use.
TEST(TubeFrame, ZeroLengthEdgeHasNoTube) {
    EXPECT_FALSE(tube_frame({1, 1, 1}, {1, 1, 1}, 0.1).has_value());
    // Along each axis the side vectors still exist.
    for (const V& a : {V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)}) EXPECT_TRUE(tube_frame({0, 0, 0}, a, 0.1).has_value());
}

TEST(UnitCylinder, ClosedRingAndCaps) {
    const CylinderMesh& c = unit_cylinder();
    // 64 side vertices of three coordinates each form 32 pairs of a bottom and a top vertex.
    ASSERT_EQ(c.side_positions.size(), 64u * 3);
    ASSERT_EQ(c.side_normals.size(), 64u * 3);
    ASSERT_EQ(c.bottom_positions.size(), 33u * 3);
    ASSERT_EQ(c.top_positions.size(), 33u * 3);
    // Vertex 62 starts at array index 186. It must repeat x and y of vertex 0, or a gap would stay
    // open in the side, so the 32 pairs make 31 distinct positions around the ring.
    const std::size_t last = 62 * 3;  // bottom vertex of the last pair
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(c.side_positions[last + k], c.side_positions[k], 1e-12);
    for (std::size_t i = 0; i < 64; ++i) {
        const double x = c.side_normals[3 * i], y = c.side_normals[3 * i + 1];
        EXPECT_NEAR(x * x + y * y, 1, 1e-12);
        // Side vertices lie only on the two end planes, z = -1 and z = 1, the range that
        // tube_frame maps onto the edge.
        EXPECT_EQ(std::abs(c.side_positions[3 * i + 2]), 1);
    }
    EXPECT_EQ(c.bottom_positions[2], -1);
    EXPECT_EQ(c.top_positions[2], 1);
}

}  // namespace
