// The planar arrangement of split segments: welding, repeats, loose ends,
// regions and borders, and the crease types of the polygon sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/crossing_split.h"
#include "files/planar_arrangement.h"
#include "files/planar_arrangement_cuts.h"
#include "model/elements.h"
#include "tests/support/message_capture.h"

using namespace plm;

namespace {

using Segments = std::vector<DxfSegment>;

// A tolerance of the drawing's size, as the reader takes it.
PlanarArrangement arrange(Segments s, double size) {
    test::MessageCapture quiet;
    const double tol = dxf_relative_tolerance * size;
    split_at_crossings(s, tol);
    return arrange_segments(s, tol);
}

Segments square(double x0, double y0, double side, char letter, bool clockwise = false) {
    Segments s{{x0, y0, x0 + side, y0, letter},
               {x0 + side, y0, x0 + side, y0 + side, letter},
               {x0 + side, y0 + side, x0, y0 + side, letter},
               {x0, y0 + side, x0, y0, letter}};
    if (clockwise)
        for (DxfSegment& e : s) std::swap(e.x0, e.x1), std::swap(e.y0, e.y1);
    return s;
}

Segments operator+(Segments a, const Segments& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

double area(const PlanarArrangement& a, size_t f) {
    double sum = 0;
    const auto& c = a.facets[f];
    for (size_t k = 0; k < c.size(); ++k) {
        const vector2dT &p = a.points[c[k]], &q = a.points[c[(k + 1) % c.size()]];
        sum += 0.5 * p.cross(q);
    }
    return sum;
}

// Every side as (from, to) with its type; an edge between two polygons is
// found once from each.
std::vector<std::pair<std::pair<size_t, size_t>, int>> sides(const PlanarArrangement& a) {
    std::vector<std::pair<std::pair<size_t, size_t>, int>> out;
    for (size_t f = 0; f < a.facets.size(); ++f) {
        const auto& c = a.facets[f];
        EXPECT_EQ(a.side_types[f].size(), c.size());
        for (size_t k = 0; k < c.size(); ++k) out.push_back({{c[k], c[(k + 1) % c.size()]}, a.side_types[f][k]});
    }
    return out;
}

size_t point_at(const PlanarArrangement& a, double x, double y) {
    for (size_t i = 0; i < a.points.size(); ++i)
        if (std::abs(a.points[i].x - x) < 1e-9 && std::abs(a.points[i].y - y) < 1e-9) return i;
    ADD_FAILURE() << "no point at " << x << ", " << y;
    return SIZE_MAX;
}

size_t edge_count(const PlanarArrangement& a) {
    std::set<std::pair<size_t, size_t>> edges;
    for (const auto& [s, type] : sides(a)) edges.insert({std::min(s.first, s.second), std::max(s.first, s.second)});
    return edges.size();
}

TEST(PlanarArrangement, SquareWithCrossedDiagonals) {
    const Segments diagonals{{-5, -5, 5, 5, 'M'}, {5, -5, -5, 5, 'M'}};
    const Segments border = square(-5, -5, 10, 'B');
    for (const auto& [name, drawing] : {std::pair{"diagonals first", diagonals + border},
                                        std::pair{"diagonals last", border + diagonals}}) {
        const PlanarArrangement a = arrange(drawing, 10);
        ASSERT_EQ(a.points.size(), 5u) << name;
        ASSERT_EQ(a.facets.size(), 4u) << name;
        EXPECT_EQ(edge_count(a), 8u) << name;
        for (size_t f = 0; f < 4; ++f) EXPECT_DOUBLE_EQ(area(a, f), 25) << name;
        // Sides at the centre are the diagonals' halves: mountain; the rest border.
        const size_t centre = point_at(a, 0, 0);
        for (const auto& [s, type] : sides(a)) {
            const bool diagonal = s.first == centre || s.second == centre;
            EXPECT_EQ(type, diagonal ? edge_mountain : edge_unassigned | border_side_mark) << name;
        }
        EXPECT_EQ(a.nested_parts, 0u);
    }
}

TEST(PlanarArrangement, RepeatsAndLooseEnds) {
    // The diagonal twice (mountain first), and a crease from a corner that
    // ends inside the square.
    const Segments drawing = square(0, 0, 10, 'B') +
                             Segments{{0, 0, 10, 10, 'M'}, {10, 10, 0, 0, 'V'}, {10, 0, 7, 2, 'V'}};
    const PlanarArrangement a = arrange(drawing, 10);
    ASSERT_EQ(a.points.size(), 4u);
    ASSERT_EQ(a.facets.size(), 2u);
    EXPECT_EQ(edge_count(a), 5u);
    for (const vector2dT& p : a.points) EXPECT_FALSE(p.x == 7 && p.y == 2) << "the loose end stayed";
}

TEST(PlanarArrangement, FirstSegmentBetweenTwoCornersKeepsItsLetter) {
    const Segments drawing = square(0, 0, 10, 'B') + Segments{{0, 0, 10, 10, 'M'}, {10, 10, 0, 0, 'V'}};
    const PlanarArrangement a = arrange(drawing, 10);
    const size_t p = point_at(a, 0, 0), q = point_at(a, 10, 10);
    int diagonal_sides = 0;
    for (const auto& [s, type] : sides(a))
        if ((s.first == p && s.second == q) || (s.first == q && s.second == p)) {
            EXPECT_EQ(type, edge_mountain);
            ++diagonal_sides;
        }
    EXPECT_EQ(diagonal_sides, 2);
}

// An end point joins a corner within the tolerance, whatever the lengths of
// the segments: a triangle closes only when its last end comes that close.
TEST(PlanarArrangement, Welding) {
    struct Case {
        const char* name;
        Segments drawing;
        size_t points;
    };
    auto triangle = [](double w, double h, double close_x) {
        return Segments{{0, 0, w, 0, 'B'}, {w, 0, w, h, 'B'}, {w, h, close_x, 0, 'B'}};
    };
    const double tol = 1e-6;
    const Case cases[] = {
        {"long sides, 0.9 tolerances from the corner", triangle(100, 100, 0.9e-6), 3},
        {"long sides, 1.5 tolerances from the corner", triangle(100, 100, 1.5e-6), 0},
        {"long sides, 0.9 from the corner (1% of them)", triangle(100, 100, 0.9), 0},
        {"short first side, 0.5 tolerances from its corner", triangle(1e-5, 100, 0.5e-6), 3},
    };
    for (const Case& c : cases) {
        const PlanarArrangement a = arrange_segments(c.drawing, tol);
        EXPECT_EQ(a.points.size(), c.points) << c.name;
        EXPECT_EQ(a.facets.size(), c.points ? 1u : 0u) << c.name;
        for (double r : a.weld_radius) EXPECT_EQ(r, tol) << c.name;
    }
}

// Welding as first described: every end point against every corner so far.
WeldedEnds literal_weld(const Segments& segments, double tol) {
    WeldedEnds w;
    auto weld = [&](const vector2dT& p) {
        for (size_t v = 0; v < w.corners.size(); ++v)
            if ((p - w.corners[v]).abs() <= tol) return v;
        w.corners.push_back(p);
        w.weld_radius.push_back(tol);
        return w.corners.size() - 1;
    };
    for (size_t i = 0; i < segments.size(); ++i) {
        const DxfSegment& s = segments[i];
        if (!((vector2dT{s.x1, s.y1} - vector2dT{s.x0, s.y0}).abs() > tol)) continue;
        w.segment.push_back(i);
        w.start.push_back(weld({s.x0, s.y0}));
        w.end.push_back(weld({s.x1, s.y1}));
    }
    return w;
}

// Lengths from 0.01 to 1000, ends near earlier corners, some on the limit of
// the tolerance.
TEST(PlanarArrangement, WeldingFindsTheFirstCorner) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0, 1);
        const double tol = 1e-3;
        Segments s;
        std::vector<vector2dT> ends{{0, 0}};
        for (int i = 0; i < 300; ++i) {
            const vector2dT a = ends[std::uniform_int_distribution<size_t>(0, ends.size() - 1)(rng)];
            const double length = std::pow(10.0, -2 + 5 * u(rng));
            const double turn = 6.283185307179586 * u(rng);
            const vector2dT b = a + vector2dT{std::cos(turn), std::sin(turn)} * length;
            // Off the corner by up to twice the tolerance.
            const vector2dT near = a + vector2dT{u(rng) - 0.5, u(rng) - 0.5} * (4 * tol * u(rng));
            s.push_back({near.x, near.y, b.x, b.y, 'M'});
            ends.push_back(b);
            if (i % 7 == 0) s.push_back({b.x, b.y, b.x, b.y, 'C'});
        }
        const WeldedEnds fast = weld_segment_ends(s, tol), plain = literal_weld(s, tol);
        ASSERT_EQ(fast.corners.size(), plain.corners.size()) << seed;
        EXPECT_EQ(fast.segment, plain.segment) << seed;
        EXPECT_EQ(fast.start, plain.start) << seed;
        EXPECT_EQ(fast.end, plain.end) << seed;
        EXPECT_EQ(fast.weld_radius, plain.weld_radius) << seed;
        EXPECT_LT(fast.corners.size(), 2 * s.size()) << seed << ": nothing welded";
    }
}

