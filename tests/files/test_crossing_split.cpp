// Splitting drawn segments at crossings and where one ends on another: what
// each kind of meeting does, with a tolerance of the drawing's size rather
// than of each segment, and on random drawings that no two pieces still meet
// but at their ends, every piece on its line, every line whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "files/crossing_split.h"

using namespace plm;

namespace {

using Segments = std::vector<DxfSegment>;

struct Pt {
    double x, y;
};

double cross(Pt o, Pt a, Pt b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
double dist(Pt a, Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Distance from p to the segment a-b.
double to_segment(Pt p, Pt a, Pt b) {
    const double len2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
    double t = len2 > 0 ? ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return dist(p, {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
}

Segments split(Segments s, double tol) {
    split_at_crossings(s, tol);
    return s;
}

TEST(CrossingSplit, KindsOfMeeting) {
    const double tol = 1e-9;
    struct Case {
        const char* name;
        Segments drawing;
        size_t pieces;
    };
    const Case cases[] = {
        {"crossing", {{-1, -1, 1, 1, 'M'}, {-1, 1, 1, -1, 'V'}}, 4},
        {"second ends on the first", {{-1, 0, 1, 0, 'M'}, {0, 0, 0, 1, 'V'}}, 3},
        {"first ends on the second", {{0, 0, 0, 1, 'V'}, {-1, 0, 1, 0, 'M'}}, 3},
        // Ends near the others' ends split nothing, however short the lines.
        {"end 0.5% along a line", {{-1, 0, 1, 0, 'M'}, {-0.99, 0, -0.99, 1, 'V'}}, 3},
        {"end within the tolerance of the line", {{-1, 0, 1, 0, 'M'}, {0, 1e-10, 0, 1, 'V'}}, 3},
        {"end short of the line", {{-1, 0, 1, 0, 'M'}, {0, 1e-6, 0, 1, 'V'}}, 2},
        {"end within the tolerance of an end", {{-1, 0, 1, 0, 'M'}, {1 - 1e-10, 0, 1, 1, 'V'}}, 2},
        // 0.3 degrees apart, crossing in their middles.
        {"crossing nearly parallel", {{-1, 0, 1, 0, 'M'}, {-1, -0.00524, 1, 0.00524, 'V'}}, 4},
        {"shared end", {{0, 0, 1, 0, 'M'}, {1, 0, 1, 1, 'V'}}, 2},
        // Along one line: each is split where the other ends.
        {"overlapping on one line", {{0, 0, 2, 0, 'M'}, {1, 0, 3, 0, 'V'}}, 4},
        {"one inside the other on one line", {{0, 0, 3, 0, 'M'}, {1, 0, 2, 0, 'V'}}, 4},
        {"the same twice", {{0, 0, 1, 0, 'M'}, {1, 0, 0, 0, 'V'}}, 2},
        {"parallel, apart", {{0, 0, 1, 0, 'M'}, {0, 1e-6, 1, 1e-6, 'V'}}, 2},
    };
    for (const Case& c : cases) {
        Segments s = c.drawing;
        const SplitCounts counts = split_at_crossings(s, tol);
        EXPECT_EQ(s.size(), c.pieces) << c.name;
        EXPECT_EQ(counts.pieces - counts.lines_split, c.pieces - c.drawing.size()) << c.name;
    }
}

// The pieces of a crossing meet at one point on both original lines and keep
// their letters and lines, each segment's pieces in its place and order.
TEST(CrossingSplit, CrossingPieces) {
    const DxfSegment loose{5, 5, 6, 5, 'B'}, a{-3, -1, 5, 3, 'M'}, b{0, 4, 2, -2, 'V'};
    const Segments s = split({loose, a, b}, 1e-12);
    ASSERT_EQ(s.size(), 5u);
    const Pt p{s[1].x1, s[1].y1};
    EXPECT_NEAR(cross({a.x0, a.y0}, {a.x1, a.y1}, p), 0, 1e-12);
    EXPECT_NEAR(cross({b.x0, b.y0}, {b.x1, b.y1}, p), 0, 1e-12);
    const DxfSegment expected[] = {loose,
                                   {a.x0, a.y0, p.x, p.y, 'M'}, {p.x, p.y, a.x1, a.y1, 'M'},
                                   {b.x0, b.y0, p.x, p.y, 'V'}, {p.x, p.y, b.x1, b.y1, 'V'}};
    const int64_t lines[] = {0, 1, 1, 2, 2};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(s[i].x0, expected[i].x0) << i;
        EXPECT_EQ(s[i].y0, expected[i].y0) << i;
        EXPECT_EQ(s[i].x1, expected[i].x1) << i;
        EXPECT_EQ(s[i].y1, expected[i].y1) << i;
        EXPECT_EQ(s[i].letter, expected[i].letter) << i;
        EXPECT_EQ(s[i].line, lines[i]) << i;
    }
}

TEST(CrossingSplit, GridOfLines) {
    Segments grid;
    const int k = 20;
    for (int i = 0; i < k; ++i) {
        grid.push_back({-1, double(i), double(k), double(i), 'M'});
        grid.push_back({double(i), -1, double(i), double(k), 'V'});
    }
    const Segments s = split(grid, 1e-12);
    EXPECT_EQ(s.size(), 2u * k * (k + 1));  // 2k lines of k + 1 pieces
    for (const DxfSegment& p : s) EXPECT_NEAR(std::hypot(p.x1 - p.x0, p.y1 - p.y0), 1, 1e-12);
}

// Random drawings rich in ends on others, shared and nearly shared ends,
// overlaps, repeats and nearly parallel crossings. After the split no two
// pieces meet but at their ends, each lies on its line, and the pieces of a
// line run from its start to its end.
Segments random_drawing(unsigned seed, int n) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 100);
    std::uniform_real_distribution<double> t(0, 1);
    std::uniform_int_distribution<int> kind(0, 6);
    const char letters[] = "MVBTC";
    Segments s;
    for (int i = 0; i < n; ++i) {
        const char letter = letters[i % 5];
        if (s.empty() || kind(rng) == 0) {
            s.push_back({u(rng), u(rng), u(rng), u(rng), letter});
            continue;
        }
        const DxfSegment& o = s[std::uniform_int_distribution<size_t>(0, s.size() - 1)(rng)];
        const double f = t(rng);
        const double px = o.x0 + f * (o.x1 - o.x0), py = o.y0 + f * (o.y1 - o.y0);
        switch (kind(rng)) {
            case 1: s.push_back({px, py, u(rng), u(rng), letter}); break;  // starts on o
            case 2: s.push_back({u(rng), u(rng), px, py, letter}); break;  // ends on o
            case 3: s.push_back({o.x1, o.y1, u(rng), u(rng), letter}); break;  // shares an end
            case 4: s.push_back({px, py, o.x1 + 2 * (o.x1 - px), o.y1 + 2 * (o.y1 - py), letter}); break;  // along o
            case 5: {  // through o's middle, 0.2 degrees off it
                const double c = std::cos(0.0035), sn = std::sin(0.0035);
                const double dx = (o.x1 - o.x0) / 2, dy = (o.y1 - o.y0) / 2;
                const double mx = (o.x0 + o.x1) / 2, my = (o.y0 + o.y1) / 2;
                s.push_back({mx - (c * dx - sn * dy), my - (sn * dx + c * dy), mx + c * dx - sn * dy,
                             my + sn * dx + c * dy, letter});
                break;
            }
            default: s.push_back({o.x1, o.y1, o.x0, o.y0, letter}); break;  // the same again, reversed
        }
    }
    s.push_back({50, 50, 50, 50, 'M'});  // zero length
    return s;
}

// The pieces of each line in order, from its start to its end, on it; no end
// of a piece on another's inside and no two crossing inside both.
void expect_split_whole(const Segments& drawing, const Segments& s, double tol) {
    size_t i = 0;
    for (size_t line = 0; line < drawing.size(); ++line) {
        const DxfSegment& d = drawing[line];
        Pt at{d.x0, d.y0};
        ASSERT_LT(i, s.size());
        for (; i < s.size() && s[i].line == static_cast<int64_t>(line); ++i) {
            EXPECT_EQ(s[i].letter, d.letter);
            EXPECT_EQ(s[i].x0, at.x);
            EXPECT_EQ(s[i].y0, at.y);
            at = {s[i].x1, s[i].y1};
            EXPECT_LE(to_segment(at, {d.x0, d.y0}, {d.x1, d.y1}), 1e-9);
        }
        EXPECT_EQ(at.x, d.x1);
        EXPECT_EQ(at.y, d.y1);
    }
    EXPECT_EQ(i, s.size());
    auto end_inside = [&](Pt e, const DxfSegment& p) {
        const Pt a{p.x0, p.y0}, b{p.x1, p.y1};
        return to_segment(e, a, b) <= tol / 2 && dist(e, a) > 2 * tol && dist(e, b) > 2 * tol;
    };
    size_t failures = 0;
    for (size_t a = 0; a < s.size() && failures < 10; ++a)
        for (size_t b = 0; b < s.size() && failures < 10; ++b) {
            if (a == b) continue;
            const DxfSegment &p = s[a], &q = s[b];
            if (std::min(p.x0, p.x1) > std::max(q.x0, q.x1) + tol || std::min(q.x0, q.x1) > std::max(p.x0, p.x1) + tol ||
                std::min(p.y0, p.y1) > std::max(q.y0, q.y1) + tol || std::min(q.y0, q.y1) > std::max(p.y0, p.y1) + tol)
                continue;  // boxes apart: no meeting
            if (end_inside({q.x0, q.y0}, p) || end_inside({q.x1, q.y1}, p)) {
                ADD_FAILURE() << "an end of piece " << b << " on the inside of " << a;
                ++failures;
            }
            const double c0 = cross({p.x0, p.y0}, {p.x1, p.y1}, {q.x0, q.y0});
            const double c1 = cross({p.x0, p.y0}, {p.x1, p.y1}, {q.x1, q.y1});
            const double c2 = cross({q.x0, q.y0}, {q.x1, q.y1}, {p.x0, p.y0});
            const double c3 = cross({q.x0, q.y0}, {q.x1, q.y1}, {p.x1, p.y1});
            const double lp = dist({p.x0, p.y0}, {p.x1, p.y1}), lq = dist({q.x0, q.y0}, {q.x1, q.y1});
            const bool crossing = ((c0 > tol * lp && c1 < -tol * lp) || (c0 < -tol * lp && c1 > tol * lp)) &&
                                  ((c2 > tol * lq && c3 < -tol * lq) || (c2 < -tol * lq && c3 > tol * lq));
            if (crossing) {
                ADD_FAILURE() << "pieces " << a << " and " << b << " cross";
                ++failures;
            }
        }
}

TEST(CrossingSplit, RandomDrawingsLeaveNoMeetingButAtEnds) {
    const double tol = 1e-10;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Segments drawing = random_drawing(seed, 60);
        expect_split_whole(drawing, split(drawing, tol), tol);
    }
}

// Long segments crowding each other, where cells are searched by their ends
// and by the order of crossings along their outlines: a spiky star, a fan of
// lines through one point, long lines across everything, and short lines
// ending on the star's sides.
TEST(CrossingSplit, CrowdedCellsMissNothing) {
    const double tol = 1e-10;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-100, 100), t(0, 1);
    Segments drawing;
    const int corners = 600;
    auto corner = [&](int k) {
        const double a = 6.283185307179586 * k / corners, r = k % 2 ? 20 : 100;
        return Pt{r * std::cos(a), r * std::sin(a)};
    };
    for (int k = 0; k < corners; ++k) {
        const Pt a = corner(k), b = corner(k + 1);
        drawing.push_back({a.x, a.y, b.x, b.y, 'B'});
    }
    for (int k = 0; k < 40; ++k) {
        const double a = 3.141592653589793 * k / 40;
        drawing.push_back({30 + 90 * std::cos(a), 10 + 90 * std::sin(a), 30 - 90 * std::cos(a), 10 - 90 * std::sin(a), 'M'});
    }
    for (int k = 0; k < 20; ++k) drawing.push_back({u(rng), u(rng), u(rng), u(rng), 'V'});
    for (int k = 0; k < 40; ++k) {
        const DxfSegment& side = drawing[static_cast<size_t>(k * 13 % corners)];
        const double f = t(rng);
        drawing.push_back({side.x0 + f * (side.x1 - side.x0), side.y0 + f * (side.y1 - side.y0), u(rng), u(rng), 'C'});
    }
    const Segments s = split(drawing, tol);
    EXPECT_GT(s.size(), drawing.size() + 1000);
    expect_split_whole(drawing, s, tol);
}

