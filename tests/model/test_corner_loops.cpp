// Corner lists made into loops a mesh can hold: zero-length sides dropped, a
// list that meets itself split into loops, slits left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/corner_loops.h"

using namespace plm;
using V3 = vector3dT<double>;

namespace {

using Corners = std::vector<std::size_t>;

TEST(CornerLoops, Table) {
    struct Case {
        const char* name;
        Corners corners;
        std::vector<Corners> loops;  // corners of each loop
        std::vector<Corners> sides;  // the side positions of each loop
        std::size_t zero_sides, slits;
        bool split;
    };
    const std::vector<Case> cases = {
        {"triangle", {0, 1, 2}, {{0, 1, 2}}, {{0, 1, 2}}, 0, 0, false},
        {"quad", {3, 1, 2, 0}, {{3, 1, 2, 0}}, {{0, 1, 2, 3}}, 0, 0, false},
        {"corner repeated in a row", {0, 1, 1, 2}, {{0, 1, 2}}, {{0, 2, 3}}, 1, 0, false},
        {"first corner repeated at the end", {0, 1, 2, 0}, {{0, 1, 2}}, {{0, 1, 2}}, 1, 0, false},
        {"two corners left of three", {0, 0, 1}, {}, {}, 1, 1, false},
        {"two corners", {0, 1}, {}, {}, 0, 1, false},
        {"one vertex three times", {3, 3, 3}, {}, {}, 3, 1, false},
        {"one corner", {4}, {}, {}, 1, 1, false},
        {"no corner", {}, {}, {}, 0, 0, false},
        // Touching itself at corner 0: two triangles meeting there.
        {"bow tie", {0, 1, 2, 0, 3, 4}, {{0, 1, 2}, {0, 3, 4}}, {{0, 1, 2}, {3, 4, 5}}, 0, 0, true},
        // Touching itself at a corner other than the first.
        {"inner pinch", {0, 1, 2, 3, 1, 4}, {{1, 2, 3}, {0, 1, 4}}, {{1, 2, 3}, {0, 4, 5}}, 0, 0, true},
        // Around the same square twice: the square twice.
        {"wound twice", {0, 1, 2, 3, 0, 1, 2, 3}, {{0, 1, 2, 3}, {0, 1, 2, 3}}, {{0, 1, 2, 3}, {4, 5, 6, 7}},
         0, 0, true},
        // Out along two slits and back: no area anywhere.
        {"two slits", {0, 1, 0, 2}, {}, {}, 0, 2, true},
        // A slit hanging off a triangle goes, the triangle stays.
        {"triangle with a slit", {0, 1, 2, 3, 2}, {{0, 1, 2}}, {{0, 1, 4}}, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CornerLoops out = corner_loops(c.corners);
        std::vector<Corners> loops, sides;
        for (const CornerLoop& l : out.loops) {
            loops.push_back(l.corners);
            sides.push_back(l.sides);
        }
        EXPECT_EQ(loops, c.loops);
        EXPECT_EQ(sides, c.sides);
        EXPECT_EQ(out.zero_sides, c.zero_sides);
        EXPECT_EQ(out.slits, c.slits);
        EXPECT_EQ(out.split, c.split);
    }
}

// Every side with a length lands in exactly one loop or one slit, and each
// loop runs along sides of the list: side k of a loop goes from its corner k
// to its corner k + 1.
TEST(CornerLoops, LoopsFollowTheSidesOfTheList) {
    const Corners list = {5, 1, 2, 5, 3, 3, 4, 1, 6, 7, 6, 2};
    const CornerLoops out = corner_loops(list);
    std::vector<int> used(list.size(), 0);
    std::size_t in_loops = 0;
    for (const CornerLoop& l : out.loops) {
        ASSERT_EQ(l.corners.size(), l.sides.size());
        for (std::size_t k = 0; k < l.sides.size(); ++k) {
            const std::size_t s = l.sides[k];
            ++used[s];
            EXPECT_EQ(list[s], l.corners[k]);
            EXPECT_EQ(list[(s + 1) % list.size()], l.corners[(k + 1) % l.corners.size()]);
        }
        in_loops += l.sides.size();
        // Each loop passes a corner once.
        Corners sorted = l.corners;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    }
    for (std::size_t s = 0; s < list.size(); ++s) EXPECT_LE(used[s], 1) << s;
    // Sides 3-3 has no length; the slit 6-7-6 takes two; the rest are in loops.
    EXPECT_EQ(out.zero_sides, 1u);
    EXPECT_EQ(in_loops, list.size() - 1 - 2 * out.slits);
    EXPECT_TRUE(out.split);
}

// With positions: a list that walks an outline and a hole inside it the
// other way round, joined by a bridge, becomes triangles of the facet with
// its hole. Every side of the outline and of the hole is a side of exactly
// one triangle, in the list's direction; the bridge and the cuts lie inside.
TEST(CornerLoops, FacetWithAHoleBecomesTrianglesAroundIt) {
    // Square 0-3 (side 4), square hole 4-7 (side 2) walked clockwise.
    const std::vector<V3> at = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                                {1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}};
    const Corners list = {0, 1, 2, 3, 0, 4, 7, 6, 5, 4};
    std::vector<V3> positions;
    for (std::size_t c : list) positions.push_back(at[c]);
    const CornerLoops out = corner_loops(list, positions);
    EXPECT_EQ(out.holes, 1u);
    EXPECT_EQ(out.slits, 0u);
    ASSERT_EQ(out.loops.size(), list.size() - 2);
    std::vector<int> used(list.size(), 0);
    double area = 0;
    for (const CornerLoop& l : out.loops) {
        ASSERT_EQ(l.corners.size(), 3u);
        const V3 a = at[l.corners[0]], b = at[l.corners[1]], c = at[l.corners[2]];
        const double z = (b - a).cross(c - a).z;
        EXPECT_GT(z, 0) << "a triangle turned against the outline";
        area += z / 2;
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t s = l.sides[k];
            if (s == CornerLoop::inside) continue;
            ++used[s];
            EXPECT_EQ(list[s], l.corners[k]);
            EXPECT_EQ(list[(s + 1) % list.size()], l.corners[(k + 1) % 3]);
        }
    }
    EXPECT_DOUBLE_EQ(area, 12);
    // Sides 4 (0 to 4) and 9 (4 to 0) are the bridge.
    for (std::size_t s = 0; s < list.size(); ++s) EXPECT_EQ(used[s], s == 4 || s == 9 ? 0 : 1) << s;
}