// Every closed region is a polygon, whatever the letters and the drawing
// direction; a zero-length segment does not narrow the weld tolerance.
TEST(PlanarArrangement, RegionsBecomePolygons) {
    struct Case {
        const char* name;
        Segments drawing;
        size_t facets;
    };
    const Case cases[] = {
        {"border square", square(0, 0, 10, 'B'), 1},
        {"mountain square, counter-clockwise", square(0, 0, 10, 'M'), 1},
        {"mountain square, clockwise", square(0, 0, 10, 'M', true), 1},
        {"border square, zero-length segment, diagonal from 1e-6",
         square(0, 0, 10, 'B') + Segments{{0, 0, 0, 0, 'C'}, {1e-6, 0, 10, 10, 'V'}}, 2},
        {"only open lines", Segments{{0, 0, 10, 0, 'M'}, {10, 0, 10, 10, 'V'}}, 0},
        {"nothing", Segments{}, 0},
    };
    for (const Case& c : cases) {
        const PlanarArrangement a = arrange(c.drawing, 10);
        EXPECT_EQ(a.facets.size(), c.facets) << c.name;
        for (size_t f = 0; f < a.facets.size(); ++f) EXPECT_GT(area(a, f), 0) << c.name;
    }
}

TEST(PlanarArrangement, LetterToType) {
    const std::pair<char, int> cases[] = {{'M', edge_mountain}, {'V', edge_valley}, {'T', edge_flat},
                                          {'C', edge_unassigned}, {'B', edge_unassigned}};
    for (const auto& [letter, type] : cases) EXPECT_EQ(edge_type_from_letter(letter), type) << letter;
}