// Lines crossing more often than the split takes on are left whole, and it
// says so: here 900 crossings against a limit of 1,000 split points.
TEST(CrossingSplit, TooManyCrossingsSplitNothing) {
    Segments grid;
    const int k = 30;
    for (int i = 0; i < k; ++i) {
        grid.push_back({-1, double(i), double(k), double(i), 'M'});
        grid.push_back({double(i), -1, double(i), double(k), 'V'});
    }
    Segments s = grid;
    EXPECT_TRUE(split_at_crossings(s, 1e-9, 1000).too_many);
    EXPECT_EQ(s.size(), grid.size());
    EXPECT_FALSE(split_at_crossings(s, 1e-9, 2000).too_many);
    EXPECT_EQ(s.size(), 2u * k * (k + 1));
}

// Far from the origin (found by fuzzing: coordinates near 3.6e16, where
// doubles are 8 apart) a split point inside a segment rounds onto its end:
// it must split nothing, and the split must end.
TEST(CrossingSplit, SplitPointsRoundedOntoAnEndSplitNothing) {
    const Segments drawing{
        {-36054302450363352, -2662865.3852701685, -36054302450363408, -2662912.0433300538, 'V'},
        {-36054302450363352, -2662865.3852701685, -36054302450363408, -2662912.0433300538, 'V'},
        {-36054302450363368, -2662884.2172021712, -36054302450363432, -2662898.5880889883, 'V'},
        {-36054302450363416, -2662840.4306953894, -36054302450363392, -2662933.8308232101, 'V'},
        {-36054302450363392, -2662914.1913375715, -36054302450363416, -2662867.1323832078, 'C'},
        {-36054302450363416, 2662938, -36054302450363416, -2662916.0026073861, 'M'},
    };
    for (double tol : {0.0, 1e-3, 16.0}) {
        const Segments s = split(drawing, tol);
        for (const DxfSegment& p : s) EXPECT_FALSE(p.x0 == p.x1 && p.y0 == p.y1) << "a piece of no length";
    }
}

}  // namespace