// What is no outline with holes stays as corner_loops without positions
// takes it: loops side by side, a loop inside turning the outline's way (a
// facet over another), an outline that is no plane's.
TEST(CornerLoops, NoHolesWithoutAnOutlineAroundThem) {
    struct Case {
        const char* name;
        std::vector<V3> at;
        Corners list;
    };
    const std::vector<V3> nested = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                                    {1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}};
    const Case cases[] = {
        {"two squares apart, joined by a line",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, 0}},
         {0, 1, 2, 3, 0, 4, 5, 6, 7, 4}},
        {"inner square turning the same way", nested, {0, 1, 2, 3, 0, 4, 5, 6, 7, 4}},
        {"bow tie", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}}, {0, 1, 2, 0, 3, 4}},
        {"all in one point", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 1, 2, 0, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<V3> positions;
        for (std::size_t k : c.list) positions.push_back(c.at[k]);
        const CornerLoops plain = corner_loops(c.list);
        const CornerLoops out = corner_loops(c.list, positions);
        EXPECT_EQ(out.holes, 0u);
        ASSERT_EQ(out.loops.size(), plain.loops.size());
        for (std::size_t i = 0; i < out.loops.size(); ++i) {
            EXPECT_EQ(out.loops[i].corners, plain.loops[i].corners);
            EXPECT_EQ(out.loops[i].sides, plain.loops[i].sides);
        }
        EXPECT_EQ(out.slits, plain.slits);
    }
}

}  // namespace