// Side k runs from corner k to corner k + 1: the one valley side of a
// triangle is found between the valley segment's ends.
TEST(PlanarArrangement, SideTypesFollowTheCorners) {
    const Segments drawing{{0, 0, 4, 0, 'B'}, {4, 0, 0, 3, 'V'}, {0, 3, 0, 0, 'T'}};
    const PlanarArrangement a = arrange_segments(drawing, 1e-12);
    ASSERT_EQ(a.facets.size(), 1u);
    const size_t o = point_at(a, 0, 0), x = point_at(a, 4, 0), y = point_at(a, 0, 3);
    for (const auto& [s, type] : sides(a)) {
        const std::set<size_t> ends{s.first, s.second};
        const int expected = ends == std::set<size_t>{x, y}   ? edge_valley
                             : ends == std::set<size_t>{o, y} ? edge_flat
                                                              : edge_unassigned | border_side_mark;
        EXPECT_EQ(type, expected);
    }
    EXPECT_DOUBLE_EQ(area(a, 0), 6);
}

// A part inside a region of another is a hole in it: the region's outline
// runs round it, joined by a flat side there and back, and is then cut; the
// part keeps its own regions, so nothing lies over anything.
TEST(PlanarArrangement, PartsInsideOthersAreHoles) {
    const PlanarArrangement island = arrange(square(0, 0, 10, 'B') + square(4, 4, 2, 'M'), 10);
    EXPECT_EQ(island.nested_parts, 0u);
    EXPECT_EQ(island.holes, 1u);
    EXPECT_EQ(island.uncut_regions, 0u);
    double total = 0;
    for (size_t f = 0; f < island.facets.size(); ++f) {
        const std::set<size_t> distinct(island.facets[f].begin(), island.facets[f].end());
        EXPECT_EQ(distinct.size(), island.facets[f].size()) << "facet " << f << " passes a corner twice";
        EXPECT_GT(area(island, f), 0);
        total += area(island, f);
    }
    EXPECT_DOUBLE_EQ(total, 100);
    EXPECT_EQ(island.points.size(), 8u);
    // The island's sides, mountain, are sides of the region round it too.
    size_t mountain = 0;
    for (const auto& [side, type] : sides(island)) mountain += type == edge_mountain;
    EXPECT_EQ(mountain, 8u);

    // A hole in the region round it: the smallest region holding it.
    const PlanarArrangement nested = arrange(square(0, 0, 10, 'B') + square(2, 2, 6, 'M') + square(4, 4, 2, 'V'), 10);
    EXPECT_EQ(nested.holes, 2u);
    total = 0;
    for (size_t f = 0; f < nested.facets.size(); ++f) total += area(nested, f);
    EXPECT_DOUBLE_EQ(total, 100);

    const PlanarArrangement apart = arrange(square(0, 0, 10, 'B') + square(20, 0, 2, 'M'), 22);
    EXPECT_EQ(apart.facets.size(), 2u);
    EXPECT_EQ(apart.holes, 0u);
    EXPECT_EQ(apart.nested_parts, 0u);
}

