// Polygons cut into triangles by their ears: the triangles cover the inside
// of the outline exactly once, holes and the outside not at all.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "linalg/polygon_ears.h"

using namespace plm;

namespace {

using Polygon = std::vector<vector2dT>;

// Inside by the even-odd rule, from the outline alone; a keyhole's bridge,
// walked both ways, cancels.
bool inside(const Polygon& p, const vector2dT& q) {
    bool in = false;
    // j trails i by one corner and starts at the last, so the closing side is tested too.
    // Comparing both ends with the same strict test counts a corner level with q for only one of
    // two sides passing through it, and skips horizontal sides, so the division never meets a zero
    // height.
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        if ((p[i].y > q.y) != (p[j].y > q.y) &&
            q.x < p[j].x + (q.y - p[j].y) / (p[i].y - p[j].y) * (p[i].x - p[j].x))
            in = !in;
    return in;
}

bool in_triangle(const vector2dT& a, const vector2dT& b, const vector2dT& c, const vector2dT& q) {
    // Either turning direction is accepted, but the signs must be strict: a point on a side, or a
    // triangle without area, gives no hit.
    const double d1 = (b - a).cross(q - a), d2 = (c - b).cross(q - b), d3 = (a - c).cross(q - c);
    return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
}

TEST(PolygonEars, TrianglesCoverTheInsideOnce) {
    struct Case {
        const char* name;
        Polygon corners;
    };
    const Case cases[] = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}},
        {"convex, clockwise", {{0, 0}, {0, 2}, {3, 3}, {4, 1}, {2, -1}}},
        {"L shape", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}},
        {"comb", {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
        {"corner on a straight side", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}},
        {"square with a square hole, bridged",
         {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}}},
        {"hole bridged from a side's middle",
         {{0, 0}, {4, 0}, {4, 2}, {3, 2}, {3, 1}, {1, 1}, {1, 3}, {3, 3}, {3, 2}, {4, 2}, {4, 4}, {0, 4}}},
        {"notch touching a corner", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 2}, {2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto triangles = cut_ears(c.corners);
        // Repeated bridge corners count as corners here: the square with the bridged hole lists 10
        // and must give 8 triangles.
        ASSERT_EQ(triangles.size(), c.corners.size() - 2);
        // Multiplying by the outline's own sign lets one check serve both directions. Zero fails
        // as well, so three corners along a straight side may not form a triangle.
        const double turn = twice_signed_area(c.corners) > 0 ? 1 : -1;
        for (const auto& t : triangles) {
            const double a = (c.corners[t[1]] - c.corners[t[0]]).cross(c.corners[t[2]] - c.corners[t[0]]);
            EXPECT_GT(turn * a, 0) << "a triangle turned over";
        }
        // Sample points off every line through two corners.
        int inside_points = 0;
        // The grid reaches past the corners on all sides, so points outside are checked too.
        for (double x = -0.4871; x < 5.5; x += 0.1031)
            for (double y = -1.5123; y < 4.5; y += 0.0967) {
                const vector2dT q{x, y};
                int covering = 0;
                for (const auto& t : triangles)
                    covering += in_triangle(c.corners[t[0]], c.corners[t[1]], c.corners[t[2]], q);
                const bool in = inside(c.corners, q);
                inside_points += in;
                // An inside point with 0 hits is a gap, and one with 2 is an overlap.
                EXPECT_EQ(covering, in ? 1 : 0) << "at " << x << ", " << y;
            }
        // Guards against passing with hardly any inside samples; the smallest outline, area 0.5,
        // gets about 50.
        EXPECT_GT(inside_points, 10);
    }
}

TEST(PolygonEars, NoTrianglesWithoutAnInside) {
    // For the crossing outline the shoelace terms are 0, -4, 4 and 0, which cancel.
    const Polygon none[] = {
        {},
        {{0, 0}, {1, 1}},
        {{0, 0}, {1, 1}, {2, 2}},                  // on one line
        {{0, 0}, {2, 2}, {2, 0}, {0, 2}},          // crossing itself, no area
        {{0, 0}, {1, 0}, {std::nan(""), 1}},        // not a number
    };
    for (const Polygon& p : none) EXPECT_TRUE(cut_ears(p).empty());
}

}  // namespace