// Several holes in one region, each joined from its leftmost corner.
TEST(PlanarArrangement, ManyHolesInOneRegion) {
    Segments drawing = square(0, 0, 30, 'B');
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) drawing = drawing + square(2 + 6 * c, 2 + 6 * r, 2 + 0.1 * c, 'M', r % 2);
    const PlanarArrangement a = arrange(drawing, 30);
    EXPECT_EQ(a.holes, 25u);
    EXPECT_EQ(a.uncut_regions, 0u);
    double total = 0;
    for (size_t f = 0; f < a.facets.size(); ++f) {
        EXPECT_GT(area(a, f), 0);
        total += area(a, f);
    }
    EXPECT_NEAR(total, 900, 1e-9);
}

// What the drawn lines lost is counted per line, whatever it was split into.
TEST(PlanarArrangement, LinesLostAreCounted) {
    // A square with: a diagonal drawn twice, a crease running out of it, a
    // loose line apart, a line of no length and a line ending inside.
    const Segments drawing = square(0, 0, 10, 'B') +
                             Segments{{0, 0, 10, 10, 'M'}, {10, 10, 0, 0, 'V'}, {0, 10, 12, -2, 'V'},
                                      {20, 20, 30, 20, 'M'}, {5, 5, 5, 5, 'C'}, {10, 0, 7, 2, 'V'}};
    const PlanarArrangement a = arrange(drawing, 30);
    EXPECT_EQ(a.lines_merged, 1u);
    EXPECT_EQ(a.lines_of_no_length, 1u);
    EXPECT_EQ(a.lines_left_out, 2u);         // the loose line and the one ending inside
    EXPECT_EQ(a.lines_partly_left_out, 1u);  // the crease running out
    EXPECT_EQ(a.facets.size(), 4u);
}

// A chain between two triangles bounds no region: it goes, with its corners.
TEST(PlanarArrangement, BridgesGo) {
    const Segments drawing{{0, 0, 1, 0, 'B'}, {1, 0, 0, 1, 'B'}, {0, 1, 0, 0, 'B'},
                           {1, 0, 3, 0, 'M'}, {3, 0, 5, 0, 'M'},
                           {5, 0, 6, 0, 'B'}, {6, 0, 5, 1, 'B'}, {5, 1, 5, 0, 'B'}};
    const PlanarArrangement a = arrange_segments(drawing, 1e-12);
    EXPECT_EQ(a.facets.size(), 2u);
    EXPECT_EQ(a.points.size(), 6u);
    for (const vector2dT& p : a.points) EXPECT_NE(p.x, 3);
}

// A hole joined to the sheet's side by one slit: the region around it is cut
// once, by a flat side, into two polygons that pass each corner once; the
// slit is a side of both, the hole a polygon of its own.
TEST(PlanarArrangement, RegionAroundAJoinedHoleIsCut) {
    const Segments drawing = square(0, 0, 8, 'B') + square(2, 2, 4, 'M') + Segments{{0, 4, 2, 4, 'V'}};
    const PlanarArrangement a = arrange(drawing, 8);
    EXPECT_EQ(a.uncut_regions, 0u);
    ASSERT_EQ(a.facets.size(), 3u);
    EXPECT_EQ(a.points.size(), 10u);
    EXPECT_EQ(edge_count(a), 11u + 1u);  // both squares split where the slit ends, and the cut
    double total = 0;
    for (size_t f = 0; f < a.facets.size(); ++f) {
        const std::set<size_t> distinct(a.facets[f].begin(), a.facets[f].end());
        EXPECT_EQ(distinct.size(), a.facets[f].size()) << "facet " << f << " passes a corner twice";
        EXPECT_GT(area(a, f), 0);
        total += area(a, f);
    }
    EXPECT_DOUBLE_EQ(total, 64);
    const size_t s0 = point_at(a, 0, 4), s1 = point_at(a, 2, 4);
    int flat = 0, slit = 0;
    for (const auto& [s, type] : sides(a)) {
        flat += type == edge_flat;
        if (std::set<size_t>{s.first, s.second} == std::set<size_t>{s0, s1}) {
            EXPECT_EQ(type, edge_valley);
            ++slit;
        }
    }
    EXPECT_EQ(flat, 2) << "one cut, a side of each piece";
    EXPECT_EQ(slit, 2);
}

// Outlines that are no disc's have no cut: they come back whole and say so,
// as they do when the work allowed is spent.
TEST(PlanarArrangement, RegionCutsGiveUpSafely) {
    // Two triangles meeting at corner 0, each counter-clockwise.
    const std::vector<vector2dT> points{{0, 0}, {2, -1}, {2, 1}, {-2, 1}, {-2, -1}};
    const RegionOutline bowtie{{0, 1, 2, 0, 3, 4}, {edge_valley, edge_valley, edge_valley, edge_mountain,
                                                    edge_mountain, edge_mountain}};
    size_t work = 1000000;
    RegionCuts cuts = cut_touching_region(points, bowtie, work);
    EXPECT_FALSE(cuts.complete);
    ASSERT_EQ(cuts.pieces.size(), 1u);
    EXPECT_EQ(cuts.pieces[0].corners, bowtie.corners);
    EXPECT_EQ(cuts.pieces[0].side_types, bowtie.side_types);

    // A square around a square hole joined by a slit, from corner 4 to 5.
    const std::vector<vector2dT> ring{{0, 0}, {8, 0}, {8, 8}, {0, 8}, {0, 4},
                                      {2, 4}, {2, 6}, {6, 6}, {6, 2}, {2, 2}};
    const RegionOutline around{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 4}, std::vector<int>(12, edge_unassigned)};
    for (size_t allowed : {size_t{0}, size_t{10}}) {
        work = allowed;
        cuts = cut_touching_region(ring, around, work);
        EXPECT_FALSE(cuts.complete) << allowed;
        ASSERT_EQ(cuts.pieces.size(), 1u) << allowed;
        EXPECT_EQ(cuts.pieces[0].corners, around.corners) << allowed;
    }
    work = 1000000;
    cuts = cut_touching_region(ring, around, work);
    EXPECT_TRUE(cuts.complete);
    EXPECT_EQ(cuts.pieces.size(), 2u);
    EXPECT_GT(work, 0u);
}

}  // namespace
